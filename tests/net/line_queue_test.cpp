// The lines waiting for one connection: a hold not written yet gives way to
// the next hold straight after it, and to nothing else; the bound counts
// what is queued.
#include "host/net/line_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host::net::LineQueue;

std::vector<std::string> drain(LineQueue& q) {
    std::vector<std::string> lines;
    while (!q.empty()) {
        lines.push_back(q.front().text());
        q.pop();
    }
    return lines;
}

TEST(LineQueue, AHoldGivesWayOnlyToAHoldStraightAfterIt) {
    struct Case {
        std::vector<std::string> pushed;
        std::vector<std::string> written;
    };
    const Case cases[] = {
        {{"# held 10", "# held 28", "# held 46"}, {"# held 46"}},
        {{"# held 10", "120 down kp5", "# held 128"}, {"# held 10", "120 down kp5", "# held 128"}},
        {{"# held 10", "# lead 2 11", "# held 12"}, {"# held 10", "# lead 2 11", "# held 12"}},
        {{"# held 10", "# pong 7", "# held 28"}, {"# held 10", "# pong 7", "# held 28"}},
        {{"# seats 1 2 - -", "# held 10", "# held 28"}, {"# seats 1 2 - -", "# held 28"}},
    };
    for (const Case& c : cases) {
        LineQueue q(1024);
        std::size_t bytes = 0;
        for (const std::string& line : c.pushed) EXPECT_TRUE(q.push(line)) << line;
        for (const std::string& line : c.written) bytes += line.size();
        EXPECT_EQ(q.bytes(), bytes) << c.pushed.back();
        EXPECT_EQ(drain(q), c.written) << c.pushed.back();
        EXPECT_EQ(q.bytes(), 0u);
    }
}

TEST(LineQueue, ALinePastTheBoundIsRefusedAndTheQueueKept) {
    LineQueue q(21);
    EXPECT_TRUE(q.push("120 down kp5"));  // 12 bytes
    EXPECT_FALSE(q.push("# held 140"));   // 22
    EXPECT_TRUE(q.push("# held 14"));     // 21
    EXPECT_FALSE(q.push("# held 150"));   // in its place, 22
    EXPECT_EQ(q.bytes(), 21u);
    EXPECT_EQ(drain(q), (std::vector<std::string>{"120 down kp5", "# held 14"}));
}

}  // namespace
