// Error and difference lists: reading a listing into the entry list, the walk
// through the entries, and how the entries follow the text.
#include "lists/errlist.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>

#include "codes/sjis.h"
#include "command/pastebuf.h"
#include "files/config.h"
#include "files/edinf.h"
#include "host/charset.h"
#include "host/fs.h"
#include "screen/message.h"

// ---- Globals ---------------------------------------------------------------
Name_info Mesg_info{};   // the entries
Errlist_state Err_list;  // the walk

namespace {

// The listing being read: a file, or the clipboard's lines in their buffer.
struct Listing {
    std::FILE *fp = nullptr;  // the file, null for the clipboard buffer
    int next_rec = 1;         // next record of the clipboard buffer
    std::string line;         // the line read last
};

// The last file name of an error line compared with the current file, and the answer.
struct Name_memo {
    std::string name;
    std::string cur;
    bool same = false;
    bool valid = false;
};
Name_memo Last_name;

}  // namespace

static int read_listing(int kind, std::string_view cur, std::string_view listing, Err_msg &msg);
static int open_listing(std::string_view listing, Listing &in, Err_msg &msg);
static bool next_line(Listing &in);
static std::string_view skip_lead(std::string_view s);
static int keep_line(int kind, std::string_view line, std::string_view cur, bool &first);
static int step(int dir, Err_msg &msg);
static int reach(Name_info *p, Err_msg &msg);
static int reach_dif(Name_info *p, Err_msg &msg);
static bool wanted(const Name_info *p);
static Name_info *entry_at(int k);
static bool is_directive(std::string_view fmt, std::size_t i);
static std::size_t char_len(std::string_view s, std::size_t i);
static int field_of(char c);
static int number_of(std::string_view s);
static bool same_name(std::string_view name, std::string_view cur);
static std::string cut_chars(std::string_view s, std::size_t limit);
static std::size_t hunk_letter(std::string_view s);

// ---- Following the text ----------------------------------------------------

void upd_mesg_info_inside(Name_info &list, int fno, int line, int change)
{
    for (Name_info *p = &list; p != nullptr; p = p->next) {
        if (p->name == nullptr || p->data3 != fno || p->data2 < 0)
            continue;
        // An entry on a deleted line stays on the line that takes its place.
        if (change == -1 && p->data2 == line)
            p->data2++;
        if (p->data2 >= line)
            p->data2 += change;
    }
}

// ---- Error lines -------------------------------------------------------------

void err_match(std::string_view format, std::string_view line, Err_fields &out)
{
    std::array<std::string_view, 5> got{};
    line = line.substr(0, line.find('\n'));
    std::size_t f = 0, l = 0, start = 0;
    int field = -1;               // the field being captured
    std::string_view expect;      // the character awaited, empty for none
    auto await = [&](std::size_t at) {
        expect = at < format.size() && !is_directive(format, at) ? format.substr(at, char_len(format, at))
                                                                 : std::string_view();
    };
    await(0);
    while (l < line.size()) {
        if (field < 0 && is_directive(format, f)) {
            // A field starts here; it ends at the first non-blank format character
            // after the directive, unless another directive follows at once.
            field = field_of(format[f + 1]);
            start = l;
            f += 2;
            expect = std::string_view();
            if (f < format.size() && !is_directive(format, f)) {
                while (f < format.size() && (format[f] == ' ' || format[f] == '\t'))
                    ++f;
                if (f < format.size())
                    expect = format.substr(f, char_len(format, f));
            }
            l += char_len(line, l);
            continue;
        }
        std::size_t n = char_len(line, l);
        if (!expect.empty() && line.substr(l, n) == expect) {
            if (field >= 0) {
                got.at(static_cast<std::size_t>(field)) = line.substr(start, l - start);
                field = -1;
            }
            f += expect.size();
            await(f);
        }
        l += n;
    }
    if (field >= 0)
        got.at(static_cast<std::size_t>(field)) = line.substr(start);
    out = Err_fields{got[0], got[1], got[2], got[3], got[4]};
}

int err_format_check(std::string &msg)
{
    const ErrorDef_rec &d = ErrorDef;
    if (d.format.empty() || d.error.empty() || d.warning.empty()) {
        msg = "error message format undefined in \"mivo.ini\"";
        return -1;
    }
    for (std::size_t i = 0; i + 1 < d.format.size(); i += char_len(d.format, i)) {
        unsigned char c = static_cast<unsigned char>(d.format[i + 1]);
        if (d.format[i] == '%' && std::isalpha(c) && field_of(static_cast<char>(c)) < 0) {
            msg = msgf("\"%.100s\f: illegal error message format of \"mivo.ini\"", d.format.c_str());
            return -1;
        }
    }
    return 0;
}

