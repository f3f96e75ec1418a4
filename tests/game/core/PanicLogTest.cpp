/*
 * Checks that Panicf sends one line, made of the prefix "Panicf ", the formatted message and a
 * newline, to both standard output and the log.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/core/PanicLog.h"
#include "tests/support/LogCapture.h"

TEST(PanicLog, PrintsOneFormattedLineOnStandardOutputAndInTheLog) {
    LogCapture log;
    testing::internal::CaptureStdout();
    Panicf("Unknown layer type: \"%s\"\n", "bogus");
    Panicf("attempting to build Zd::CollisionLayer from \"%s\" without a defined typeset", "cave_pf_1.lyr");
    const std::string out = testing::internal::GetCapturedStdout();

    // The message's own newline is kept and another is added after it, so the first call also
    // leaves a blank line.
    EXPECT_EQ(out, "Panicf Unknown layer type: \"bogus\"\n\n"
                   "Panicf attempting to build Zd::CollisionLayer from \"cave_pf_1.lyr\" without a defined "
                   "typeset\n");
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0], "Panicf Unknown layer type: \"bogus\"\n\n");
}

TEST(PanicLog, CutsLongMessagesTo1023Characters) {
    LogCapture log;
    const std::string longText(3000, 'x');
    testing::internal::CaptureStdout();
    Panicf("%s", longText.c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    // The limit applies to the message alone: with the 7-character prefix and the newline the line
    // is 1031 characters long.
    EXPECT_EQ(out, "Panicf " + std::string(1023, 'x') + "\n");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0], out);
}
