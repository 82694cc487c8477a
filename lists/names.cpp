// Name lists: search by name and by wildcard, the adders with holes and append
// positions, deletion, and the in-place sort.
#include "lists/names.h"

#include "codes/sjis.h"
#include "search/wild.h"
#include "store/mem.h"

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

// ---- Globals ---------------------------------------------------------------
int name_lst_dup_check = 1;       // the add_name family skips names already present
int name_sort_mode = 0;           // comparison used by name_sort
int32_t g_nameData = 0;           // data of the record last returned
char *g_nameValue = nullptr;      // value of the record last returned by get_name
int g_selectAllName = 0;          // the directory listing took every file

// A position inside one list: the record and the head of its list, so that a
// position is never used on another list or after its records were freed.
struct ListPos {
    Name_info *head = nullptr;
    Name_info *rec = nullptr;
};

static int32_t del_data3 = 0;     // data3 of the last deleted record
static ListPos iter_pos;          // the position of get_name
static ListPos list2_pos;         // the append position of add_list2
static ListPos list3_pos;         // the append position of add_list3
static bool sorting_fid = false;  // name_sort_fid is running

void names_reset()
{
    name_lst_dup_check = 1;
    name_sort_mode = 0;
    g_nameData = 0;
    g_nameValue = nullptr;
    g_selectAllName = 0;
    del_data3 = 0;
    iter_pos = list2_pos = list3_pos = ListPos{};
    sorting_fid = false;
}

// The contents that name_sort moves between records.
struct Content {
    char *name;
    uint16_t hash;
    char *value;
    int32_t data2;
    int32_t data3;
};

static std::string_view upto_nul(std::string_view s);
static uint16_t hash_of(std::string_view s);
static void set_data(const Name_info *rec);
static Name_info *new_record();
static Name_info *tail_of(Name_info *rec);
static void fill(Name_info *rec, std::string_view name, char *value, int32_t data2, int32_t data3);
static int add_in_hole(Name_info *head, std::string_view name, const std::string_view *value, int32_t data2);
static int append_at(ListPos &pos, Name_info *head, int findTail, std::string_view name, char *value,
                     int32_t data2, int32_t data3);
static int remove_name(Name_info *head, std::string_view name, bool freeValue);
static void free_all(Name_info *head, bool freeValues);
static void forget_positions(Name_info *head);
static int compare(const void *a, const void *b);
static int compare_name(const Content &a, const Content &b);

// ---- Public operations -----------------------------------------------------

uint16_t name_hash(const char *s)
{
    return s == nullptr ? 0 : name_hash(std::string_view(s));
}

uint16_t name_hash(std::string_view s)
{
    return hash_of(upto_nul(s));
}

void name_init(Name_info *head)
{
    if (head == nullptr)
        return;
    head->name = nullptr;
    head->next = nullptr;
    forget_positions(head);
}

Name_info *ser_name(Name_info *head, std::string_view name)
{
    name = upto_nul(name);
    const uint16_t h = name_hash(name);
    for (Name_info *r = head; r != nullptr; r = r->next) {
        if (r->name != nullptr && r->hash == h && std::string_view(r->name) == name) {
            set_data(r);
            return r;
        }
    }
    return nullptr;
}

Name_info *ser_name_amb(Name_info *head, char *pattern)
{
    if (pattern == nullptr)
        return nullptr;
    conv_search_str(pattern);
    for (Name_info *r = head; r != nullptr; r = r->next) {
        const char *end = nullptr;
        if (r->name != nullptr && match(pattern, r->name, &end) != nullptr) {
            set_data(r);
            return r;
        }
    }
    return nullptr;
}

char *get_name_value(Name_info *head, std::string_view name)
{
    const Name_info *r = ser_name(head, name);
    return r != nullptr ? r->value : nullptr;
}

const char *get_name(Name_info *head, int mode)
{
    if (mode == 0)
        iter_pos = {head, head};
    else if (iter_pos.head != head)
        return nullptr; // no iteration of this list is under way
    Name_info *r = iter_pos.rec;
    while (r != nullptr && r->name == nullptr)
        r = r->next;
    if (r == nullptr) {
        iter_pos.rec = nullptr;
        return nullptr;
    }
    set_data(r);
    g_nameValue = r->value;
    iter_pos.rec = r->next;
    return r->name;
}

int add_name(Name_info *head, std::string_view name)
{
    return add_in_hole(head, name, nullptr, 0);
}