bool err_entry(std::string_view line, std::string_view cur, std::string &text, int &lno)
{
    Err_fields x;
    err_match(ErrorDef.format, line, x);
    if (x.e.empty() || x.f.empty() || x.l.empty() || x.c.empty() || x.m.empty())
        return false;
    int ln = number_of(x.l);
    if (ln < 1 || number_of(x.c) < 1 || !same_name(x.f, cur))
        return false;
    bool warning = x.e.substr(0, ErrorDef.warning.size()) == ErrorDef.warning;
    if (warning && ErrorDef.option == 1)
        return false;
    text = std::string(1, warning ? ' ' : '!') + "(" + std::string(x.l) + "," + std::string(x.c) + "): " +
           std::string(x.m);
    lno = ln;
    return true;
}

int entry_column(std::string_view text)
{
    std::size_t comma = text.find(',');
    if (text.size() < 2 || text[1] != '(' || comma == std::string_view::npos)
        return 0;
    std::size_t close = text.find(')', comma);
    if (close == std::string_view::npos)
        return 0;
    int c = number_of(text.substr(comma + 1, close - comma - 1));
    return c < 0 ? 0 : c;
}

// ---- Difference lines ----------------------------------------------------------

int dif_format(std::string_view first)
{
    first = skip_lead(first);
    for (std::string_view m : {"add", "change", "delete"})
        if (first.substr(0, m.size()) == m)
            return 1;
    return hunk_letter(first) != std::string_view::npos ? 2 : 0;
}

int dif_line_no(std::string_view line, int fmt)
{
    line = skip_lead(line);
    std::size_t from = std::string_view::npos;
    if (fmt == 1) {
        bool marker = false;
        for (std::string_view m : {"add", "change", "delete"})
            marker = marker || line.substr(0, m.size()) == m;
        std::size_t c1 = line.find(':');
        std::size_t c2 = c1 == std::string_view::npos ? c1 : line.find(':', c1 + 1);
        if (!marker)
            return -1;
        from = c2 == std::string_view::npos ? line.size() : c2 + 1;
    } else {
        std::size_t a = hunk_letter(line);
        if (a == std::string_view::npos)
            return -1;
        from = a + 1;
    }
    std::size_t d = line.find_first_of("0123456789", from);
    if (d == std::string_view::npos)
        return fmt == 1 ? -1 : 0;
    std::size_t e = line.find_first_not_of("0123456789", d);
    int n = number_of(line.substr(d, e == std::string_view::npos ? std::string_view::npos : e - d));
    return n < 0 ? -1 : n;
}

int err_clip_store(std::string_view text)
{
    del_buff(BUF_CLIPERR);
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t end = std::min(text.find_first_of("\r\n", i), text.size());
        std::string_view line = text.substr(i, end - i).substr(0, BUF_LINE_MAX);
        if (put_buff(BUF_CLIPERR, line) == nullptr) {
            del_buff(BUF_CLIPERR);
            errmsg("cannot save ");
            return -1;
        }
        // One break: CR, LF, or CR LF.
        i = end < text.size() ? end + 1 : end;
        if (end < text.size() && text[end] == '\r' && i < text.size() && text[i] == '\n')
            ++i;
    }
    return 0;
}

// ---- The walk ----------------------------------------------------------------

int seterr(int kind, int step_kind, std::string_view cur, std::string_view listing, std::string_view filter,
           Err_msg &msg)
{
    msg = Err_msg{};
    if (kind != 0) {
        Err_list.succeeded = 0;
        if (Modify_flag) {
            msg.text = "this is modified ";
            return -1;
        }
        if (read_listing(kind, cur, listing, msg) < 0)
            return -1;
        Err_list.filter = cut_chars(filter, LIST_FILTER_MAX);
        step_kind = STEP_NEXT;
    }
    if (Err_list.kind == 0)
        return 0;
    switch (step_kind) {
    case STEP_NEXT:
        return step(1, msg);
    case STEP_PREV:
        return step(-1, msg);
    case STEP_START:
        Err_list.current = 0;
        return 0;
    default:
        errlist_reset();
        return 0;
    }
}

int mesg_is_add() { return Err_list.is_add; }

void errlist_reset()
{
    del_allname2(&Mesg_info);
    name_init(&Mesg_info);
    Err_list = Errlist_state{};
    Last_name = Name_memo{};
}

// ---- Reading -----------------------------------------------------------------

