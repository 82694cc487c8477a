// Name lists: the one keyed container of the program (marks, error files, error
// entries, tags, journals, directory listings). A chain of records with a name and
// up to three data items, searched by name or wildcard, with holes and in-place sort.
#pragma once
#include "lists/name_defs.h"

#include <cstdint>
#include <string_view>

// While on (the default), the add_name family adds nothing for a name already present.
extern int name_lst_dup_check;
// Order used by name_sort: 0 by name, 1 by value as a number, 2 by value as a string then data2.
extern int name_sort_mode;
// The data of the record last returned by a search or get_name: data2 when above 0, else data3.
extern int32_t g_nameData;
// The value of the record last returned by get_name.
extern char *g_nameValue;
// Set while a directory listing was made with the pattern "*"; cleared by name_sort_fid.
extern int g_selectAllName;
// Puts back the list settings and the last-record state a run starts with.
void names_reset();

// 16-bit hash of a name (ASCII case folded, Shift-JIS pairs by the lenient rule); 0 for null.
uint16_t name_hash(const char *s);
// name_hash of the bytes of s up to its end or its first NUL.
uint16_t name_hash(std::string_view s);
// Makes the list empty (head name and next null) without freeing anything.
void name_init(Name_info *head);
// The first live record whose name equals name byte for byte; null when none.
Name_info *ser_name(Name_info *head, std::string_view name);
// Compiles pattern in place to wildcard form; the first live record whose whole name it matches, or null.
Name_info *ser_name_amb(Name_info *head, char *pattern);
// The value of the record ser_name finds, or null.
char *get_name_value(Name_info *head, std::string_view name);
// Iterates live records (mode 0 first, 1 next): the name, with g_nameData and g_nameValue; null at the end.
const char *get_name(Name_info *head, int mode);
// Adds name (value 0) into the first hole or at the tail; 0, also when already present with the dup check on.
int add_name(Name_info *head, std::string_view name);
// As add_name with a copy of value; 0 or -1.
int add_name2(Name_info *head, std::string_view name, std::string_view value);
// As add_name with data2 = number; 0 or -1.
int add_name2_sdata(Name_info *head, std::string_view name, int32_t number);
// Appends name at the tail, filling an unnamed tail; no hole or duplicate test; 0.
int add_list(Name_info *head, std::string_view name);
// Appends at this operation's position (findTail: walk to the tail first); value copied; -1 when no position.
int add_list2(Name_info *head, std::string_view name, std::string_view value, int32_t data2, int32_t data3,
              int findTail);
// As add_list2 with its own position; the list takes over value (heap memory) only on success.
int add_list3(Name_info *head, std::string_view name, char *value, int32_t data2, int32_t data3, int findTail);
// Makes the record ser_name finds a hole and remembers its data3; -1 when not found.
int del_name(Name_info *head, std::string_view name);
// As del_name, also freeing the record's owned value; -1 when not found.
int del_name2(Name_info *head, std::string_view name);
// The data3 of the record removed by the last successful del_name or del_name2.
int32_t sdata2_of_del_name(Name_info *head);
// Frees every record after the head and the names, leaving the list empty; 0.
int del_allname(Name_info *head);
// As del_allname, also freeing the owned values of every record, the head's included (left null); 0.
int del_allname2(Name_info *head);
// Sorts the live records' contents in place by name_sort_mode; holes stay; 0.
int name_sort(Name_info *head);
// Sorts the live records in file-name order, then clears g_selectAllName; 0.
int name_sort_fid(Name_info *head);
