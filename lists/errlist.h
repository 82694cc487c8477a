// Error and difference lists: the entries of a compiler's error listing or a
// comparison listing that concern the current file. Entries keep pointing at the
// same text while lines are inserted and deleted.
#pragma once
#include "lists/names.h"

// The entries: name the entry number, value the text, data2 the line (-1: none), data3 the file number.
extern Name_info Mesg_info;

// Moves the line numbers of file fno's entries for change lines (+1 inserted, -1 deleted) at line.
void upd_mesg_info_inside(Name_info &list, int fno, int line, int change);
