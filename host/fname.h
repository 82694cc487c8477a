// File names at the system boundary. Inside mivo a name is Shift-JIS text like
// any other; on disk it is in the locale's codeset. With a UTF-8 terminal a name
// goes to the system converted to UTF-8 (as the terminal shows it), and a name read
// from the system (an argument, a directory entry) comes back as Shift-JIS.
//
// The conversion is lossless per path part: a part read from the system that has
// no Shift-JIS form (bytes that are no UTF-8, or characters outside the tables) is
// kept as its raw bytes and remembered, so that the same bytes go back to the
// system unchanged. A part typed in mivo that has no UTF-8 form goes as it is.
// With a Shift-JIS terminal names pass unchanged both ways.
#pragma once
#include <string>
#include <string_view>

// The name as the system knows it (for open, stat, rename, readdir, exec).
std::string sys_name(std::string_view name);
// A name read from the system as mivo keeps and shows it (raw parts remembered).
std::string sjis_name(std::string_view sys);
// The name with an ASCII tail added to its last part, as mivo keeps names: the tail
// goes after the part's bytes on disk, also when that part is kept raw.
std::string name_with_tail(std::string_view name, std::string_view tail);
// Forgets the raw parts remembered (for tests).
void fname_reset();
