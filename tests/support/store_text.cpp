// The line store and the paste buffers read back as lists of texts.
#include "support/store_text.h"

#include <gtest/gtest.h>

#include <array>

#include "command/pastebuf.h"
#include "files/edinf.h"
#include "store/journal.h"
#include "store/linestore.h"
#include "store/lines.h"

namespace store_text {

void load(int fno, const Text &t)
{
    cancelLog(&Edinf[static_cast<std::size_t>(fno)]->journal, fno);
    bf_init();
    // A failed ASSERT returns from load only, so the calling test runs on with a partly filled
    // store.
    for (const std::string &s : t)
        ASSERT_GE(bf_setcmd(s), 0);
    Total_lines = static_cast<int>(t.size());
    ASSERT_EQ(log_start(fno), 0);
}

Text lines()
{
    Text out;
    std::array<char, LINE_SIZE> buf;
    // Follows the chain from bf_head: bf_seqget fills buf and returns the next id, and a negative
    // id ends the walk.
    for (std::int32_t id = bf_head; id >= 0;) {
        std::int32_t len = -1;
        id = bf_seqget(0, id, buf, len);
        out.emplace_back(buf.data());
    }
    EXPECT_EQ(Total_lines, static_cast<int>(out.size()));
    return out;
}

Text records(int no)
{
    Text out;
    std::string rec;
    // The third argument is 0 for the first record and 1 for each later one; a nonzero result ends
    // the list.
    for (int rc = get_buff(no, rec, 0, 0); rc == 0; rc = get_buff(no, rec, 1, 0))
        out.push_back(rec);
    return out;
}

}  // namespace store_text
