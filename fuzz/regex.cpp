// Regular expressions: a pattern (up to the first NUL) is compiled, then matched
// forwards and backwards over each line of the rest. Every match must lie inside
// the line, start on a character, consume at least one byte, move forwards (or
// backwards) as asked and contain the string that every match contains.
#include <string>

#include "codes/sjis.h"
#include "search/regex.h"
#include "support/fuzz.h"

namespace {

void check_match(std::string_view code, std::string_view line, const char *p, const char *end, std::size_t from,
                 std::size_t before, std::string_view must)
{
    const char *top = line.data();
    if (p < top + from || p >= top + before || end < p || end >= top + line.size())
        fuzz::fail("match [%td, %td] outside [%zu, %zu) of a line of %zu bytes", p - top, end - top, from, before,
                   line.size());
    if (is_Kanji(line, static_cast<int>(p - top)) == -1)
        fuzz::fail("match at %td starts on a second byte", p - top);
    if (std::string_view(p, static_cast<std::size_t>(end - p + 1)).find(must) == std::string_view::npos)
        fuzz::fail("match at %td lacks the string \"%.*s\" every match holds", p - top,
                   static_cast<int>(must.size()), must.data());
    (void)code;
}

void search_line(std::string_view code, std::string_view line, std::string_view must)
{
    const char *end = nullptr;
    std::size_t from = 0;
    for (const char *p; from < line.size() && (p = regcomp(code, line, static_cast<int>(from), &end));) {
        check_match(code, line, p, end, from, line.size(), must);
        from = static_cast<std::size_t>(end - line.data()) + 1;
    }
    for (std::size_t before = line.size() + 1; before > 0;) {
        const char *p = regcomp_bak(code, line, static_cast<int>(before), &end);
        if (p == nullptr)
            break;
        check_match(code, line, p, end, 0, before > line.size() ? line.size() : before, must);
        before = static_cast<std::size_t>(p - line.data());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    auto parts = fuzz::split(fuzz::text(data, size), '\0', 2);
    std::string_view pat = parts[0];
    regchk(0, pat, '/');  // a pattern cut at its delimiter, as commands give it
    const char *c = regchk(0, pat, 0);
    if (c == nullptr || parts.size() < 2)
        return 0;
    const std::string code(c);
    const std::string must = regex_must(code);
    for (std::string_view line : fuzz::split(parts[1], '\n'))
        search_line(code, line, must);
    return 0;
}
