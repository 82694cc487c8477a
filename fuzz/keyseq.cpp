// Key decoding: the input is the bytes a terminal sent, decoded key by key as the
// key reader does, for a UTF-8 and a Shift-JIS terminal. A step must either take
// bytes from the front or ask to wait; once no more bytes can come it must take
// some; a key decided while more could come must be the same when none can; the
// values must be keys (a byte, a Shift-JIS pair, a code point, a virtual key).
#include "codes/sjis.h"
#include "host/charset.h"
#include "host/keyseq.h"
#include "support/fuzz.h"

namespace {

void check_key(const KeyDecode &d, std::string_view in)
{
    if (d.used < 1 || static_cast<std::size_t>(d.used) > in.size())
        fuzz::fail("a step took %d of %zu bytes", d.used, in.size());
    switch (d.kind) {
    case KEY_NONE:
        break;
    case KEY_BYTE:
    case KEY_VK:
        if (d.value > 0xFF)
            fuzz::fail("key value %#x is no byte", d.value);
        break;
    case KEY_PAIR:
        if (!is_lead_byte(static_cast<unsigned char>(d.value >> 8)) ||
            !is_trail_byte(static_cast<unsigned char>(d.value & 0xFF)) || d.value > 0xFFFF)
            fuzz::fail("pair %#x is no Shift-JIS character", d.value);
        break;
    case KEY_UCS:
        if (d.value < 0x80 || d.value > 0x10FFFF || (d.value >= 0xD800 && d.value <= 0xDFFF))
            fuzz::fail("code point %#x from %d bytes", d.value, d.used);
        term_key(in.substr(0, static_cast<std::size_t>(d.used)));
        break;
    default:
        fuzz::fail("unknown kind %d", d.kind);
    }
}

void decode_all(std::string_view in, bool utf8)
{
    while (!in.empty()) {
        KeyDecode d = decode_term_key(in, true, utf8);
        if (d.used == 0) {
            if (d.wait != WAIT_SHORT && d.wait != WAIT_LONG)
                fuzz::fail("a step took nothing and asked for wait %d", d.wait);
            d = decode_term_key(in, false, utf8);
        } else {
            KeyDecode last = decode_term_key(in, false, utf8);
            if (last.used != d.used || last.kind != d.kind || last.value != d.value)
                fuzz::fail("a key decided early (%d bytes, kind %d) differs at the end (%d bytes, kind %d)", d.used,
                           d.kind, last.used, last.kind);
        }
        check_key(d, in);
        in.remove_prefix(static_cast<std::size_t>(d.used));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    decode_all(fuzz::text(data, size), true);
    decode_all(fuzz::text(data, size), false);
    return 0;
}
