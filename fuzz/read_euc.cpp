// The text reader on a file in EUC (the work is in support/reader.cpp).
#include "files/edinf_defs.h"
#include "support/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    return fuzz::read_file_in(CODE_EUC, fuzz::text(data, size));
}
