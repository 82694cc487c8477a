// Whole-file reading for the tests: the bytes a run left in a file, a log or a
// settings file, compared or shown as they are.
#pragma once
#include <filesystem>
#include <string>

// The bytes of the file; empty when it cannot be read.
std::string read_file(const std::filesystem::path &path);
