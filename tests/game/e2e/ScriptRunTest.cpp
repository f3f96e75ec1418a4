// End to end: the town's level script in the real program, from a save standing in the street left of
// the harbour sign. Return in front of the sign starts its script, whose conversation asks a question;
// the answer picks the conversation that follows, and she walks again once it closes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoDialogue.h"
#include "tools/qzDemoTown.h"

using namespace game_run;

namespace {

// A saved game at the start of the town: playfield 0, door 0.
const SavedRun kInTheTown = {{}, 0, 12, 0, 0, uint8_t(demo_town::kArea), demo_town::kSceneName, 0};

bool InSign(const Probe& p) {
    return p.x >= demo_town::kSignArea.left && p.x <= demo_town::kSignArea.right &&
           p.y >= demo_town::kSignArea.top && p.y <= demo_town::kSignArea.bottom;
}

constexpr int kChoiceState = 3, kIdleState = 0;

// The share of a place on the screen (inset by 3 px) whose pixels pass the test.
template <class Test> double Share(const std::string& shot, const demo_dialogue::Edges& place, Test test) {
    ScreenPicture picture;
    EXPECT_TRUE(picture.Read(shot)) << shot;
    if (picture.picture.width == 0) return 0.0;
    int passing = 0, all = 0;
    for (int y = place.top + 3; y <= place.bottom - 3; ++y)
        for (int x = place.left + 3; x <= place.right - 3; ++x, ++all)
            passing += test(picture.Handheld(x, y));
    return double(passing) / all;
}

// The box panel's paper over its place on the screen.
double PaperShare(const std::string& shot) {
    return Share(shot, demo_dialogue::kScreenPanel, [](const uint8_t* p) {
        return p[0] >= 216 && p[1] >= 200 && p[2] >= 168 && p[0] > p[2] + 16;
    });
}

// The text's light blue ink.
bool TextInk(const uint8_t* p) {
    return p[2] >= 200 && p[2] > p[0] + 60 && p[1] >= 150;
}

// The text's ink over the text's place.
double InkShare(const std::string& shot) {
    return Share(shot, demo_dialogue::kScreenText, TextInk);
}

// A colour within 24 of each channel.
auto NearRgb(uint32_t rgb) {
    return [rgb](const uint8_t* p) {
        return std::abs(p[0] - int(rgb >> 16 & 0xFF)) <= 24 && std::abs(p[1] - int(rgb >> 8 & 0xFF)) <= 24 &&
               std::abs(p[2] - int(rgb & 0xFF)) <= 24;
    };
}

// Places on the screen (before the 3 px inset): the GUI frame's top border, slid in to 136 from the
// screen's top; the left portrait's tunic and the right one's coat, slid in from the sides; the choice's
// "No" and "Yes" labels.
constexpr demo_dialogue::Edges kFrameTop = {37, 223, 133, 141};
constexpr demo_dialogue::Edges kLeftTunic = {17, 63, 77, 113}, kRightCoat = {192, 243, 77, 113};
constexpr demo_dialogue::Edges kNoLabel = {83, 103, 144, 166}, kYesLabel = {150, 176, 144, 166};
constexpr uint32_t kBorderInk = 0x30241C, kTunic = 0x2E8C7A, kCoat = 0x203468;

} // namespace

