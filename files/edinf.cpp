// The file table and the editing state of the current file.
#include "files/edinf.h"

#include "host/fs.h"
#include "screen/message.h"
#include "store/journal.h"
#include "store/mem.h"

// --- the table ---
std::array<Edinf_rec *, EDINF_SIZE> Edinf{};
int File_cnt = 0;

// --- the file being edited ---
int Edit_no = -1;
int Edit_prev = -1;
const char *Ed_file = "";
int Total_lines = 0;
int Write_inhibit = 0;
int Modify_flag = 0;

// --- layout and settings in force ---
int Tab_len = 8;
int Tab_len0 = 8;
int Num_disp = 1;
int DATA_POS = 8;
int Colm_size = 72;  // 80 columns less the 8 of the line-number field
int Pad_data = 0;
std::string Keyfil;

static void renumber();

// The layout values go back together because set_edinf shifts Colm_size only when Num_disp
// changes; resetting Num_disp alone would leave the text width 7 columns off.
void edinf_reset()
{
    Edit_no = Edit_prev = -1;
    Ed_file = "";
    Total_lines = 0;
    Write_inhibit = Modify_flag = 0;
    Tab_len = Tab_len0 = 8;
    Num_disp = 1;
    DATA_POS = 8;
    Colm_size = 72;
    Pad_data = 0;
    Keyfil.clear();
}

// A dropped record is still returned, since its slot stays filled; callers that need a live file
// must test state themselves.
Edinf_rec *edinf_at(int n)
{
    if (n < 0 || n >= File_cnt || n >= EDINF_SIZE)
        return nullptr;
    return Edinf[static_cast<std::size_t>(n)];
}

// Copies the record into the globals but leaves Edit_no, Edit_prev and Total_lines alone, so those
// are up to the caller.
int set_edinf(int n)
{
    const Edinf_rec *r = edinf_at(n);
    if (r == nullptr)
        return -1;
    // Borrowed, not copied: Ed_file is valid only as long as the record keeps its name.
    Ed_file = r->name;
    Tab_len = r->tab_len;
    // The width is shifted rather than set, because set_tty derives it from the terminal. At 80
    // columns, hiding the numbers takes 72 to 79; running the shift without a real change would
    // add 7 again.
    if (r->num_disp != Num_disp) {
        // The line-number field takes 7 columns of text and moves the text start.
        if (r->num_disp) {
            Colm_size -= 7;
            DATA_POS = 8;
        } else {
            Colm_size += 7;
            DATA_POS = 1;
        }
        Num_disp = r->num_disp;
    }
    Write_inhibit = r->read_only;
    Modify_flag = r->modified;
    Pad_data = r->pad;
    return 0;
}

int isFullPathname(std::string_view name)
{
    return !name.empty() && name.front() == '/' ? 1 : 0;
}

int add_edinf(std::string_view name, int code, int new_file, int read_only)
{
    if (File_cnt >= EDINF_MAX) {
        errmsg("too many files ");
        return -1;
    }
    auto *r = static_cast<Edinf_rec *>(getmem(sizeof(Edinf_rec)));
    r->name = setstr(name);
    r->is_full = isFullPathname(name);
    if (!r->is_full)
        r->full_path = setstr(full_path(name));
    // Must run before File_cnt grows, so that the new record is not counted. With live numbers 0
    // to 2 it gives 3; with no live record, -1 + 1 gives 0.
    r->list_no = next_listno() + 1;
    r->code = code;
    r->tab_len = static_cast<std::int8_t>(Tab_len0);
    r->num_disp = static_cast<std::uint8_t>(Num_disp);
    r->new_file = new_file ? 1 : 0;
    r->read_only = read_only ? 1 : 0;
    r->pad = '\t';
    r->line = 1;
    r->eol = new_file ? EOL_LF : EOL_NONE;
    Edinf.at(static_cast<std::size_t>(File_cnt)) = r;
    // The old count is the new record's slot and file number.
    return File_cnt++;
}

int find_edinf(std::string_view name)
{
    for (int i = 0; i < File_cnt; i++) {
        const Edinf_rec *r = Edinf[static_cast<std::size_t>(i)];
        if (r == nullptr || r->state == ST_DROPPED)
            continue;
        // A record made from a relative name is compared by its absolute path, the only case in
        // which full_path is filled.
        if (same_file(r->is_full ? r->name : r->full_path, name))
            return i;
    }
    return -1;
}

// The slot is never reused, so other file numbers stay valid, but a dropped file still counts
// towards EDINF_MAX.
void drop_edinf(int n)
{
    Edinf_rec *r = edinf_at(n);
    if (r == nullptr || r->state == ST_DROPPED)
        return;
    r->state = ST_DROPPED;
    r->list_no = -1;
    r->modified = 0;
    // Dropping file 1 of four live ones turns list numbers 0, 1, 2, 3 into 0, -1, 1, 2.
    renumber();
}

int next_listno()
{
    for (int i = File_cnt - 1; i >= 0; i--) {
        const Edinf_rec *r = Edinf[static_cast<std::size_t>(i)];
        if (r != nullptr && r->state != ST_DROPPED)
            return r->list_no;
    }
    return -1;
}

int find_listno(int k)
{
    for (int i = 0; i < File_cnt; i++) {
        const Edinf_rec *r = Edinf[static_cast<std::size_t>(i)];
        // No state test here: dropped records hold -1, so a k of 0 or more finds only live ones.
        if (r != nullptr && r->list_no == k)
            return i;
    }
    return -1;
}

std::string_view unquoted(std::string_view name)
{
    // The length test keeps a lone quote, which is both front and back, from being stripped.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    return name;
}

int code_option(std::string_view opt)
{
    std::string_view two = opt.substr(0, 2);
    if (two == "-E")
        return CODE_EUC;
    if (two == "-J")
        return CODE_JIS;
    if (two == "-U")
        return CODE_UNICODE;
    return two == "-N" ? CODE_ASIS : -1;
}

std::string dir_part(std::string_view path)
{
    // Both "name" and "/name" give an empty string, which chk_dirpath accepts without looking at
    // the disk.
    std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

int chk_dirpath(std::string_view path)
{
    std::string dir = dir_part(path);
    if (dir.empty())
        return 1;
    switch (path_kind(dir)) {
    case FS_DIR:
        return 1;
    case FS_NONE:
        return 0;
    default:
        return -1;
    }
}

void free_edinf()
{
    for (int i = 0; i < File_cnt; i++) {
        // A reference to the slot itself, so that the null assigned below lands in the table.
        Edinf_rec *&r = Edinf[static_cast<std::size_t>(i)];
        if (r == nullptr)
            continue;
        freeMem(r->name);
        freeMem(r->full_path);
        // Keyed by the list itself, so that every record's journal is released.
        cancelLog(&r->journal, i);
        freeMem(r);
        r = nullptr;
    }
    File_cnt = 0;
    Edit_no = -1;
    Edit_prev = -1;
    // The name it pointed to may just have been freed.
    Ed_file = "";
}

// Gives the live records, in table order, the list numbers 0, 1, 2, ...
static void renumber()
{
    int k = 0;
    for (int i = 0; i < File_cnt; i++) {
        Edinf_rec *r = Edinf[static_cast<std::size_t>(i)];
        if (r != nullptr && r->state != ST_DROPPED)
            r->list_no = k++;
    }
}
