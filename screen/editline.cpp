// The edit line of the screen editor.
#include "screen/editline.h"

#include <algorithm>
#include <cstring>

// Buffers one line between store and editor: get_data fills it on first use, and update_data takes
// it back under Edit_id only if it was modified. While Edit_loaded is set, loading again returns
// the same line, even if the cursor has moved.
std::array<char, DISP_SIZE> Edit_line{};
std::int32_t Edit_id = -1;
int Edit_loaded = 0;
int Edit_modified = 0;
int Type_cnt = 0;
int Edit_touched = 0;

std::int32_t load_edit_line()
{
    if (Edit_loaded)
        return Edit_id;
    Edit_line.fill('\0');
    Edit_id = get_data(Edit_line);
    if (Edit_id < 0) {
        Edit_line.fill('\0');
        return -1;
    }
    Edit_loaded = 1;
    Edit_modified = 0;
    Edit_touched = 0;
    return Edit_id;
}

int put_edit_line()
{
    if (!Edit_loaded || !Edit_modified)
        return 0;
    Edit_modified = 0;
    return update_data(Edit_id, std::string_view(Edit_line.data(), strnlen(Edit_line.data(), Edit_line.size())));
}

int drop_edit_line()
{
    int r = put_edit_line();
    // Cleared after the write, since put_edit_line skips a line that is not loaded.
    Edit_loaded = 0;
    return r;
}

void reset_edit_line()
{
    Edit_loaded = Edit_modified = Type_cnt = Edit_touched = 0;
    Edit_id = -1;
    Edit_line.fill('\0');
}

std::string_view edit_text()
{
    load_edit_line();
    // The view points into Edit_line, so a later load or set changes what it shows.
    return std::string_view(Edit_line.data(), strnlen(Edit_line.data(), Edit_line.size()));
}

void set_edit_text(std::string_view text)
{
    std::size_t n = std::min(text.size(), Edit_line.size() - 1);
    std::copy_n(text.begin(), n, Edit_line.begin());
    // Zeroing the tail ends the text at n, so nothing of a longer old line remains.
    std::fill(Edit_line.begin() + static_cast<std::ptrdiff_t>(n), Edit_line.end(), '\0');
    Edit_modified = 1;
}
