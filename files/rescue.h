// The emergency save. When a run ends without the user's say (a hangup, a
// termination signal, the program-error exit, a terminal that can no longer be
// read), the text of every file with unsaved changes is written, as w would write
// it, to "NAME.mivo-save" beside the file, or in the home directory when that
// directory takes no new file. It never goes over the original nor over an earlier
// saved copy (that one is kept and the new copy numbered: NAME.mivo-save.1 ...).
// A later start on NAME says on the message line that a saved copy exists.
#pragma once
#include <string>
#include <string_view>

// Ending of the name of a saved copy.
inline constexpr std::string_view RESCUE_SUFFIX = ".mivo-save";

// Saves every file with unsaved changes: the current one from the line store, the
// others by replaying their journals on their text read again from disk. Each is
// named on the standard error stream. Returns the number that could not be saved.
int rescue_all();
// The saved copy of the file name that exists (NAME.mivo-save beside it, else in
// the home directory), or "" when there is none.
std::string rescue_found(std::string_view name);
