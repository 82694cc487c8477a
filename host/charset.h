// Character set of the terminal: UTF-8 (Shift-JIS text is converted for display and
// typed characters back) or Shift-JIS (bytes pass through), decided from the locale.
// Also makes text safe for the standard output and error streams.
#pragma once
#include <string>
#include <string_view>

// True when the terminal takes UTF-8; decided once from LC_CTYPE's codeset.
bool term_is_utf8();
// Forces the decision for tests: 1 UTF-8, 0 Shift-JIS, -1 decide from the locale again.
void term_force_utf8(int mode);
// True for the codeset names of Shift-JIS (SHIFT_JIS, SJIS, CP932, WINDOWS-31J, ...).
bool codeset_is_sjis(std::string_view codeset);
// Shift-JIS text in the terminal's character set for a stream: characters without a
// form become '?' per byte, 0x0B and 0x0C a double quote, other control bytes
// except \n and \t caret notation (^[).
std::string term_text(std::string_view sjis);
// Key code of one typed UTF-8 character: a byte, lead * 256 + trail, or -1 for none.
int term_key(std::string_view utf8);
// Text from the system in the terminal's character set (the clipboard) as
// Shift-JIS: UTF-8 converted character by character as typed keys are, a
// character without a form (or a broken byte) becoming the geta mark 0x81AC.
std::string term_to_sjis(std::string_view text);
