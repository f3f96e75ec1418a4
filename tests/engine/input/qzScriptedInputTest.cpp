#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/input/qzInputManager.h"
#include "engine/input/qzScriptedInput.h"
#include "engine/resource/qzResourceManager.h"
#include "tests/engine/input/InputTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

constexpr uint8_t kRightKey = 39;
constexpr uint32_t kRightAction = 10;

std::vector<std::string> g_calls;

class qzScriptedInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        script.Reset();
        g_calls.clear();
        script.shotHandler = [](uint32_t frame, const char* path) {
            g_calls.push_back("shot " + std::to_string(frame) + " " + path);
        };
        script.probeHandler = [](uint32_t frame) { g_calls.push_back("probe " + std::to_string(frame)); };
    }
    void TearDown() override { script.Reset(); }
    void Parse(const std::string& text) { script.Parse(text.data(), text.size()); }
    // One engine frame in the engine's order: the script's keys, the input step, the states, the
    // script's shots and probes.
    void Frame() {
        script.Step(input);
        input.Update(kStep);
        script.FinishFrame();
    }
    bool RightHeld() { return input.Map(0).GetActionHeldTime(kRightAction) != 0.0f; }

    qzScriptedInput script;
    qzResourceManager resources;
    qzInputManager input{&resources};
};

TEST_F(qzScriptedInputTest, BadLinesAreLoggedAndSkippedTheRestIsSortedByFrame) {
    LogCapture log;
    Parse("# a comment line\r\n"
          "\n"
          "30 up Right   # trailing comment\r\n"
          "10 down Right\n"
          "12 shot /tmp/a b.bmp\n"
          "12 probe\n"
          "x5 down Left\n"     // no frame
          "5 press Left\n"     // no such word
          "5 down NoSuchKey\n" // no such key
          "5 down\n"           // no key
          "5 shot\n"           // no path
          "5 probe now\n"      // probe takes nothing
          "99999999999 down Z\n"
          "7down Z\n"
          "40 down Z"); // last line without a newline
    const std::vector<qzScriptedInput::Event>& events = script.Events();
    ASSERT_EQ(events.size(), 5u);
    const uint32_t frames[] = {10, 12, 12, 30, 40};
    for (size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i].frame, frames[i]) << i;
    EXPECT_EQ(events[0].kind, qzScriptedInput::kKind_Down);
    EXPECT_EQ(events[0].virtualKey, kRightKey);
    EXPECT_EQ(events[1].kind, qzScriptedInput::kKind_Shot);
    EXPECT_EQ(events[1].path, "/tmp/a b.bmp");
    EXPECT_EQ(events[2].kind, qzScriptedInput::kKind_Probe);
    EXPECT_EQ(events[3].kind, qzScriptedInput::kKind_Up);
    EXPECT_EQ(events[4].virtualKey, 'Z');
    int skipped = 0;
    for (const std::string& line : log.Lines())
        skipped += line.find("is not an event; skipped") != std::string::npos;
    EXPECT_EQ(skipped, 8);
    EXPECT_TRUE(log.Contains("line 7 \"x5 down Left\""));
}

// Keys go through the keyboard path into player 0's map from their frame on, frames count from the
// frame after Start, and shots and probes come after the frame's states.
TEST_F(qzScriptedInputTest, EventsRunAtTheirFramesCountedFromTheStartThroughTheControlMapping) {
    Parse("2 down Right\n4 up Right\n3 probe\n3 shot /tmp/x.bmp\n");
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_FALSE(RightHeld()) << "nothing runs before the game's mark";
    EXPECT_TRUE(g_calls.empty());

    script.Start();
    script.Start(); // a second mark changes nothing
    std::vector<bool> held;
    for (int frame = 0; frame < 7; ++frame) {
        Frame();
        held.push_back(RightHeld());
    }
    // Held from frame 2 up to frame 4, whose input step lets it go.
    EXPECT_EQ(held, (std::vector<bool>{false, false, true, true, false, false, false}));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"probe 3", "shot 3 /tmp/x.bmp"}));
    EXPECT_EQ(script.Frame(), 7u);
}

// Lines counted from a mark run from the frame after the game sets it, each count on its own: the
// start's frame 0 is the frame in which Start is called (its keys due then go down on the next frame).
TEST_F(qzScriptedInputTest, MarkedLinesCountFromTheirMarkAndTheStartFromItsOwnFrame) {
    LogCapture log;
    Parse("0 probe\n2 probe\nlevel+0 probe\nlevel+1 down Right\nlevel+3 up Right\nlevel+3 probe\n"
          "level+x probe\nLevel+2 probe\nlevel-2 probe\nlevel+ probe\n+2 probe\n4menu+2 probe\nmenu4+7 probe\n");
    ASSERT_EQ(script.Events().size(), 7u);
    EXPECT_EQ(script.Events()[2].mark, "level");
    EXPECT_EQ(script.Events()[6].mark, "menu4") << "digits after the first letter";
    EXPECT_EQ(script.Events()[6].frame, 7u);
    int skipped = 0;
    for (const std::string& line : log.Lines()) skipped += line.find("is not an event") != std::string::npos;
    EXPECT_EQ(skipped, 6);

    std::vector<bool> held;
    // The frame in which the game starts and sets the mark: probes of frame 0 run at its end.
    script.Step(input);
    input.Update(kStep);
    script.Start();
    script.Mark("nothing"); // no line counts from it
    script.Mark("level");
    EXPECT_FALSE(script.Started("level"));
    script.FinishFrame();
    held.push_back(RightHeld());
    for (int frame = 1; frame < 6; ++frame) {
        Frame();
        held.push_back(RightHeld());
        if (frame == 2) script.Mark("level"); // later marks change nothing
    }
    // level+0 is the frame after the mark (engine frame 1); Right goes down at level+1 (frame 2) and up
    // at level+3 (frame 4).
    EXPECT_EQ(held, (std::vector<bool>{false, false, true, true, false, false}));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"probe 0", "probe 0", "probe 2", "probe 3"}));
    EXPECT_EQ(script.Frame(), 6u);
    EXPECT_EQ(script.Frame("level"), 5u);
    EXPECT_TRUE(script.Started("level"));
}

