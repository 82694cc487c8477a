// Wildcard patterns: the name-pattern compiler and the forward, backward and literal
// matchers. Segments (the runs between '*') are placed only where a character starts.
#include "search/wild.h"

#include <cstddef>
#include <vector>

#include "codes/sjis.h"

namespace {
constexpr std::size_t npos = std::string_view::npos;

// Answers "does a character start here?" for positions asked in rising order, walking
// the subject once from its start (strict rule).
struct CharTops {
    std::string_view s;
    std::size_t at = 0;
    bool top(std::size_t p)
    {
        while (at < p)
            at += is_dbl_char(s, at) ? 2 : 1;
        return at == p;
    }
};
} // namespace

static std::size_t trimmed_end(std::string_view s);
static bool rest_is_blank(std::string_view pat, std::size_t p, std::size_t pe);
static bool seg_equal(std::string_view pat, std::size_t p, std::string_view subj, std::size_t s, std::size_t n);
static std::size_t place_forward(std::string_view pat, std::size_t p, std::size_t n, std::string_view subj,
                                 std::size_t s, std::size_t se, CharTops &tops);

const char *srch_wild(std::string_view s)
{
    const std::size_t i = s.find_first_of("*?");
    return i == npos ? nullptr : s.data() + i;
}

int conv_search_str(char *s)
{
    std::size_t r = 0, w = 0;
    int literal = 0;
    while (s[r] != '\0') {
        const char c = s[r];
        if (c == '?') {
            s[w++] = WILD_ONE;
            ++r;
        } else if (c == '*') {
            while (s[r] == '*')
                ++r;
            s[w++] = WILD_ANY;
        } else {
            // A double-byte character (lenient rule) goes over whole, trail byte included.
            if (is_lead_byte(static_cast<unsigned char>(c)) && s[r + 1] != '\0')
                s[w++] = s[r++];
            s[w++] = s[r++];
            literal = 1;
        }
    }
    s[w] = '\0';
    return literal;
}

const char *match(std::string_view pat, std::string_view subj, const char **end)
{
    const std::size_t pe = trimmed_end(pat), se = trimmed_end(subj);
    const std::size_t last = pat.substr(0, pe).rfind(WILD_ANY);
    CharTops tops{subj};
    std::size_t p = 0, s = 0, start = npos;
    // Success with the match ending just before stop; null when no literal byte was consumed.
    auto found = [&](std::size_t stop) -> const char * {
        if (start == npos)
            return nullptr;
        if (end != nullptr)
            *end = subj.data() + stop - 1;
        return subj.data() + start;
    };
    for (;;) {
        if (s == se)
            return rest_is_blank(pat, p, pe) ? found(s) : nullptr;
        if (p == pe)
            return nullptr;
        if (pat[p] != WILD_ANY) {
            if (pat[p] != WILD_ONE && pat[p] != subj[s])
                return nullptr;
            if (start == npos)
                start = s;
            ++p, ++s;
            continue;
        }
        const bool is_last = p == last;
        if (++p == pe)
            return found(s);
        if (pat[p] == WILD_ANY)
            continue;
        std::size_t q = pat.find(WILD_ANY, p);
        if (q == npos || q > pe)
            q = pe;
        const std::size_t n = q - p;
        if (is_last) {
            // The tail segment is anchored to the end of the subject.
            if (se - s < n || !tops.top(se - n) || !seg_equal(pat, p, subj, se - n, n))
                return nullptr;
            if (start == npos)
                start = se - n;
            return found(se);
        }
        const std::size_t at = place_forward(pat, p, n, subj, s, se, tops);
        if (at == npos)
            return nullptr;
        if (start == npos)
            start = at;
        s = at + n;
        p = q;
    }
}

const char *match_b(std::string_view pat, std::string_view line, int pos)
{
    std::size_t m = 0;
    for (char c : pat)
        m += c != WILD_ANY;
    if (m == 0)
        return nullptr;
    // Cut the line so that every match found begins before pos.
    const std::size_t cut = static_cast<std::size_t>(pos < 0 ? 0 : pos) + m - 1;
    const std::string_view sub = line.substr(0, cut < line.size() ? cut : line.size());
    std::vector<char> kflag(sub.size() + 2);
    set_kflag(sub, kflag.data(), static_cast<int>(kflag.size()));
    long cur = static_cast<long>(trimmed_end(sub)) - 1;
    std::size_t q = pat.size();
    long at = -1;
    while (q > 0) {
        while (q > 0 && pat[q - 1] == WILD_ANY)
            --q;
        if (q == 0)
            break;
        std::size_t p = q;
        while (p > 0 && pat[p - 1] != WILD_ANY)
            --p;
        const long n = static_cast<long>(q - p);
        at = -1;
        for (long c = cur - n + 1; c >= 0 && at < 0; --c)
            if (kflag[static_cast<std::size_t>(c)] != 2 &&
                seg_equal(pat, p, sub, static_cast<std::size_t>(c), static_cast<std::size_t>(n)))
                at = c;
        if (at < 0)
            return nullptr;
        cur = at - 1;
        q = p;
    }
    return at < 0 ? nullptr : line.data() + at;
}

const char *match_fix(std::string_view lit, std::string_view line, const char **end)
{
    if (lit.empty())
        return nullptr;
    std::size_t i = 0;
    // Byte matches are found fast; only they are checked against the character starts.
    for (std::size_t hit = line.find(lit); hit != std::string_view::npos; hit = line.find(lit, i)) {
        while (i < hit)
            i += is_dbl_char(line, i) ? 2 : 1;
        if (i == hit) {
            if (end != nullptr)
                *end = line.data() + hit + lit.size() - 1;
            return line.data() + hit;
        }
    }
    return nullptr;
}

// End of s without its trailing spaces; a string of spaces only keeps them.
static std::size_t trimmed_end(std::string_view s)
{
    std::size_t e = s.size();
    while (e > 0 && s[e - 1] == ' ')
        --e;
    return e == 0 ? s.size() : e;
}

// True when pat[p, pe) holds nothing but spaces and 0x02.
static bool rest_is_blank(std::string_view pat, std::size_t p, std::size_t pe)
{
    for (; p < pe; ++p)
        if (pat[p] != ' ' && pat[p] != WILD_ANY)
            return false;
    return true;
}

// Compares n pattern bytes from p with the subject from s; 0x01 matches any byte.
static bool seg_equal(std::string_view pat, std::size_t p, std::string_view subj, std::size_t s, std::size_t n)
{
    for (std::size_t k = n; k-- > 0;)
        if (pat[p + k] != WILD_ONE && pat[p + k] != subj[s + k])
            return false;
    return true;
}

// Leftmost place at or after s where the n-byte segment at pat[p] matches and a
// character begins, ending before se; npos when there is none.
static std::size_t place_forward(std::string_view pat, std::size_t p, std::size_t n, std::string_view subj,
                                 std::size_t s, std::size_t se, CharTops &tops)
{
    for (std::size_t c = s; c + n <= se; ++c)
        if (tops.top(c) && seg_equal(pat, p, subj, c, n))
            return c;
    return npos;
}