int add_name2(Name_info *head, std::string_view name, std::string_view value)
{
    return add_in_hole(head, name, &value, 0);
}

int add_name2_sdata(Name_info *head, std::string_view name, int32_t number)
{
    return add_in_hole(head, name, nullptr, number);
}

int add_list(Name_info *head, std::string_view name)
{
    if (head == nullptr)
        return -1;
    Name_info *tail = tail_of(head);
    if (tail->name != nullptr) {
        tail->next = new_record();
        tail = tail->next;
    }
    fill(tail, name, nullptr, 0, 0);
    return 0;
}

int add_list2(Name_info *head, std::string_view name, std::string_view value, int32_t data2, int32_t data3,
              int findTail)
{
    if (head == nullptr || (!findTail && list2_pos.head != head))
        return -1;
    return append_at(list2_pos, head, findTail, name, setstr(value), data2, data3);
}

int add_list3(Name_info *head, std::string_view name, char *value, int32_t data2, int32_t data3, int findTail)
{
    if (head == nullptr || (!findTail && list3_pos.head != head))
        return -1;
    return append_at(list3_pos, head, findTail, name, value, data2, data3);
}

int del_name(Name_info *head, std::string_view name)
{
    return remove_name(head, name, false);
}

int del_name2(Name_info *head, std::string_view name)
{
    return remove_name(head, name, true);
}

int32_t sdata2_of_del_name(Name_info * /*head*/)
{
    return del_data3;
}

int del_allname(Name_info *head)
{
    free_all(head, false);
    return 0;
}

int del_allname2(Name_info *head)
{
    free_all(head, true);
    return 0;
}

// Copies the live contents out, sorts pointers to the copies with qsort, and
// writes them back in chain order: records and holes keep their places.
int name_sort(Name_info *head)
{
    std::vector<Content> copies;
    for (Name_info *r = head; r != nullptr; r = r->next)
        if (r->name != nullptr)
            copies.push_back({r->name, r->hash, r->value, r->data2, r->data3});
    if (copies.size() < 2)
        return 0;
    std::vector<const Content *> order;
    order.reserve(copies.size());
    for (const Content &c : copies)
        order.push_back(&c);
    std::qsort(order.data(), order.size(), sizeof(const Content *), compare);
    std::size_t k = 0;
    for (Name_info *r = head; r != nullptr; r = r->next) {
        if (r->name == nullptr)
            continue;
        const Content &c = *order[k++];
        r->name = c.name;
        r->hash = c.hash;
        r->value = c.value;
        r->data2 = c.data2;
        r->data3 = c.data3;
    }
    return 0;
}

int name_sort_fid(Name_info *head)
{
    sorting_fid = true;
    const int mode = name_sort_mode;
    name_sort_mode = 0; // file-name order is an order of names
    name_sort(head);
    name_sort_mode = mode;
    sorting_fid = false;
    g_selectAllName = 0;
    return 0;
}

// ---- Helpers ---------------------------------------------------------------

// Names are NUL-terminated when stored, so a name ends at its first NUL.
static std::string_view upto_nul(std::string_view s)
{
    const std::size_t n = s.find('\0');
    return n == std::string_view::npos ? s : s.substr(0, n);
}

// What a single byte adds to a name's hash, times its place: an ASCII lower-case
// letter counts as its upper case, any other byte as a signed char.
static constexpr std::array<int8_t, 256> Hash_value = [] {
    std::array<int8_t, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[static_cast<std::size_t>(c)] = static_cast<int8_t>(c >= 'a' && c <= 'z' ? c - 32 : static_cast<signed char>(c));
    return t;
}();

// name_hash of a text without NUL: byte k (from 1) adds its value times k mod 256,
// a byte of a double-byte pair as it is, any other as Hash_value says; summed
// modulo 2^16.
static uint16_t hash_of(std::string_view s)
{
    unsigned h = 0, k = 1;
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    for (std::size_t i = 0; i < s.size(); ++k) {
        const unsigned c = p[i];
        if (c >= 0x81 && is_dbl_lenient(s, i)) {
            h += c * (k % 256);
            ++k;
            h += p[i + 1] * (k % 256);
            i += 2;
        } else {
            h += static_cast<unsigned>(Hash_value[c] * static_cast<int>(k % 256));
            ++i;
        }
    }
    return static_cast<uint16_t>(h);
}

