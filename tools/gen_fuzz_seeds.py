#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into fuzz/seeds/NAME/ (one file per
seed). The seeds are small and meaningful: real Japanese text in each code with
each kind of line end, command lines as the tests type them, patterns with lines to
search, key sequences, argument lists and configuration files. Run it from the
repository root after changing a seed; the fuzzers themselves only read them."""
import os
import shutil

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'fuzz', 'seeds')

JAPANESE = ['日本語のテキスト、漢字とかな。', 'ｶﾀｶﾅ と　全角空白\tタブ', '', '(括弧)「かぎ」【記号】～－①',
            'ascii line 123', '表示ソース能力']


def put(target, name, data):
    d = os.path.join(ROOT, target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), 'wb') as f:
        f.write(data if isinstance(data, bytes) else data.encode('ascii'))


def texts(target, encode):
    """The Japanese lines in one code with every kind of line end."""
    lines = [encode(t) for t in JAPANESE]
    for name, eol in (('crlf', b'\r\n'), ('lf', b'\n'), ('cr', b'\r')):
        put(target, name, eol.join(lines) + eol)
    put(target, 'no_final_eol', b'\n'.join(lines[:2]))
    put(target, 'empty_lines', b'\r\n\r\n' + lines[0] + b'\r\n\r\n')
    put(target, 'long_line', encode('長い行' * 100 + 'x' * 30) + b'\n')


def readers():
    texts('read_sjis', lambda t: t.encode('cp932'))
    put('read_sjis', 'extension_kanji', b'\xed\x40\xee\xfc\xfa\x40\xfb\xfc\xfc\x4b\n')
    put('read_sjis', 'lone_lead_byte', b'abc\x81\ndef\x81')
    texts('read_euc', lambda t: t.encode('cp932').decode('cp932').encode('euc_jp', 'replace'))
    put('read_euc', 'jisx0212_and_kana', b'\x8f\xb0\xa1\x8e\xb1\x8e\xdf\xa4\xa2\n')
    put('read_euc', 'jisx0213_row', '𠀋ゟ'.encode('euc_jis_2004') + b'\n')
    texts('read_jis', lambda t: t.encode('cp932').decode('cp932').encode('iso2022_jp', 'replace'))
    put('read_jis', 'escapes', b'\x1b$@\x30\x21\x1b(J\\~\x1b(I\x31\x32\x1b(B\n\x1b$B\x24\x22\n')
    texts('read_utf8', lambda t: t.encode('utf-8'))
    put('read_utf8', 'bom_and_forms', '\ufeff〜～￡£¥\\①\u2015—\n'.encode('utf-8'))
    put('read_utf8', 'no_sjis_form', '絵文字😀\n'.encode('utf-8'))
    # Inputs of faults the fuzzers found (fixed): every run replays them first.
    for target in ('read_sjis', 'read_euc', 'read_jis', 'read_utf8'):
        put(target, 'found_lone_cr_then_lf_empty_line', b'@\r\xab\r\n\n')
    put('read_jis', 'found_pair_outside_jis', b'\x1b$B\x25\xe7\x1b(B\n')
    put('read_jis', 'found_extension_kanji', b'\x1b$B\x89\x27\x1b(B\n')
    put('read_jis', 'found_only_escape', b'\x1b$B')
    put('read_jis', 'found_text_escape_sequence', b'\x1b\x1b\x1b\x1b(B(B')


COMMANDS = [
    '1,$d', '3,2d', '2,3y', '1,2y 3', '5,5y >> 3', '3,3y >>4', '3p', '4p 4', '3p $ 5', 'p 1', '5,6c', '5,10c 7',
    '1m 4', '10,11m', '2,4m 1', '7:2o', '5,10o 6', '2o', '1r u.txt', '2r 1,2 u.txt', '$r -E u.txt', 'r 2:1 u.txt',
    'w', 'w!', '1,5w out.txt', '2,2w >> out.txt', 'w -E e.txt', 'w -U u8.txt', 'w -J j.txt', 'wq', 'q', 'Q!',
    '= a', "'a,$d", '%a,$y', '.,$d', '.:3y', '+1d', '-1,+1y', '$-2,$d', '3x', '1,5x', '5u /a', 'g /abc/',
    '^i /x/', '<,>x', '3:2d', '1,$s/a/b/', '2,$s/abc/xyz/?', 'n 2', 'n -f list', 'new other.txt', 'L . /*.txt/',
    'err -e list', 'dif list', 'chc -U', 'b 1', 'l', 'M mac:1,$d', 'set tab=4', 'open', '99999d', '2147483647d',
    '5:2147483647y', '1,5 wq', '10dd', 'x', 'f', 'ba', '/\\x41/', '/\\x8140/',
    # Column and block commands.
    '1x', '1x 0:2', '3,4x', '4:2x 3', '9,10x', '10i /X/', '2i /  /', '3i 150:3 /\\x41\\//', '8i 2 /<>/',
    'i 3:1 /+/', '1u /z/', '2:2u /\\t\\x41/', '2u /[\\%]/', '1,2f /', '3:2f 3 /-/', '5f /ab\\x09/', '2I',
    '3O', 'O 1:1', '3p 1 2', 'p 1 $', '^,$x', '<:2x', '$-3,>i /y/',
]


def commands():
    for i, line in enumerate(COMMANDS):
        put('command', 'c%02d' % i, line)
    # A few scripts of several commands, an empty line repeating the last one (DO).
    put('command', 'script_yank_paste', '1,3y 2\n$p 2\n\n1,2d\n')
    put('command', 'script_write_read', '1,2w out.txt\n$r out.txt\n2,3m 0\nw\n')
    put('command', 'script_kanji', '1,$s/テキスト/text/\n'.encode('cp932'))


def patterns():
    regex = [('^a.b*c+d?$', 'abbcd'), ('<\\w+>', 'foo bar_9 baz'), ('[^]x-]+', 'ab]x-c'), ('(ab)+c', 'xababc'),
             ('[a-c]x', 'bx dx'), ('\\d+', 'ab123c'), ('\\s\\S', 'a 漢'), ('a\\tb', 'xa\tb'), ('^ab$', 'ab\nabab'),
             ('漢字+', 'かな漢字字字'), ('(a.*)+b', 'aaaaaaaaaaaaaaaaaaaaaaac'), ('[ｱ-ﾝ]+', 'ｶﾀｶﾅ'), ('x^$', 'x^$')]
    for i, (p, s) in enumerate(regex):
        put('regex', 'r%02d' % i, p.encode('cp932') + b'\0' + s.encode('cp932'))
    wild = [('*.txt', 'file.txt\nfile.txt.bak'), ('a?c', 'abc\na漢c'), ('*漢*', 'かな漢字'), ('**x**', 'x'),
            ('abc', 'xxabcxx\n漢abc'), ('a\\*b', 'a*b'), ('?', 'x'), ('* ', 'trailing  ')]
    for i, (p, s) in enumerate(wild):
        put('wild', 'w%02d' % i, p.encode('cp932') + b'\0' + s.encode('cp932'))


def keys():
    seqs = ['\x1b[A', '\x1bOB', '\x1b[1;5C', '\x1b[1;2D', '\x1b[H', '\x1b[4~', '\x1b[7~', '\x1b[2~', '\x1b[3~',
            '\x1b[5~', '\x1b[6~', '\x1bOP', '\x1b[11~', '\x1b[[A', '\x1b[[E', '\x1b[15~', '\x1b[24~', '\x1b[Z',
            '\x1b[1;5P', '\x1b', '\x1bx', '\x1b[200~paste\x1b[201~', '\x00\x7f\x08\r\x03']
    for i, s in enumerate(seqs):
        put('keyseq', 'k%02d' % i, s)
    put('keyseq', 'utf8_text', 'かな漢字ｶﾅ〜😀'.encode('utf-8'))
    put('keyseq', 'sjis_text', 'かな漢字ｶﾅ'.encode('cp932'))
    put('keyseq', 'cut_utf8', 'か'.encode('utf-8')[:2])


def cmdline():
    args = [['a.txt'], ['-t', '4', 'a.txt', 'b.txt'], ['-R', 'a.txt', '-r', 'b.txt'], ['-E', 'a.txt', '-U', 'b.txt'],
            ['-T', 'tags', '-T', 'tags2', 'a.txt'], ['new.txt'], ['d/new.txt'], ['a.txt', 'a.txt'], ['d'],
            ['"a.txt"'], ['-t', '17', 'a.txt'], ['-usage'], ['nodir/x.txt'], ['./a.txt', 'b.txt']]
    for i, a in enumerate(args):
        put('cmdline', 'a%02d' % i, '\0'.join(a))


def ini():
    with open(os.path.join(ROOT, '..', '..', 'mivo.ini'), 'rb') as f:
        put('ini', 'shipped', f.read())
    put('ini', 'keys', '[KeyDefinition]\nCSR_UP = Ctrl-p\nHELP = F12\nCOMMAND=Ctrl-x\nSET_SCROL=\\x1b[%d;%dr\n')
    put('ini', 'environment', '[Environment]\nset tab=4\nset pad= \nset indent\nset regexp\n'
        'set do=/\\x81\\x40abc/\nset tagterm=_\n')
    put('ini', 'errors_macros', '[ErrorDefinition]\nFORMAT=%f:%l:%c: %m\nError=error\nWarning=warning\n'
        '[MacroDefinition]\nm1:1,$d\nsave:w!\r\n')
    put('ini', 'faulty', '[Environment]\nset tab=0\n[MacroDefinition]\n:x\n' + 'm' * 600 + '\n')


def listing():
    """Error listings as gcc and clang print them (with the file a.c), diff's normal
    output with and without blanks, format 1, and a listing behind its own format."""
    put('listing', 'gcc', "a.c: In function 'main':\na.c:3:17: error: 'y' undeclared (first use in this function)\n"
        "    3 |         int x = y;\n      |                 ^\na.c:3:17: note: each undeclared identifier\n"
        "a.c:4:16: warning: unused value [-Wunused-value]\n")
    put('listing', 'gcc_utf8', "a.c:3:17: error: \u2018y\u2019 undeclared\n".encode('utf-8'))
    put('listing', 'clang', "a.c:3:10: error: use of undeclared identifier 'y'\n    int x = y;\n            ^\n"
        "./a.c:4:9: error: use of undeclared identifier 'z'\n2 errors generated.\n")
    put('listing', 'diff', '3c3\n< old\n---\n> new\n4a5,6\n> added\n> more\n1,2d0\n< gone\n\\ No newline at end of file\n')
    put('listing', 'diff_spaced', '\n  3 c 3\n< old\n---\n> new\n5 d 4\n< gone\n')
    put('listing', 'format1', 'change: 2: 2:\n  before: was\n  after : is\nadd: 4: 5:\n  after : new\ndelete:9\n')
    put('listing', 'own_format', b'%f(%l,%c): %e: %m\0a.c(3,5): warning: bad\r\na.c(4,0): error: col 0\n'
        b'b.c(1,1): error: other\n')
    put('listing', 'odd_formats', b'%e %m\0error 100% sure\n')
    put('listing', 'sjis', 'a.c:2:1: error: 日本語のメッセージ\n'.encode('cp932'))


def tagfiles():
    put('tagfile', 'rules', 'main ;a.c; 12\n  two \t words ;b.c;3 \nx; c.c ;4\n\nq;"d e.c";5\n')
    put('tagfile', 'faults', 'main;a.c;0\nmain;a.c;1000000\nmain;a.c;12x\nno separator\nn;a*c;1\n'
        + 'n' * 64 + ';a.c;1\nx;dir/;2\n')
    put('tagfile', 'duplicates_crlf', 'main;a.c;1\r\nmain;b.c;2\r\nhelper;src/util.c;30')
    put('tagfile', 'japanese', ('関数\u3000名;日本語/ファイル.c;7\n' + 'ｶﾅ;a.c;999999\n').encode('cp932'))
    put('tagfile', 'long_line', 'a;' + 'f' * 513 + ';1\nb;a.c;2\n')


def main():
    shutil.rmtree(ROOT, ignore_errors=True)
    readers()
    commands()
    patterns()
    keys()
    cmdline()
    ini()
    listing()
    tagfiles()


main()
