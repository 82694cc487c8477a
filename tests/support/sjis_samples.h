// Shift-JIS sample characters of the tests, as string literals so that they join
// other literals ("x" KATA_SO "/y"). Those whose trail byte is an ASCII character
// that means something to a parser or matcher say which.
#pragma once

#define A_HIRA "\x82\xA0"    // hiragana a, a word character
#define I_HIRA "\x82\xA2"    // hiragana i
#define NO_HIRA "\x82\xCC"   // hiragana no
#define KATA_XA "\x83\x40"   // small katakana a; trail byte '@'
#define KATA_A "\x83\x41"    // katakana a; trail byte 'A'
#define KATA_ZE "\x83\x5B"   // katakana ze; trail byte '['
#define KATA_SO "\x83\x5C"   // katakana so; trail byte '\'
#define KATA_DO "\x83\x68"   // katakana do
#define ZEN_SP "\x81\x40"    // full-width space
#define TOUTEN "\x81\x41"    // ideographic comma, not a word character; trail byte 'A'
#define KUTEN "\x81\x42"     // ideographic full stop
#define CHOON "\x81\x5B"     // long-vowel mark
#define AA_KANJI "\x88\x9F"  // kanji a (the first kanji of the table)
#define I_KANJI "\x88\xE4"   // kanji i (well)
#define KAN "\x8A\xBF"       // kanji kan
#define JI "\x8E\x9A"        // kanji ji
#define NI "\x93\xFA"        // kanji ni (day)
#define HON "\x96\x7B"       // kanji hon (book)
#define HYOU "\x95\x5C"      // kanji hyou; trail byte '\'
#define HK_A "\xB1"          // half-width katakana a (one byte)
#define HK_I "\xB2"          // half-width katakana i (one byte)
