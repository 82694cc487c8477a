// The scripted console of the screen-editor tests.
#include "scripted.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "files/edinf.h"
#include "host/charset.h"
#include "host/term.h"
#include "screen/console.h"
#include "screen/keydef.h"

namespace scripted {

std::string key(const char *name)
{
    return term_keys(name);
}

void bind(const char *func, const char *keyname)
{
    // A failed assertion leaves only bind(), so the calling test goes on without the binding.
    const Key_name *k = find_keyname(keyname);
    ASSERT_NE(k, nullptr) << keyname;
    for (Key_func &f : Intbl) {
        if (std::strcmp(f.name, func) != 0)
            continue;
        f.keyname = k->name;
        f.state = KEY_BOUND;
        // Zeroing first keeps bytes of a longer old key from staying behind the new one.
        f.key = {};
        std::memcpy(f.key.data(), k->key.data(), k->len);
        f.keylen = k->len;
        // The decoder takes the first entry that matches: move this one first.
        std::rotate(Intbl.begin(), Intbl.begin() + (&f - Intbl.data()), Intbl.begin() + (&f - Intbl.data()) + 1);
        // The rotation has shifted the entries under f, so the loop must stop here: a match at
        // index 3 turns 0,1,2,3 into 3,0,1,2.
        return;
    }
    FAIL() << func;
}

void Console::SetUp()
{
    // Even an empty script installs a device, so dev is set in tests that never call script()
    // themselves.
    script({});
    reset_keytbl();
    set_keytbl_data();
    Num_disp = 1;
    DATA_POS = 8;
    Colm_size = 72;
    Scr_size = 23;
    Tab_len = 8;
    Ins_mode = 0;
    Bell = 1;
    scrol_area();
    cls();
}

void Console::TearDown()
{
    term_set_device(nullptr);
    term_force_utf8(-1);
    // bind() edits and reorders the shared Intbl, which outlives the fixture.
    reset_keytbl();
    set_keytbl_data();
    Ins_mode = 0;
    Tab_len = 8;
}

void Console::script(std::vector<std::string> bursts)
{
    auto d = std::make_unique<ScriptDevice>(std::move(bursts));
    // Taken before the move empties d; dev does not own the device.
    dev = d.get();
    term_set_device(std::move(d));
    ASSERT_EQ(term_begin(), 0);
    term_force_utf8(0);
    console_reset();
}

std::string Console::row(int r, int from, int to)
{
    // Row 0 wraps to a huge index, which at() rejects by throwing.
    const auto &cells = scr_image.chr.at(static_cast<std::size_t>(r - 1));
    std::string out;
    for (int c = from; c <= to; ++c) {
        char ch = static_cast<char>(cells.at(static_cast<std::size_t>(c - 1)));
        out += ch == '\0' ? ' ' : ch;
    }
    return out;
}

int Console::bells() const
{
    const std::string &o = dev->output();
    // Counts in the current device's output, so script() starts again from zero.
    return static_cast<int>(std::count(o.begin(), o.end(), '\a'));
}

}  // namespace scripted
