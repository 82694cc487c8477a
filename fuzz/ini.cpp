// The configuration file: the input is a mivo.ini, read section by section as at
// start-up ([KeyDefinition], [Environment], [ErrorDefinition], [MacroDefinition])
// and the key table built from it. Every binding must fit its key buffer, and
// the settings must stay within their ranges.
#include "files/config.h"
#include "files/edinf.h"
#include "files/startup.h"
#include "screen/keydef.h"
#include "support/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::reset_run();
    Keyfil = fuzz::scratch() + "/mivo.ini";
    fuzz::write_file(Keyfil, fuzz::text(data, size));
    read_config();
    for (const Key_func &f : Intbl)
        if (f.keylen > f.key.size())
            fuzz::fail("%s bound to %u bytes", f.name, f.keylen);
    if (Tab_len < 1 || Tab_len > 16 || Tab_len0 < 1 || Tab_len0 > 16)
        fuzz::fail("tab length %d (default %d)", Tab_len, Tab_len0);
    return 0;
}
