#include <gtest/gtest.h>

#include <string>

#include "engine/core/qzLog.h"
#include "tests/support/LogCapture.h"

// Messages of every length reach the hook whole, the longest ones (many probe lines of a frame at once)
// with their line ends.
TEST(qzLog, MessagesOfAnyLengthReachTheHookWhole) {
    LogCapture capture;
    for (const size_t length :
         {size_t(0), size_t(1), size_t(2046), size_t(2047), size_t(2048), size_t(9000)}) {
        SCOPED_TRACE(length);
        capture.Clear();
        std::string line(length, 'x');
        for (size_t i = 0; i < length; i += 100) line[i] = char('a' + i / 100 % 26);
        qzPrintf("%s\n", line.c_str());
        ASSERT_EQ(capture.Lines().size(), 1u);
        EXPECT_EQ(capture.Lines()[0], line + "\n");
    }
}

// Formatted arguments after a long one are still read in their places.
TEST(qzLog, ALongMessageKeepsItsLaterArguments) {
    LogCapture capture;
    const std::string lines(3000, 'y');
    qzPrintf("%s %d %s\n", lines.c_str(), 42, "end");
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0], lines + " 42 end\n");
}