// Reads the listing into a new list; 0, or -1 with msg set.
static int read_listing(int kind, std::string_view cur, std::string_view listing, Err_msg &msg)
{
    errlist_reset();
    if (kind == LIST_DIF && listing.empty()) {
        msg.text = "no file name ";
        return -1;
    }
    Listing in;
    if (open_listing(listing, in, msg) < 0)
        return -1;
    if (kind == LIST_ERR && err_format_check(msg.text) < 0) {
        if (in.fp != nullptr)
            std::fclose(in.fp);
        return -1;
    }
    bool first = true;
    int rc = 0;
    while (rc == 0 && next_line(in))
        rc = keep_line(kind, in.line, cur, first);
    if (in.fp != nullptr)
        std::fclose(in.fp);
    if (rc < 0) {
        if (rc == -2)
            msg.text = msgf("unknown format: \"%s\f", std::string(skip_lead(in.line)).c_str());
        errlist_reset();
        return -1;
    }
    if (Err_list.count == 0) {
        msg.text = msgf("no error message to \"%.100s\f", std::string(cur).c_str());
        errlist_reset();
        return -1;
    }
    Err_list.kind = kind;
    Err_list.countdown = 2;
    Err_list.current = 0;
    Err_list.fno = Edit_no;
    return 0;
}

// Opens the listing file (or the clipboard's buffer for an empty name); 0, or -1 with msg set.
static int open_listing(std::string_view listing, Listing &in, Err_msg &msg)
{
    if (listing.empty())
        return 0;
    int kind = FS_NONE;
    in.fp = open_text_file(listing, kind);
    if (in.fp != nullptr)
        return 0;
    const char *fmt = kind == FS_SPECIAL ? "\"%s\f: not a text file "
                      : kind == FS_DIR   ? "\"%s\f: directory "
                                         : "\"%s\f: not found ";
    msg.text = msgf(fmt, std::string(listing).c_str());
    return -1;
}

// Reads the next line of the listing into in.line (cut to its longest, without its
// line end; UTF-8 text of a UTF-8 terminal taken into Shift-JIS); false at the end.
static bool next_line(Listing &in)
{
    in.line.clear();
    if (in.fp == nullptr) {
        if (in.next_rec > Buf_cnt.at(BUF_CLIPERR))
            return false;
        get_buff(BUF_CLIPERR, in.line, 2, in.next_rec++);
    } else {
        int c = std::getc(in.fp);
        if (c == EOF)
            return false;
        for (; c != EOF && c != '\n'; c = std::getc(in.fp))
            if (in.line.size() < LISTING_LINE_MAX + 1)
                in.line += static_cast<char>(c);
        if (!in.line.empty() && in.line.back() == '\r')
            in.line.pop_back();
        if (in.line.size() > LISTING_LINE_MAX)
            in.line.resize(LISTING_LINE_MAX);
        std::string sj;
        bool wide = std::any_of(in.line.begin(), in.line.end(), [](char ch) { return (ch & 0x80) != 0; });
        if (wide && term_is_utf8() && locale_to_sjis(in.line, sj) == 0)
            in.line = sj;
    }
    return true;
}

// Leading blanks (space, TAB, BEL) passed over.
static std::string_view skip_lead(std::string_view s)
{
    std::size_t i = s.find_first_not_of(" \t\a");
    return i == std::string_view::npos ? std::string_view() : s.substr(i);
}

// One listing line into the list; 0, -1 when the list cannot take it, -2 for a
// difference listing of unknown format.
static int keep_line(int kind, std::string_view line, std::string_view cur, bool &first)
{
    line = skip_lead(line);
    if (first && line.empty())
        return 0;
    std::string text;
    int lno = -1;
    if (kind == LIST_ERR) {
        if (!err_entry(line, cur, text, lno))
            return 0;
    } else {
        if (first && (Err_list.format = dif_format(line)) == 0)
            return -2;
        text = line;
        lno = dif_line_no(line, Err_list.format);
        if (lno == 0)
            lno = 1;  // a change before the first line is shown at the first line
    }
    int k = Err_list.count + 1;
    if (add_list2(&Mesg_info, std::to_string(k), text, lno, Edit_no, first ? 1 : 0) < 0)
        return -1;
    Err_list.count = k;
    first = false;
    return 0;
}

// ---- Stepping ------------------------------------------------------------------

// A step forward (dir 1) or backward (-1) to the next wanted entry; its line, or 0.
static int step(int dir, Err_msg &msg)
{
    if (dir > 0) {
        if (Err_list.countdown > 0)
            --Err_list.countdown;
        Name_info *p = entry_at(Err_list.current + 1);
        for (int k = Err_list.current + 1; p != nullptr; ++k, p = p->next) {
            if (wanted(p)) {
                Err_list.current = k;
                return reach(p, msg);
            }
        }
        Err_list.current = Err_list.count + 1;
        return 0;
    }
    Err_list.countdown = 0;
    int found = 0;
    Name_info *hit = nullptr;
    Name_info *p = entry_at(1);
    for (int k = 1; p != nullptr && k < Err_list.current; ++k, p = p->next) {
        if (wanted(p)) {
            found = k;
            hit = p;
        }
    }
    Err_list.current = found;
    return hit == nullptr ? 0 : reach(hit, msg);
}

