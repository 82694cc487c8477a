// Messages before the screen is open: one line each on the standard error stream.
#include "screen/message.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "host/charset.h"

static int put_line(std::string_view text);

int errmsg(std::string_view text)
{
    put_line(text);
    return 1;
}

int message(int column, std::string_view text)
{
    (void)column;  // a stream has no columns
    if (text.empty())
        return 0;
    put_line(text);
    return 1;
}

std::string msgf(const char *format, ...)
{
    std::va_list ap;
    va_start(ap, format);
    std::va_list ap2;
    va_copy(ap2, ap);
    int n = std::vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    std::string out;
    if (n > 0) {
        std::vector<char> buf(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), format, ap2);
        out.assign(buf.data(), static_cast<std::size_t>(n));
    }
    va_end(ap2);
    return out;
}

std::string stream_msg(std::string_view text)
{
    return term_text(text);
}

// Writes the text and a line feed to the standard error stream; -1 when the write fails.
static int put_line(std::string_view text)
{
    std::string line = stream_msg(text);
    line += '\n';
    if (std::fwrite(line.data(), 1, line.size(), stderr) != line.size() || std::fflush(stderr) != 0)
        return -1;
    return 0;
}
