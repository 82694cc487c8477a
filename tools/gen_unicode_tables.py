#!/usr/bin/env python3
"""Generates codes/unicode_tables.cpp: the two code-pair tables that convert between
Shift-JIS and Unicode.

Source: the Shift_JIS-2004 (JIS X 0213:2004) mapping as published in two forms on
this kind of machine, which are read and checked against each other:
  - the C library's charmap /usr/share/i18n/charmaps/SHIFT_JISX0213.gz,
  - Python's shift_jis_2004 codec.
They agree on every code except five, where each departs from the 2004 standard's
own mapping in its own way: the charmap gives fullwidth forms for the look-alikes
of ASCII (0x815F, 0x81B0) and for the white parentheses (0x81D4, 0x81D5); Python
keeps the 2000 edition's U+2015 for 0x815C. The standard's values are taken there.

On top of the standard mapping the editor uses the forms of Windows code page 932
for some symbols and the NEC row-13 codes for ten mathematical symbols, so that text
from Windows converts both ways. Run from anywhere:

    python3 tools/gen_unicode_tables.py            # writes codes/unicode_tables.cpp
    python3 tools/gen_unicode_tables.py --check    # only builds and checks the tables
"""
import argparse
import gzip
import os
import re
import sys

CHARMAP = '/usr/share/i18n/charmaps/SHIFT_JISX0213.gz'
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'codes', 'unicode_tables.cpp')

# The codes where the two published forms differ, with the 2004 standard's value.
STANDARD = {0x815C: 0x2014, 0x815F: 0x005C, 0x81B0: 0x007E, 0x81D4: 0x2985, 0x81D5: 0x2986}

# Windows code page 932 forms, Shift-JIS to Unicode: code -> code point.
CP932 = {0x815C: 0x2015, 0x815F: 0xFF3C, 0x8160: 0xFF5E, 0x8161: 0x2225, 0x817C: 0xFF0D,
         0x8191: 0xFFE0, 0x8192: 0xFFE1, 0x81CA: 0xFFE2, 0x81D4: 0xFF5F, 0x81D5: 0xFF60}
# The same forms, Unicode to Shift-JIS: code point -> code. 0x815C is reached from
# the standard's U+2014; the other code points of the standard stay paired too.
CP932_TO_SJIS = {0x2014: 0x815C, 0xFF3C: 0x815F, 0xFF5E: 0x8160, 0x2225: 0x8161,
                 0xFF0D: 0x817C, 0xFFE0: 0x8191, 0xFFE1: 0x8192, 0xFFE2: 0x81CA,
                 0xFF5F: 0x81D4, 0xFF60: 0x81D5}

# NEC row-13 symbols, whose cells JIS X 0213 leaves empty (nine of these code points
# have a row-2 code, U+2211 has none): Shift-JIS code -> code point, both directions.
NEC = {0x8790: 0x2252, 0x8791: 0x2261, 0x8792: 0x222B, 0x8794: 0x2211, 0x8795: 0x221A,
       0x8796: 0x22A5, 0x8797: 0x2220, 0x879A: 0x2235, 0x879B: 0x2229, 0x879C: 0x222A}

# The byte 0x5C also stands for the backslash, the meaning every byte below 0x80
# has in the editor (such bytes are copied, never looked up).
BACKSLASH = (0x5C, 0x005C)

# Shift-JIS to Unicode gives U+2015 for 0x815C; without this pair a file the editor
# wrote could not be read back.
ROUND_TRIP = {0x2015: 0x815C}

SEQUENCES = 25          # codes the standard maps to two code points: left out
BASE_PAIRS = 11399      # the standard's codes with one code point each
TBL_SIZE = 11408        # unicodeTbl: the standard's 11399 code points, 7 Windows
                        # forms, U+2211, U+2015
TBL2_SIZE = 11410       # unicodeTbl2: the standard's 11399 codes, 10 NEC codes, the
                        # second pair of 0x5C


def read_charmap():
    """Returns ({code: code point}, number of two-code-point entries) of the charmap."""
    pairs, seqs = {}, 0
    text = gzip.open(CHARMAP, 'rt', encoding='ascii').read()
    body = text.split('\nCHARMAP\n', 1)[1].split('\nEND CHARMAP', 1)[0]
    for line in body.split('\n'):
        m = re.match(r'(%?)((?:<U[0-9A-F]+>)+)\s+((?:/x[0-9a-f]{2})+)', line)
        if not m:
            continue
        cps = [int(x, 16) for x in re.findall(r'<U([0-9A-F]+)>', m.group(2))]
        b = bytes(int(x, 16) for x in re.findall(r'/x([0-9a-f]{2})', m.group(3)))
        code = b[0] if len(b) == 1 else b[0] * 256 + b[1]
        if len(cps) > 1:
            seqs += 1
            continue
        assert code not in pairs, hex(code)
        pairs[code] = cps[0]
    return pairs, seqs