// The message of entry p and its line; -1 with the message when a buffer refuses a line.
static int reach(Name_info *p, Err_msg &msg)
{
    if (Err_list.kind == LIST_DIF)
        return reach_dif(p, msg);
    msg.text = std::string(p->value) + " ";
    msg.second.clear();
    return p->data2;
}

// A difference: its lines go to the difference buffer, its marker line is the
// message and its first line after the marker the second part.
static int reach_dif(Name_info *p, Err_msg &msg)
{
    del_buff(BUF_DIFF);
    std::string_view marker = p->value;
    msg.text = cut_chars(marker, DIF_MARKER_SHOWN);
    msg.second.clear();
    bool first = true;
    for (Name_info *q = p; q != nullptr && (q == p || q->data2 == -1); q = q->next) {
        if (q->name == nullptr)
            continue;
        if (put_buff(BUF_DIFF, q->value) == nullptr) {
            msg = Err_msg{"cannot save ", {}};
            return -1;
        }
        if (q != p && first) {
            std::string_view t = q->value;
            msg.second = Err_list.format == 2 ? std::string(t.substr(t.empty() ? 0 : char_len(t, 0)))
                                              : std::string(t.size() > 8 ? t.substr(8) : t);
            first = false;
        }
    }
    Err_list.is_add = Err_list.format == 1 ? marker.substr(0, 3) == "add"
                                           : marker.find('a') != std::string_view::npos;
    return p->data2;
}

// Whether entry p has a line and holds the filter text.
static bool wanted(const Name_info *p)
{
    if (p->name == nullptr || p->data2 < 1)
        return false;
    return Err_list.filter.empty() || std::string_view(p->value).find(Err_list.filter) != std::string_view::npos;
}

// Entry k (from 1), or null past the end.
static Name_info *entry_at(int k)
{
    if (Mesg_info.name == nullptr || k < 1)
        return nullptr;
    Name_info *p = &Mesg_info;
    for (int i = 1; p != nullptr && i < k; ++i)
        p = p->next;
    return p;
}

// ---- Helpers -------------------------------------------------------------------

// Whether a directive of a field (%e %f %l %c %m) starts at i.
static bool is_directive(std::string_view fmt, std::size_t i)
{
    return i + 1 < fmt.size() && fmt[i] == '%' && field_of(fmt[i + 1]) >= 0;
}

// Bytes of the character at i: 2 for a double-byte character, else 1.
static std::size_t char_len(std::string_view s, std::size_t i)
{
    return is_dbl_char(s, i) ? 2 : 1;
}

// The field a directive letter captures (its place in Err_fields), -1 for none.
static int field_of(char c)
{
    const char *p = std::strchr("eflcm", c);
    return c != '\0' && p != nullptr ? static_cast<int>(p - "eflcm") : -1;
}

// The number a text of digits names (at most nine), -1 for any other text.
static int number_of(std::string_view s)
{
    if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string_view::npos)
        return -1;
    int n = 0;
    for (char c : s)
        n = n * 10 + (c - '0');
    return n;
}

// Whether a file name of a listing names the current file (by the host's file
// identity: a relative name, "./name" and the full path are one file).
static bool same_name(std::string_view name, std::string_view cur)
{
    if (!Last_name.valid || Last_name.name != name || Last_name.cur != cur) {
        Last_name.name = name;
        Last_name.cur = cur;
        Last_name.same = same_file(name, cur) == 1;
        Last_name.valid = true;
    }
    return Last_name.same;
}

// The text cut to at most limit bytes without splitting a double-byte character.
static std::string cut_chars(std::string_view s, std::size_t limit)
{
    std::size_t i = 0;
    while (i < s.size() && i + char_len(s, i) <= limit)
        i += char_len(s, i);
    return std::string(s.substr(0, i));
}

// The position of the letter of a format-2 marker line: after a run of blanks,
// commas and digits, 'a', 'c' or 'd' followed by a blank or (as diff prints it) a
// digit; npos when the line is no marker line.
static std::size_t hunk_letter(std::string_view s)
{
    std::size_t i = s.find_first_not_of(" ,0123456789");
    if (i == std::string_view::npos || i + 1 >= s.size() || std::strchr("acd", s[i]) == nullptr)
        return std::string_view::npos;
    char after = s[i + 1];
    bool digit = after >= '0' && after <= '9';
    if (after != ' ' && !(digit && i > 0))
        return std::string_view::npos;
    return i;
}
