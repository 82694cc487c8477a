#!/usr/bin/env python3
"""Prints the right-arm table of the box-drawing block (U+2500..U+257F) for
host/term.cpp: one letter per character, '-' no right arm, 'l' light, 'h' heavy,
'd' double. It is read from the Unicode character names, which spell out every
arm and its weight ("DOWN LIGHT AND RIGHT HEAVY", "LEFT HEAVY AND RIGHT VERTICAL
LIGHT", "DOUBLE DOWN AND HORIZONTAL")."""
import unicodedata

WEIGHTS = {"LIGHT": "l", "SINGLE": "l", "HEAVY": "h", "DOUBLE": "d"}
ARMS = {"UP": ["UP"], "DOWN": ["DOWN"], "LEFT": ["LEFT"], "RIGHT": ["RIGHT"],
        "VERTICAL": ["UP", "DOWN"], "HORIZONTAL": ["LEFT", "RIGHT"]}


def right_arm(name):
    words = name.removeprefix("BOX DRAWINGS ").split()
    if "DIAGONAL" in words:
        return "-"
    # Dashes and arcs change the look of an arm, not its weight.
    words = [w for i, w in enumerate(words)
             if w not in ("DASH", "ARC") and words[i + 1:i + 2] != ["DASH"]]
    weight = None
    arms = {}
    # Groups joined by AND; a group names its weight first or last, or takes the
    # weight of the group before it ("LIGHT DOWN AND RIGHT").
    for group in " ".join(words).split(" AND "):
        ws = group.split()
        named = [WEIGHTS[w] for w in ws if w in WEIGHTS]
        weight = named[0] if named else weight
        for w in ws:
            for arm in ARMS.get(w, []):
                arms[arm] = weight
    return arms.get("RIGHT") or "-"


table = "".join(right_arm(unicodedata.name(chr(u))) for u in range(0x2500, 0x2580))
for i in range(0, 128, 32):
    print('    "' + table[i:i + 32] + '"')
