// A scripted console for the screen-editor tests: keys come from a script of
// terminal bursts, the screen is read back from the console layer's image.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/termdev.h"

namespace scripted {

// The bytes a terminal sends for a key name of the key table ("F1", "CSR_LEFT").
std::string key(const char *name);
// Binds a key function (as named in mivo.ini) to a key name, before the others.
void bind(const char *func, const char *keyname);

// Opens a scripted terminal (Shift-JIS passthrough) with default key bindings and
// a 23-row text area with line numbers; restores the defaults on tear-down.
class Console : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Replaces the key script (each entry one burst; a lone "\x1b" is Escape).
    void script(std::vector<std::string> bursts);
    // Image characters of a console row (1-based), columns from..to inclusive,
    // NUL cells shown as blanks.
    static std::string row(int r, int from = 1, int to = 80);
    // Number of bells sounded so far.
    int bells() const;

    ScriptDevice *dev = nullptr;
};

}  // namespace scripted
