// Wildcard patterns: a pattern (up to the first NUL) is compiled as a name pattern
// and as a search pattern, then matched over each line of the rest: whole-subject
// matches, forward and backward searches and the literal finder. Every match must
// lie inside the line and start on a character.
#include <string>

#include "codes/sjis.h"
#include "search/engine.h"
#include "search/regex.h"
#include "search/wild.h"
#include "support/fuzz.h"

namespace {

void check_at(std::string_view line, const char *p, const char *end, const char *what)
{
    const char *top = line.data();
    if (p < top || p >= top + line.size() || (end != nullptr && (end < p || end >= top + line.size())))
        fuzz::fail("%s: match [%td, %td] outside a line of %zu bytes", what, p - top,
                   end != nullptr ? end - top : -1, line.size());
    if (is_Kanji(line, static_cast<int>(p - top)) == -1)
        fuzz::fail("%s: match at %td starts on a second byte", what, p - top);
}

// Every search the engine makes with a compiled pattern of mode mode.
void search_line(int mode, std::string_view pat, std::string_view line)
{
    const char *end = nullptr;
    for (int pos = 0; pos < static_cast<int>(line.size());) {
        end = nullptr;
        const char *p = strcheck(mode, 0, pat, line, pos, &end);
        if (p == nullptr)
            break;
        check_at(line, p, end, "forward search");
        if (p < line.data() + pos)
            fuzz::fail("forward search from %d found %td", pos, p - line.data());
        pos = static_cast<int>(p - line.data()) + 1;
    }
    for (int pos = static_cast<int>(line.size()); pos > 0;) {
        end = nullptr;
        const char *p = strcheck(mode, 1, pat, line, pos, &end);
        if (p == nullptr)
            break;
        check_at(line, p, end, "backward search");
        if (p >= line.data() + pos)
            fuzz::fail("backward search from %d found %td", pos, p - line.data());
        pos = static_cast<int>(p - line.data());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    auto parts = fuzz::split(fuzz::text(data, size), '\0', 2);
    std::string_view pat = parts[0];
    std::string_view rest = parts.size() > 1 ? parts[1] : std::string_view();
    std::string name(pat);
    srch_wild(name);
    conv_search_str(name.data());
    name.resize(std::char_traits<char>::length(name.c_str()));
    Regexp = 0;
    std::string buf;
    int mode = 0;
    const char *search = set_serstr(0, pat, buf, mode);
    const std::string wrapped(search != nullptr ? search : "");
    std::string anchored_buf;
    int anchored_mode = 0;
    const char *anchored = set_serstr(1, pat, anchored_buf, anchored_mode);
    for (std::string_view line : fuzz::split(rest, '\n')) {
        const char *end = nullptr;
        if (const char *p = match(name, line, &end))
            check_at(line, p, end, "name match");
        if (anchored != nullptr && anchored_mode == SRCH_WILD)
            if (const char *p = match(anchored, line, &end))
                check_at(line, p, end, "anchored match");
        if (const char *p = match_fix(pat, line, &end)) {
            check_at(line, p, end, "literal");
            if (std::string_view(p, pat.size()) != pat)
                fuzz::fail("literal found at %td differs", p - line.data());
        }
        search_line(mode, wrapped, line);
    }
    return 0;
}
