// The line store and the paste buffers as lists of texts, for tests that check
// what a command left behind.
#pragma once
#include <string>
#include <vector>

namespace store_text {

using Text = std::vector<std::string>;

// Puts the lines into a fresh line store with a fresh journal for file fno
// (Total_lines counts them).
void load(int fno, const Text &t);
// The lines of the line store in order, in stored form (a test failure is recorded
// when Total_lines does not count them).
Text lines();
// The records of paste buffer no in order.
Text records(int no);

}  // namespace store_text