static void set_data(const Name_info *rec)
{
    g_nameData = rec->data2 > 0 ? rec->data2 : rec->data3;
}

// A zero-filled record from the program's allocator.
static Name_info *new_record()
{
    return static_cast<Name_info *>(getmem(sizeof(Name_info)));
}

static Name_info *tail_of(Name_info *rec)
{
    while (rec->next != nullptr)
        rec = rec->next;
    return rec;
}

// Gives rec a copy of name and the other items; a reused hole starts as a fresh record would.
static void fill(Name_info *rec, std::string_view name, char *value, int32_t data2, int32_t data3)
{
    name = upto_nul(name);
    rec->name = setstr(name);
    rec->hash = hash_of(name);
    rec->value = value;
    rec->data2 = data2;
    rec->data3 = data3;
}

// The add_name family: nothing for a present name (with the dup check on), else
// the first hole or a new record at the tail; value, when given, is copied.
static int add_in_hole(Name_info *head, std::string_view name, const std::string_view *value, int32_t data2)
{
    if (head == nullptr)
        return -1;
    if (name_lst_dup_check && ser_name(head, name) != nullptr)
        return 0;
    Name_info *r = head;
    while (r->name != nullptr && r->next != nullptr)
        r = r->next;
    if (r->name != nullptr) {
        r->next = new_record();
        r = r->next;
    }
    fill(r, name, value != nullptr ? setstr(*value) : nullptr, data2, 0);
    return 0;
}

// add_list2 and add_list3: fill the position's record when it has no name, else
// link a new record at the end of the chain and make it the position.
static int append_at(ListPos &pos, Name_info *head, int findTail, std::string_view name, char *value,
                     int32_t data2, int32_t data3)
{
    if (findTail || pos.rec == nullptr)
        pos = {head, head};
    Name_info *r = tail_of(pos.rec); // the position is the tail unless other adders appended since
    if (r->name != nullptr) {
        r->next = new_record();
        r = r->next;
    }
    fill(r, name, value, data2, data3);
    pos.rec = r;
    return 0;
}

static int remove_name(Name_info *head, std::string_view name, bool freeValue)
{
    Name_info *r = ser_name(head, name);
    if (r == nullptr)
        return -1;
    freeMem(r->name);
    r->name = nullptr;
    r->hash = 0;
    if (freeValue) {
        freeMem(r->value);
        r->value = nullptr;
    }
    del_data3 = r->data3;
    return 0;
}

// Frees the records after the head and every name; with freeValues, every value too (the head's included).
static void free_all(Name_info *head, bool freeValues)
{
    if (head == nullptr)
        return;
    for (Name_info *r = head->next; r != nullptr;) {
        Name_info *next = r->next;
        freeMem(r->name);
        if (freeValues)
            freeMem(r->value);
        freeMem(r);
        r = next;
    }
    if (freeValues) {
        freeMem(head->value);
        head->value = nullptr;
    }
    freeMem(head->name);
    head->name = nullptr;
    head->hash = 0;
    head->next = nullptr;
    forget_positions(head);
}

// The list at head was emptied: its only record is the head, which is its tail.
static void forget_positions(Name_info *head)
{
    if (iter_pos.head == head)
        iter_pos = {};
    if (list2_pos.head == head)
        list2_pos.rec = head;
    if (list3_pos.head == head)
        list3_pos.rec = head;
}

static int compare(const void *a, const void *b)
{
    const Content &x = **static_cast<const Content *const *>(a);
    const Content &y = **static_cast<const Content *const *>(b);
    if (name_sort_mode == 1) {
        const auto vx = reinterpret_cast<std::uintptr_t>(x.value);
        const auto vy = reinterpret_cast<std::uintptr_t>(y.value);
        if (vx != vy)
            return vx < vy ? -1 : 1;
        return StrCmp(x.name, y.name);
    }
    if (name_sort_mode == 2) {
        const int c = StrCmp(x.value ? x.value : "", y.value ? y.value : "");
        if (c != 0)
            return c;
        return x.data2 < y.data2 ? -1 : x.data2 > y.data2 ? 1 : 0;
    }
    return compare_name(x, y);
}

static int compare_name(const Content &a, const Content &b)
{
    if (sorting_fid && !g_selectAllName)
        return StrCmp2(a.name, b.name, '.');
    return StrCmp(a.name, b.name);
}
