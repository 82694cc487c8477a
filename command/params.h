// Parameters of command lines: the record Cmd, the syntax test of each parameter
// kind (only the first failure of a line is kept for the message line), the
// evaluation of line and column forms into Cmd's slots, and the line-number check.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "command/cmd_defs.h"

// The parameters of the command being run.
extern Cmd_rec Cmd;

// What the syntax tests of the current line have seen.
struct Par_flags {
    bool any;     // some parameter was given
    bool range;   // a <lines> parameter was given
    bool file;    // a file name was given
    bool append;  // ">>" was given
};
// Presence flags of the line being tested; cleared with the first-error buffer.
extern Par_flags Par_given;
// Empties Cmd (the command run last included) and the first-error buffer.
void params_reset();

// Modes of chk_range.
constexpr int RANGE_CHARS = 0;   // <chars>
constexpr int RANGE_LINES = 1;   // <lines>
constexpr int RANGE_RLINES = 2;  // <lines> of the r command (lines of the file read)

// Empties the first-error buffer and the presence flags (start of a command line).
void first_err_clear();
// Keeps msg as the line's error unless an earlier one is kept already.
void first_err_set(std::string msg);
// The first error of the line, empty when none.
const std::string &first_err();
// Puts back an earlier state of the buffer (a failed alternative that another test accepted).
void first_err_put(std::string msg);

// Empties Cmd's slots, separators, flags, string and code option (not the last line).
void cmd_clear();
// Copies text into a NUL-terminated field of Cmd, cut to the field's room.
template <std::size_t N>
void cmd_set(std::array<char, N> &field, std::string_view text)
{
    std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
    text.copy(field.data(), n);
    field[n] = '\0';
}

// True for a blank between parameters: space, TAB or BEL.
constexpr bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\a'; }
// True for an ASCII digit.
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
// True for an ASCII letter.
constexpr bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Position of the first non-blank at or after p (the end when none).
int skip_blank(std::string_view s, int p);
// End of the word starting at p: a blank, the end or a full-width space ends it; "..." runs to its closing quote.
int nsp_skip(std::string_view s, int p);
// End of the word counted at p: a /string/ and a "quoted name" are taken whole with what is glued to them.
int par_word_end(std::string_view s, int p);
// Number of words from p on, a /string/ with what is glued to it and ">>" with the next word counting one.
int cnt_param(std::string_view s, int p);
// A quoted token for messages: from p to the first blank, at most 127 bytes.
std::string par_token(std::string_view s, int p);

// ---- Syntax tests: the end of the parameter; p itself when only blanks are
// there (or, for chk_option, when no option is there); -1 after recording a message.

// "-" and one ASCII letter.
int chk_option(std::string_view s, int p);
// One column-expression term with an optional signed count; inserts a blank before a letter glued to it.
int chk_colexp(std::string &s, int p);
// A paste-buffer number 0..20, after ">>" where append is allowed.
int chk_bufno(std::string_view s, int p, bool append);
// A file number 1..999.
int chk_fileno(std::string_view s, int p);
// <line>: n . $ +n -n %c.
int chk_line(std::string_view s, int p);
// <colm>: a column 1..COLM_MAX or a column expression.
int chk_colm(std::string &s, int p);
// <lines> or <chars> (mode RANGE_*): n, m:n, m,n.
int chk_range(std::string_view s, int p, int mode);
// A mark letter a..z as the very first character, then only blanks (never absent).
int chk_mark(std::string_view s, int p);
// <pat>: /pattern/.
int chk_pat(std::string_view s, int p);
// The digits of a \x escape starting at p (after "\x"): the end, or -1 after a message.
int chk_hex(std::string_view s, int p);
// <str>: /string/ with \x escapes.
int chk_str(std::string_view s, int p);
// The substitute pattern /pat1/[pat2/]str/[n|?].
int chk_subst(std::string_view s, int p);
// A macro definition name[:command].
int chk_macdef(std::string_view s, int p);
// <file> (or <dir> with dir set; its own message), after ">>" where append is allowed.
int chk_file(std::string_view s, int p, bool append, bool dir);

// ---- Evaluation ----

// Evaluates the number form at s[p] into slot `slot` of Cmd for a slot of kinds
// `kind`, with the cursor on line csr_lno at byte position csr_pos; the end, or -1 after a message.
int set_value(std::string_view s, int p, int slot, std::uint32_t kind, int csr_lno, int csr_pos);
// Tests the typed line numbers of Cmd against the text; 0, or -1 after a message.
int chk_lines(int max);
