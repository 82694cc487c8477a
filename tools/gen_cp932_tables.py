#!/usr/bin/env python3
"""Generates host/cp932_tables.cpp: the Windows code-page forms of the extension
kanji, which the terminal shows instead of the Shift_JIS-2004 ones, and
tests/host/cp932_samples.h, the test's list of what every such code decodes to.

Most Shift-JIS files are made on Windows, where the codes 0xED40-0xEEFC (the NEC
selection of the IBM extensions) and 0xFA40-0xFC4B (the IBM extensions) read as
code page 932 maps them: 0xFBFC is U+9AD9, 0xFA40 U+2170. Shift_JIS-2004 gives the
same codes other characters. The terminal shows, types, and names files with code
page 932's forms for these two ranges and the tables of unicode_tables.cpp for
every other code. Source: Python's cp932 codec.

  - cp932Tbl2, by Shift-JIS code: every code of the two ranges that code page 932
    defines, with its code point (0xEEED and 0xEEEE are left undefined there and
    keep their Shift_JIS-2004 form).
  - cp932Tbl, by code point: the code that typing the character gives. Windows
    gives the IBM code for a character found in both ranges (U+9AD9 types as
    0xFBFC, not 0xEEE0); Python's cp932 encoder gives the NEC code instead, so it is
    not used for this. A character that code page 932 places outside the two ranges
    (the not sign, the Roman numerals, U+2235 ...) has no pair: the tables of
    unicode_tables.cpp give its code, as they do today.
The script checks that whatever is typed shows as the character typed. Run from
anywhere:

    python3 tools/gen_cp932_tables.py            # writes both files
    python3 tools/gen_cp932_tables.py --check    # only builds and checks the tables
"""
import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, '..', 'host', 'cp932_tables.cpp')
SAMPLES = os.path.join(HERE, '..', 'tests', 'host', 'cp932_samples.h')

sys.path.insert(0, HERE)
import gen_unicode_tables  # noqa: E402  (the tables the terminal uses for other codes)

NEC_SEL = (0xED40, 0xEEFC)
IBM = (0xFA40, 0xFC4B)
UNDEFINED = [0xEEED, 0xEEEE]     # cells code page 932 leaves empty
TBL_SIZE = 373                   # the 388 characters of the IBM range, less 15 placed elsewhere
TBL2_SIZE = 762


def codes(lo, hi):
    """The valid double-byte codes from lo to hi."""
    for lead in range(lo >> 8, (hi >> 8) + 1):
        for trail in list(range(0x40, 0x7F)) + list(range(0x80, 0xFD)):
            c = lead << 8 | trail
            if lo <= c <= hi:
                yield c


def in_ranges(c):
    return NEC_SEL[0] <= c <= NEC_SEL[1] or IBM[0] <= c <= IBM[1]


def decode(c):
    try:
        return bytes([c >> 8, c & 0xFF]).decode('cp932')
    except UnicodeDecodeError:
        return None


def cp932_code(ch):
    b = ch.encode('cp932')
    return b[0] if len(b) == 1 else b[0] << 8 | b[1]


def build():
    """Returns (cp932Tbl, cp932Tbl2) as lists of (sjis, code point)."""
    tbl2, undefined = [], []
    for c in list(codes(*NEC_SEL)) + list(codes(*IBM)):
        ch = decode(c)
        if ch is None:
            undefined.append(c)
        else:
            assert len(ch) == 1, hex(c)
            tbl2.append((c, ord(ch)))
    assert undefined == UNDEFINED, [hex(c) for c in undefined]

    # The IBM code of each character; every NEC-selected character has one.
    ibm = {}
    for c, u in tbl2:
        if IBM[0] <= c <= IBM[1]:
            ibm.setdefault(u, c)
    for c, u in tbl2:
        assert u in ibm, hex(c)
    typed = {u: c for u, c in ibm.items() if in_ranges(cp932_code(chr(u)))}
    tbl = sorted(((c, u) for u, c in typed.items()), key=lambda p: p[1])
    return tbl, tbl2