// Return before the sign does nothing; a few steps right and Return there opens the harbour sign's
// conversation, started by a script of its own beside the street's. Its first page is typed into the
// box; Return turns to the question, Return again offers the choice, where Right then Left picks "no"
// and Return answers it. The "no" conversation follows, Return closes it, the sign's script ends and
// Right walks her on.
TEST(ScriptRun, TheHarbourSignAsksAQuestionAndNoBranchesToItsAnswer) {
    constexpr int kEarlyPress = 50, kWalk = 70, kWalkEnd = 90, kOpen = 110, kShot = 280, kTurn = 300,
                  kChoose = 460, kHighlightYes = 520, kHighlightNo = 540, kAnswer = 560, kClose = 760,
                  kWalkOn = 820, kEnd = 880;
    const std::string shots = TempDir("sign-shots");
    const std::string script =
        Press(kEarlyPress, "Return") + Hold(kWalk, kWalkEnd, "Right") + Press(kOpen, "Return") +
        Press(kTurn, "Return") + Press(kChoose, "Return") + Press(kHighlightYes, "Right") +
        Press(kHighlightNo, "Left") + Press(kAnswer, "Return") + Press(kClose, "Return") +
        Hold(kWalkOn, kWalkOn + 30, "Right") + EveryFrame(1, kEnd) + std::to_string(kOpen - 1) + " shot " +
        shots + "/street.bmp\n" + std::to_string(kShot) + " shot " + shots + "/page.bmp\n" +
        std::to_string(kAnswer - 5) + " shot " + shots + "/choice.bmp\n";
    const std::string log = RunFromSave("sign", script, kEnd, kInTheTown);
    const std::vector<Probe> probes = ProbesOf(log);

    // In the town, left of the sign, with the street's script waiting.
    const Probe& start = At(probes, 1);
    EXPECT_EQ(start.playfield, 0);
    EXPECT_EQ(start.dialogue, 0);
    EXPECT_EQ(start.scripts, 1);
    EXPECT_FALSE(InSign(start));
    // Return away from the sign starts nothing.
    for (int frame = kEarlyPress; frame < kWalk; ++frame) {
        EXPECT_EQ(At(probes, frame).dialogue, kIdleState) << frame;
        EXPECT_EQ(At(probes, frame).conversation, 0) << frame;
        EXPECT_EQ(At(probes, frame).scripts, 1) << frame;
    }
    ASSERT_TRUE(InSign(At(probes, kOpen - 1))) << At(probes, kOpen - 1).x;

    // Return at the sign: its script runs beside the street's and opens the question's conversation.
    const int opened = FirstFrame(probes, kOpen, [](const Probe& p) { return p.dialogue != 0; });
    ASSERT_GT(opened, 0) << log;
    EXPECT_LE(opened, kOpen + 4);
    EXPECT_EQ(At(probes, opened).conversation, demo_town::kSignConversation);
    EXPECT_EQ(At(probes, opened).scripts, 2);
    const int x = At(probes, opened).x;

    // Return turns to the question, Return after it offers the choice.
    const int choice = FirstFrame(probes, kTurn, [](const Probe& p) { return p.dialogue == kChoiceState; });
    ASSERT_GT(choice, 0) << log;
    EXPECT_GE(choice, kChoose);
    EXPECT_LT(choice, kHighlightYes);
    // Right and Left pick an answer; they do not move her.
    for (int frame = choice; frame < kAnswer; ++frame) {
        EXPECT_EQ(At(probes, frame).dialogue, kChoiceState) << frame;
        EXPECT_EQ(At(probes, frame).x, x) << frame;
    }

    // "No": the question's script jumps to its answer, whose conversation opens after the box closed.
    const int branch = FirstFrame(
        probes, kAnswer, [](const Probe& p) { return p.conversation == demo_town::kNoConversation; });
    ASSERT_GT(branch, 0) << log;
    EXPECT_LT(branch, kClose);
    for (int frame = kAnswer; frame < kClose; ++frame)
        EXPECT_NE(At(probes, frame).conversation, demo_town::kYesConversation) << frame;
    EXPECT_NE(At(probes, branch).dialogue, kIdleState);
    EXPECT_EQ(At(probes, branch).scripts, 2);

    // Return closes it: the sign's script ends, the street's stays, and she walks again.
    const int closed = FirstFrame(probes, kClose, [](const Probe& p) { return p.dialogue == kIdleState; });
    ASSERT_GT(closed, 0) << log;
    EXPECT_LT(closed, kWalkOn);
    EXPECT_EQ(At(probes, kWalkOn - 1).scripts, 1);
    EXPECT_EQ(At(probes, kWalkOn - 1).x, x);
    EXPECT_GT(At(probes, kEnd).x, x + 16);
    EXPECT_EQ(At(probes, kEnd).dialogue, kIdleState);

    // On screen: the box's panel over the view's bottom rows while the page shows, not before.
    EXPECT_LT(PaperShare(shots + "/street.bmp"), 0.05);
    EXPECT_GT(PaperShare(shots + "/page.bmp"), 0.6);
    // The page's words are typed onto the paper in the text's ink.
    EXPECT_EQ(InkShare(shots + "/street.bmp"), 0.0);
    EXPECT_GT(InkShare(shots + "/page.bmp"), 0.03);
    // The GUI's frame around the words and the speakers' portraits at the sides, only while it talks.
    for (const char* shot : {"/street.bmp", "/page.bmp"}) {
        SCOPED_TRACE(shot);
        const bool talking = std::string(shot) == "/page.bmp";
        EXPECT_EQ(Share(shots + shot, kFrameTop, NearRgb(kBorderInk)) > 0.6, talking);
        EXPECT_EQ(Share(shots + shot, kLeftTunic, NearRgb(kTunic)) > 0.5, talking);
        EXPECT_EQ(Share(shots + shot, kRightCoat, NearRgb(kCoat)) > 0.5, talking);
    }
    // The choice shows its two labels in the text's ink.
    for (const auto& place : {kNoLabel, kYesLabel}) {
        EXPECT_GT(Share(shots + "/choice.bmp", place, TextInk), 0.05);
    }
}
