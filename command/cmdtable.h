// The command table: what each command takes before and after its letter, how
// many words may follow it, whether "!" may follow it, and who runs it.
#pragma once
#include <array>

#include "command/cmd_defs.h"

// The command table, one row per command (wq has its own row).
extern const std::array<Cmd_row, 28> Cmd_table;
// The words recognised before the command table.
extern const std::array<Word_row, 2> Word_table;

// The row of the command character (or KEY_* byte) key; null when there is none.
const Cmd_row *find_cmd_row(char key);
// Checks the command table (unique keys and bits, kinds every test knows); 0, or -1.
int cmd_table_check();
