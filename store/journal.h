// The edit journal: per file, the list of changes made since the file was last
// read fresh or written, replayed on the fresh text when the file is read again,
// so that unsaved changes survive switching to another file.
//
// A record names its line by line-store id. Replay works because reading a file
// into an empty store and repeating the same changes hands out the same ids. A
// whole-file write breaks that: the journal is emptied, but the store keeps the
// ids of the session, which a fresh read of the written file would not give, so
// later records would name the wrong lines. Hence the writer calls log_rebase
// after such a write: the store is rebuilt from its own lines in order, which is
// exactly what a fresh read of the written text does (ids depend only on the
// lines' chunk counts in order), and the ids the page state holds are mapped to the
// new ones, so the screen and cursor stay where they were. The rebuild works from
// memory and cannot fail half way, unlike a re-read from disk.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/journal_defs.h"

// Record types.
constexpr int LOG_UPDATE = 1;  // replace line id by the text
constexpr int LOG_INSERT = 2;  // insert the text after line id (-101: at the top)
constexpr int LOG_DELETE = 3;  // delete line id

// 1 while a journal is replayed: no records are written, store overflow is not shown.
extern int Log_resave;
// Puts back the journal state a run starts with (not replaying).
void journal_reset();

// Adds a record of the change to file n's journal; 0 (also while replaying), -1 after "cannot write LOG data ".
int putlog(int type, std::int32_t id, std::string_view text, int n);
// After file n was read fresh: replays its journal, or names it on the first read; 0 or -1 after a message.
int log_start(int n);
// Replays the records of the journal called name on the store; 0, or -1 after a message.
int resavelog(const char *name, const Journal &list);
// Appends one record, its whole text "type id text\n", to the journal; 0, or -1 when it is too long.
int log_add(Journal &list, std::string_view value);
// The records of the journal, oldest first (views into its blocks, valid until it changes).
std::vector<std::string_view> log_records(const Journal &list);
// Frees every block of the journal, leaving it empty.
void log_clear(Journal &list);
// Drops every record of file n's journal and every mark of the file; nothing when key is null. 0.
int cancelLog(const void *key, int n);
// After a whole-file write of the current file: rebuilds the store with the ids a fresh read gives; 0.
int log_rebase();
// The store's lines in order, as stored (raw bytes), in one string, with their ids.
struct Snapshot {
    std::string bytes;                 // the lines one after another
    std::vector<std::uint32_t> ends;   // where each line ends in bytes
    std::vector<std::int32_t> ids;     // each line's id
    // Line i (from 0).
    std::string_view line(std::size_t i) const;
};
// A copy of the store's lines, for rebuilding the store from them.
Snapshot store_snapshot();
// Gives the page state and the last-change record the new ids of their lines (map: old id -> new id).
void remap_line_ids(const std::vector<std::int32_t> &map);
