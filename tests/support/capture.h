// What code under test writes to the standard error stream, where messages go
// before the screen is open: captured around a call and handed back as text.
#pragma once
#include <gtest/gtest.h>

#include <string>

namespace capture {

// Captures the standard error stream from construction until get().
struct Msg {
    Msg() { testing::internal::CaptureStderr(); }
    std::string get() { return testing::internal::GetCapturedStderr(); }
};

// Runs f with the standard error stream captured; returns what was shown.
template <class F>
std::string shown(F f)
{
    Msg m;
    f();
    return m.get();
}

}  // namespace capture
