// The record of the program's keyed name lists, shared by the modules that keep
// a list inside their own records (the file table's journal, marks, tags ...).
// The list operations themselves live with the name-list module.
#pragma once
#include <cstdint>

// One record of a name list; the head record of a list is part of the chain.
struct Name_info {
    char *name;            // the key (owned); null marks a hole
    char *value;           // an owned string, or null, or a number for some lists
    std::int32_t data2;    // first number
    std::int32_t data3;    // second number
    std::uint16_t hash;    // hash of name, kept in step with it
    Name_info *next;       // next record, null at the end
};