def read_python():
    """Returns ({code: code point}, number of two-code-point codes) of Python's codec."""
    pairs, seqs = {}, 0
    singles = [bytes([b]) for b in range(0x100)]
    leads = []
    for b in singles:
        try:
            b.decode('shift_jis_2004')
        except UnicodeDecodeError:
            leads.append(b[0])
    for b in singles + [bytes([l, t]) for l in leads for t in range(0x100)]:
        try:
            s = b.decode('shift_jis_2004')
        except UnicodeDecodeError:
            continue
        code = b[0] if len(b) == 1 else b[0] * 256 + b[1]
        if len(s) > 1:
            seqs += 1
        else:
            pairs[code] = ord(s)
    return pairs, seqs


def standard_mapping():
    """The Shift_JIS-2004 mapping with one code point per code, both sources checked."""
    cm, cm_seqs = read_charmap()
    py, py_seqs = read_python()
    assert cm_seqs == py_seqs == SEQUENCES, (cm_seqs, py_seqs)
    assert set(cm) == set(py), 'the two sources map different codes'
    differ = {c for c in cm if cm[c] != py[c]}
    assert differ == set(STANDARD), sorted(hex(c) for c in differ)
    for c, u in STANDARD.items():
        assert u in (cm[c], py[c]), hex(c)
    base = dict(cm)
    base.update(STANDARD)
    assert len(base) == BASE_PAIRS, len(base)
    assert len(set(base.values())) == len(base), 'a code point has two codes'
    return base


def build_tables(base):
    """Returns (unicodeTbl, unicodeTbl2) as sorted lists of (sjis, code point)."""
    # Shift-JIS to Unicode: one pair per code, two for the byte 0x5C.
    to_uni = dict(base)
    for c, u in CP932.items():
        assert c in to_uni, hex(c)
        to_uni[c] = u
    for c, u in NEC.items():
        assert c not in to_uni, hex(c)
        to_uni[c] = u
    tbl2 = sorted(list(to_uni.items()) + [BACKSLASH])

    # Unicode to Shift-JIS: the standard's pairs, then the Windows forms and the NEC
    # symbols pointing at their codes (a symbol that had a row-2 code moves off it).
    to_sj = {u: c for c, u in base.items()}
    to_sj.update(CP932_TO_SJIS)
    for c, u in NEC.items():
        old = to_sj.get(u)
        assert old is None or 0x819F <= old <= 0x81FC, (hex(u), hex(old))
        to_sj[u] = c
    to_sj.update(ROUND_TRIP)
    tbl = sorted(((c, u) for u, c in to_sj.items()), key=lambda p: p[1])
    return tbl, tbl2


def check_tables(tbl, tbl2):
    """Checks the counts and the properties the conversions rely on."""
    assert len(tbl) == TBL_SIZE, len(tbl)
    assert len(tbl2) == TBL2_SIZE, len(tbl2)
    keys = [u for _, u in tbl]
    assert keys == sorted(set(keys)), 'unicodeTbl: code points not unique and sorted'
    keys2 = [c for c, _ in tbl2]
    assert keys2 == sorted(keys2)
    assert [c for c in set(keys2) if keys2.count(c) > 1] == [0x5C]
    for t in (tbl, tbl2):
        assert sum(1 for _, u in t if u > 0xFFFF) == 303
        assert all(c < 0x80 or 0xA1 <= c <= 0xDF or c > 0xFF for c, _ in t)
    assert tbl[-1] == (0xFCF4, 0x2A6B2)
    # Every code point a Shift-JIS character converts to converts back.
    to_sj = {u: c for c, u in tbl}
    missing = [hex(u) for c, u in tbl2 if c >= 0x80 and u not in to_sj]
    assert not missing, missing


def emit_table(name, pairs, out):
    out.append('static constexpr UniPair %s[%d] = {' % (name, len(pairs)))
    for i in range(0, len(pairs), 6):
        row = pairs[i:i + 6]
        out.append('    ' + ' '.join('{0x%04X, 0x%05X},' % p for p in row))
    out.append('};')
    out.append('')


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--check', action='store_true', help='build and check only')
    args = ap.parse_args()
    tbl, tbl2 = build_tables(standard_mapping())
    check_tables(tbl, tbl2)
    if args.check:
        print('unicodeTbl %d pairs, unicodeTbl2 %d pairs: ok' % (len(tbl), len(tbl2)))
        return 0
    out = ['// Generated by tools/gen_unicode_tables.py from the Shift_JIS-2004 mapping.',
           '// Do not edit: change the script and run it again.',
           '#include "codes/unicode.h"',
           '']
    out.append('// Unicode to Shift-JIS, sorted by code point: {Shift-JIS code, code point}.')
    emit_table('by_code', tbl, out)
    out.append('// Shift-JIS to Unicode, sorted by Shift-JIS code: {Shift-JIS code, code point}.')
    emit_table('by_sjis', tbl2, out)
    out.append('const std::span<const UniPair> unicodeTbl{by_code};')
    out.append('const std::span<const UniPair> unicodeTbl2{by_sjis};')
    with open(OUT, 'w', encoding='ascii') as f:
        f.write('\n'.join(out) + '\n')
    print('wrote %s: %d and %d pairs' % (os.path.normpath(OUT), len(tbl), len(tbl2)))
    return 0


if __name__ == '__main__':
    sys.exit(main())