def check(tbl, tbl2):
    """Every character of the two ranges types as a code that shows it again."""
    assert len(tbl) == TBL_SIZE, len(tbl)
    assert len(tbl2) == TBL2_SIZE, len(tbl2)
    assert [c for c, _ in tbl2] == sorted(c for c, _ in tbl2)
    uni_tbl, uni_tbl2 = gen_unicode_tables.build_tables(gen_unicode_tables.standard_mapping())
    shown = {c: u for c, u in uni_tbl2}
    shown.update(dict(tbl2))
    # A Shift_JIS-2004 code that now shows another character is not typed.
    windows = dict(tbl2)
    typed = {u: c for c, u in uni_tbl if c not in windows}
    typed.update({u: c for c, u in tbl})
    for c, u in tbl2:
        k = typed.get(u)
        assert k is not None and shown[k] == u, (hex(c), hex(u))
        assert not NEC_SEL[0] <= k <= NEC_SEL[1], hex(c)
    # The two empty cells keep their Shift_JIS-2004 characters, which can be typed too.
    for c in UNDEFINED:
        k = typed.get(shown[c])
        assert k is not None and shown[k] == shown[c], hex(c)


def emit(name, pairs, out):
    out.append('static constexpr UniPair %s[%d] = {' % (name, len(pairs)))
    for i in range(0, len(pairs), 6):
        out.append('    ' + ' '.join('{0x%04X, 0x%05X},' % p for p in pairs[i:i + 6]))
    out.append('};')
    out.append('')


def c_utf8(ch):
    return '"' + ''.join('\\x%02X' % b for b in ch.encode('utf-8')) + '"'


def write_samples():
    """One row per code of the two ranges: the code, its character as Python's cp932
    decodes it ("" for none) and the code Python's encoder gives that character."""
    rows = []
    for c in list(codes(*NEC_SEL)) + list(codes(*IBM)):
        ch = decode(c)
        if ch is None:
            rows.append('    {0x%04X, "", 0},' % c)
        else:
            rows.append('    {0x%04X, %s, 0x%04X},  // %s' % (c, c_utf8(ch), cp932_code(ch), ch))
    with open(SAMPLES, 'w', encoding='utf-8') as f:
        f.write('// Generated by tools/gen_cp932_tables.py from Python\'s cp932 codec. Do not edit.\n')
        f.write('// Every code of 0xED40-0xEEFC and 0xFA40-0xFC4B: {code, UTF-8 of its character\n')
        f.write('// ("" when the code page leaves it empty), the code Python encodes that character to}.\n')
        f.write('#pragma once\n#include <cstdint>\n#include <string_view>\n\n')
        f.write('struct Cp932Sample {\n    std::uint32_t sjis;\n    std::string_view utf8;\n'
                '    std::uint32_t encoded;\n};\n\n')
        f.write('inline const Cp932Sample cp932_samples[] = {\n')
        f.write('\n'.join(rows))
        f.write('\n};\n')


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--check', action='store_true', help='build and check only')
    args = ap.parse_args()
    tbl, tbl2 = build()
    check(tbl, tbl2)
    if args.check:
        print('cp932Tbl %d pairs, cp932Tbl2 %d pairs: ok' % (len(tbl), len(tbl2)))
        return 0
    out = ['// Generated by tools/gen_cp932_tables.py from Python\'s cp932 codec.',
           '// Do not edit: change the script and run it again.',
           '#include "host/charset.h"',
           '']
    out.append('// Typed characters to the codes Windows gives them, sorted by code point:')
    out.append('// {Shift-JIS code, code point}.')
    emit('by_code', tbl, out)
    out.append('// The codes 0xED40-0xEEFC and 0xFA40-0xFC4B as code page 932 maps them, sorted by')
    out.append('// Shift-JIS code: {Shift-JIS code, code point}.')
    emit('by_sjis', tbl2, out)
    out.append('const std::span<const UniPair> cp932Tbl{by_code};')
    out.append('const std::span<const UniPair> cp932Tbl2{by_sjis};')
    with open(OUT, 'w', encoding='ascii') as f:
        f.write('\n'.join(out) + '\n')
    write_samples()
    print('wrote %s: %d and %d pairs, and %s' % (os.path.normpath(OUT), len(tbl), len(tbl2),
                                                os.path.normpath(SAMPLES)))
    return 0


if __name__ == '__main__':
    sys.exit(main())
