// Marks: a lower-case letter attached to a line of a file, kept in one name list
// for all files. Marks follow the text as lines are inserted or deleted before
// them; a mark on a deleted line disappears.
#pragma once
#include "lists/names.h"

// The marks of every file: name "%04d-%c" (file number, letter), data2 the line.
extern Name_info Mark_info;
// Frees every mark: the empty list a run starts with.
void marks_reset();

// Sets mark letter of file fno on line (moving it when it exists); 0, -1 for a bad letter or no memory.
int set_mark_id(Name_info &list, int fno, int letter, int line);
// The line of mark letter of file fno into line; 0, or -1 when the mark does not exist.
int get_mark_id(Name_info &list, int fno, int letter, int &line);
// Moves file fno's marks for a line inserted (d = +1) or deleted (d = -1) at line n.
void upd_mark_inside(Name_info &list, int fno, int n, int d);
// Removes file fno's marks on lines first to last.
void del_mark_outside(Name_info &list, int fno, int first, int last);