TEST_F(qzScriptedInputTest, TheHashHandlerRunsEverySixtyFramesOfTheCountFromTheStartOnly) {
    Parse("200 probe\nlevel+0 probe\n");
    script.hashHandler = [](uint32_t frame) { g_calls.push_back("hash " + std::to_string(frame)); };
    script.Step(input);
    input.Update(kStep);
    script.Start();
    script.FinishFrame();
    for (int frame = 1; frame <= 130; ++frame) {
        if (frame == 7) script.Mark("level"); // its count never hashes
        Frame();
    }
    EXPECT_EQ(g_calls, (std::vector<std::string>{"hash 0", "probe 0", "hash 60", "hash 120"}));
}

TEST_F(qzScriptedInputTest, AScriptWithoutEventsNeverStartsAndADisabledKeyboardTakesNoPress) {
    Parse("# nothing\n");
    script.Start();
    EXPECT_FALSE(script.Active());
    Frame();
    EXPECT_FALSE(script.Started());

    Parse("0 down Right\n");
    input.SetKeyboardDisabled(true);
    script.Start();
    Frame();
    EXPECT_TRUE(script.Started());
    EXPECT_FALSE(RightHeld());
}

TEST_F(qzScriptedInputTest, FilesAreReadWholeAndRefusedWhenMissingOrTooLarge) {
    LogCapture log;
    const std::string dir = "/tmp/qzScriptedInputTest_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    const std::string good = dir + "/good.txt", large = dir + "/large.txt";
    std::ofstream(good) << "1 down Left\n2 up Left\n";
    std::ofstream(large) << std::string(qzScriptedInput::kMaxFileBytes + 1, '#');

    EXPECT_TRUE(script.Load(good.c_str()));
    EXPECT_EQ(script.Events().size(), 2u);
    EXPECT_TRUE(log.Contains("qzScriptedInput: 2 events from"));
    EXPECT_FALSE(script.Load(large.c_str()));
    EXPECT_FALSE(script.Load((dir + "/missing.txt").c_str()));
    EXPECT_TRUE(log.Contains("cannot be opened"));
    EXPECT_EQ(script.Events().size(), 2u) << "a refused file leaves the events as they were";

    ::setenv(qzScriptedInput::kEnvironmentName, good.c_str(), 1);
    qzScriptedInput fromEnvironment;
    EXPECT_TRUE(fromEnvironment.LoadFromEnvironment());
    EXPECT_EQ(fromEnvironment.Events().size(), 2u);
    ::unsetenv(qzScriptedInput::kEnvironmentName);
    EXPECT_FALSE(fromEnvironment.LoadFromEnvironment());
    std::filesystem::remove_all(dir);
}

std::vector<std::string> g_windowCalls;

// "window" lines ask for a size within range; anything else on them is a bad line.
TEST_F(qzScriptedInputTest, WindowLinesTakeTwoSizesInRange) {
    LogCapture log;
    Parse("5 window 800 500\n"
          "6 window\t1200 \t 500 \n"
          "7 window 800\n"         // one size
          "7 window 0 500\n"       // below 1
          "7 window 800 16385\n"   // too large
          "7 window 800 500 2\n"   // a third word
          "7 window 800x500 1\n"); // not a number
    const std::vector<qzScriptedInput::Event>& events = script.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, qzScriptedInput::kKind_Window);
    EXPECT_EQ(events[0].width, 800);
    EXPECT_EQ(events[0].height, 500);
    EXPECT_EQ(events[1].width, 1200);
    EXPECT_EQ(events[1].height, 500);
    int skipped = 0;
    for (const std::string& line : log.Lines()) skipped += line.find("is not an event; skipped") != std::string::npos;
    EXPECT_EQ(skipped, 5);
}

// A key going down meets the window first, with whether the script holds an Alt key: a key the window
// takes never reaches the game; window sizes go to the window at their frame.
TEST_F(qzScriptedInputTest, KeysTheWindowTakesDoNotReachTheGameAndSizesGoToTheWindow) {
    g_windowCalls.clear();
    script.windowKeyHandler = [](uint8_t virtualKey, bool altDown) {
        g_windowCalls.push_back("key " + std::to_string(virtualKey) + (altDown ? " alt" : ""));
        return altDown && virtualKey == 13;
    };
    script.windowSizeHandler = [](int32_t width, int32_t height) {
        g_windowCalls.push_back("size " + std::to_string(width) + " " + std::to_string(height));
    };
    Parse("0 down Left Alt\n1 down Return\n2 up Return\n2 up Left Alt\n3 down Return\n4 window 800 500\n");
    script.Start();
    for (int frame = 0; frame <= 4; ++frame) {
        Frame();
        if (frame == 1) {
            EXPECT_EQ(input.KeyState(13), 0) << "Alt+Return stays with the window";
        }
        if (frame == 3) {
            EXPECT_NE(input.KeyState(13), 0) << "Return alone reaches the game";
        }
    }
    const std::vector<std::string> expected = {"key 164", "key 13 alt", "key 13", "size 800 500"};
    EXPECT_EQ(g_windowCalls, expected);
}

} // namespace
