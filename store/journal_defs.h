// The record of a file's edit journal, kept inside the file table's records. The
// journal operations themselves live with the journal module.
#pragma once
#include <cstdint>

// A block of journal records; its bytes follow the block in the same allocation.
struct Log_block {
    Log_block *next;      // next block, null for the last
    std::uint32_t size;   // bytes the block holds
    std::uint32_t used;   // bytes in use, from the start
};

// A file's edit journal: the records "type id text\n" oldest first, each behind
// its two-byte length, packed one after another in blocks. Zero-filled it is empty.
struct Journal {
    Log_block *head;      // first block, null while empty
    Log_block *tail;      // block the next record goes into
    std::int32_t count;   // records held
};
