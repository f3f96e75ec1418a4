// Input maps driven frame by frame: the controller manager's slot arrays and keyboard table are set by
// hand and the map's Update is called directly (the manager's own update would overwrite them).
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/core/qzMessageQueue.h"
#include "engine/input/qzControllerManager.h"
#include "engine/input/qzInputMap.h"
#include "engine/resource/qzResourceManager.h"
#include "tests/engine/input/InputTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tools/qzControlsWriter.h"

namespace {

// Gives each test its own resource and controller managers. A test that does not call UseControls
// gets the built-in controls, because the resource manager finds no file.
class qzInputMapTest : public ::testing::Test {
protected:
    // The hook is static and outlives a test, so it is cleared both before and after.
    void SetUp() override { qzInputMap::SetClearButtonMaskHook(nullptr); }
    void TearDown() override {
        qzInputMap::SetClearButtonMaskHook(nullptr);
        // Runs after the maps of the test body are gone and before resources is destroyed.
        if (m_held) resources.Release(m_held);
    }

    // Registers the controls file that maps made afterwards acquire.
    void UseControls(const qzControlsWriter& writer) {
        // Call this at most once in a test, since only the last handle is released.
        m_file = writer.Write();
        m_held = resources.Acquire(qzInputMap::kControlsName, m_file.data(), uint32_t(m_file.size()));
    }

    qzResourceManager resources; // no reader: anything not registered is missing at once
    qzControllerManager controllers;

private:
    std::vector<uint8_t> m_file;
    qzResourceHandle* m_held = nullptr;
};

int g_maskClears = 0;
// The hook is a plain function pointer that takes no context, so the count has to live outside the
// test.
void CountMaskClear() {
    ++g_maskClears;
}

TEST_F(qzInputMapTest, ParsesTheControlsFile) {
    // Four actions with a button and a key each, then two words. Buttons 18 and 40 both read back
    // as unmapped.
    UseControls(qzControlsWriter({6, 5, 18, 40}, {13, 27, 65, 66}, 7, 9));
    qzInputMap map(0, &resources, &controllers);
    map.Update(kStep);
    ASSERT_TRUE(map.IsParsed());
    EXPECT_EQ(map.ActionCount(), 4u);
    EXPECT_EQ(map.PadButton(0), 6u);
    EXPECT_EQ(map.PadButton(2), qzInputMap::kUnmappedButton);
    // A button index past the table reads as unmapped.
    EXPECT_EQ(map.PadButton(3), qzInputMap::kUnmappedButton);
    EXPECT_EQ(map.PadButton(4), qzInputMap::kUnmappedButton);
    EXPECT_EQ(map.Key(1), 27);
    EXPECT_EQ(map.Key(3), 66);
    EXPECT_EQ(map.Key(4), 0);
    EXPECT_EQ(map.WordA(), 7u);
    EXPECT_EQ(map.WordB(), 9u);
}

TEST_F(qzInputMapTest, MissingOrBrokenControlsGiveTheBuiltInControlsAndCountAsParsed) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool present;
    };
    // The broken files differ in what gives them away: cut is valid but for its last byte, tooMany
    // has one action more than kMaxActions, and the zeroed one has the length of a good file, so
    // that only its contents can get it refused.
    std::vector<uint8_t> cut = qzControlsWriter({1, 2, 3}, {4, 5, 6}).Write();
    cut.pop_back();
    std::vector<uint8_t> tooMany =
        qzControlsWriter(std::vector<uint32_t>(19, 0), std::vector<uint8_t>(19, 0)).Write();
    const Case cases[] = {
        {"no file", {}, false},
        {"two bytes", {1, 0}, true},
        {"one byte short", cut, true},
        {"19 actions", tooMany, true},
        {"no actions", qzControlsWriter({}, {}).Write(), true},
        {"zeroed", std::vector<uint8_t>(qzControlsWriter::Defaults().Write().size(), 0), true},
    };
    for (const Case& c : cases) {
        // Log and resource manager are made anew for each case, so neither a message nor a file
        // from an earlier case can satisfy a later one.
        LogCapture log;
        qzResourceManager files;
        std::vector<uint8_t> bytes = c.bytes;
        qzResourceHandle* held =
            c.present ? files.Acquire(qzInputMap::kControlsName, bytes.data(), uint32_t(bytes.size()))
                      : nullptr;
        qzInputMap map(0, &files, &controllers);
        // True means that the controls are settled, not that the file was good.
        EXPECT_TRUE(map.ParseControls()) << c.what;
        EXPECT_TRUE(map.IsParsed()) << c.what;
        ASSERT_EQ(map.ActionCount(), qzInputMap::kMaxActions) << c.what;
        for (uint32_t action = 0; action < qzInputMap::kMaxActions; ++action) {
            EXPECT_EQ(map.PadButton(action), kDefaultControls[action].padButton) << c.what << " " << action;
            EXPECT_EQ(map.Key(action), kDefaultControls[action].key) << c.what << " " << action;
        }
        EXPECT_TRUE(log.Contains("the built-in controls apply")) << c.what;
        if (held) files.Release(held);
    }
}

TEST_F(qzInputMapTest, TheBuiltInControlsBindEachGameActionToItsOwnKeyAndButton) {
    // The controls menu lets 13 actions be bound; each needs a key and a button of its own, and
    // neither Escape (which only cancels a binding) nor Return can be bound there.
    std::set<uint32_t> buttons;
    std::set<uint8_t> keys;
    for (uint32_t action = 0; action < 13; ++action) {
        const qzControlsBinding& binding = kDefaultControls[action];
        EXPECT_LT(binding.padButton, qzInputMap::kUnmappedButton) << action;
        EXPECT_NE(binding.key, 0) << action;
        EXPECT_NE(binding.key, 27) << action;
        EXPECT_NE(binding.key, 13) << action;
        buttons.insert(binding.padButton);
        keys.insert(binding.key);
    }
    // A set keeps equal values once, so a key or button shared by two actions would leave fewer
    // than 13.
    EXPECT_EQ(buttons.size(), 13u);
    EXPECT_EQ(keys.size(), 13u);

    // The written default file parses to the same bindings.
    UseControls(qzControlsWriter::Defaults());
    qzInputMap map(0, &resources, &controllers);
    ASSERT_TRUE(map.ParseControls());
    ASSERT_EQ(map.ActionCount(), 18u);
    for (uint32_t action = 0; action < 18; ++action) {
        EXPECT_EQ(map.PadButton(action), kDefaultControls[action].padButton);
        EXPECT_EQ(map.Key(action), kDefaultControls[action].key);
    }
}

TEST_F(qzInputMapTest, WaitsUntilTheControlsHaveLoaded) {
    qzMessageQueue reads;
    // With a queue the manager posts a read request and leaves the file pending, instead of
    // calling it missing at once.
    qzResourceManager files(&reads);
    qzInputMap map(0, &files, &controllers);
    controllers.buttons[0][6] = 1.0f;
    map.Update(0.0f);
    EXPECT_FALSE(map.IsParsed());
    EXPECT_EQ(map.ButtonPressed(6), 0.0f); // no update before the controls are there

    // Serve the read as the file reader would: the file is not there.
    qzMessage* request = reads.TryPop();
    ASSERT_NE(request, nullptr);
    ASSERT_EQ(request->kind, kMsgReadWholeFile);
    // Whoever pops the request finishes it: arg0 is the handle, completed here without data and
    // then released, and arg1 is an array of characters that has to be freed along with the
    // message.
    auto* handle = reinterpret_cast<qzResourceHandle*>(request->arg0);
    files.CompleteLoad(handle);
    files.Release(handle);
    delete[] reinterpret_cast<char*>(request->arg1);
    delete request;

    map.Update(0.0f);
    EXPECT_TRUE(map.IsParsed());
    // The waiting update did not record the button as down, so it counts as newly pressed now.
    EXPECT_EQ(map.ButtonPressed(6), 1.0f);
}

TEST_F(qzInputMapTest, AKeyHeldThreeFramesIsPressedOnceAndReleasedTheFrameAfter) {
    qzInputMap map(0, &resources, &controllers);
    const uint8_t z = 90; // jump in the built-in controls
    controllers.PressKey(z);
    struct Frame {
        bool pressed, held, released;
    };
    // A press shows as both down and held in its first frame; afterwards only held remains while
    // the key stays in the table.
    const Frame frames[] = {{true, true, false}, {false, true, false}, {false, true, false}};
    for (const Frame& f : frames) {
        map.Update(kStep);
        EXPECT_EQ(map.IsKeyDown(z), f.pressed);
        EXPECT_EQ(map.IsKeyHeld(z), f.held);
        EXPECT_EQ(map.IsKeyReleased(z), f.released);
    }
    controllers.ClearKeys();
    map.Update(kStep);
    EXPECT_FALSE(map.IsKeyDown(z));
    EXPECT_FALSE(map.IsKeyHeld(z));
    EXPECT_TRUE(map.IsKeyReleased(z));
    map.Update(kStep);
    EXPECT_FALSE(map.IsKeyReleased(z));
}

TEST_F(qzInputMapTest, ShiftControlAndAltAnswerForTheirLeftAndRightKeys) {
    struct Case {
        uint8_t pressed;
        uint8_t generic;
        uint8_t other;
    };
    // Each generic code g from 16 to 18 stands for the pair 160 + 2 * (g - 16) and the one after:
    // 17 answers for 162 and 163.
    const Case cases[] = {{161, 16, 160}, {160, 16, 161}, {163, 17, 162}, {164, 18, 165}};
    for (const Case& c : cases) {
        controllers.ClearKeys();
        qzInputMap map(0, &resources, &controllers);
        controllers.PressKey(c.pressed);
        map.Update(kStep);
        EXPECT_TRUE(map.IsKeyHeld(c.pressed)) << int(c.pressed);
        EXPECT_TRUE(map.IsKeyHeld(c.generic)) << int(c.pressed);
        EXPECT_TRUE(map.IsKeyDown(c.generic)) << int(c.pressed);
        EXPECT_FALSE(map.IsKeyHeld(c.other)) << int(c.pressed);
        map.Update(kStep);
        EXPECT_FALSE(map.IsKeyDown(c.generic)) << int(c.pressed);
        EXPECT_TRUE(map.IsKeyHeld(c.generic)) << int(c.pressed);
    }
    // Only those three: another key is just itself.
    controllers.ClearKeys();
    qzInputMap map(0, &resources, &controllers);
    controllers.PressKey(161);
    map.Update(kStep);
    EXPECT_FALSE(map.IsKeyHeld(19));
    EXPECT_FALSE(map.IsKeyHeld(300));
}

TEST_F(qzInputMapTest, APadButtonHeldHalfASecondReportsItsHeldTimeOnRelease) {
    qzInputMap map(0, &resources, &controllers);
    const uint32_t jump = 7;
    const uint32_t a = kDefaultControls[jump].padButton;
    controllers.buttons[0][a] = 1.0f;
    // The clock starts at 0 on the frame of the press and adds a step on each later one: frame 2
    // gives 1/60 and frame 30 gives 29/60. ButtonLastHeld trails it by one frame.
    for (int frame = 1; frame <= 30; ++frame) {
        map.Update(kStep);
        EXPECT_EQ(map.GetActionPressed(jump), frame == 1 ? 1.0f : 0.0f) << frame;
        EXPECT_NEAR(map.GetActionHeldTime(jump), (frame - 1) / 60.0f, 1e-5f) << frame;
        EXPECT_NEAR(map.ButtonLastHeld(a), frame >= 2 ? (frame - 2) / 60.0f : 0.0f, 1e-5f) << frame;
        EXPECT_EQ(map.ButtonReleased(a), 0.0f) << frame;
    }
    EXPECT_NEAR(map.GetActionHeldTime(jump), 29.0f / 60.0f, 1e-5f);
    controllers.buttons[0][a] = 0.0f;
    map.Update(kStep);
    // ButtonReleased carries the time held rather than a plain 1, and only on the frame of the
    // release.
    EXPECT_NEAR(map.ButtonReleased(a), 29.0f / 60.0f, 1e-5f);
    EXPECT_EQ(map.GetActionHeldTime(jump), 0.0f);
    map.Update(kStep);
    EXPECT_EQ(map.ButtonReleased(a), 0.0f);

    // An analog button reports its value on the frame it goes down.
    controllers.buttons[0][qzControllerManager::kButton_RightTrigger] = 0.25f;
    map.Update(kStep);
    EXPECT_EQ(map.GetActionPressed(9), 0.25f); // magic
}

TEST_F(qzInputMapTest, TheMapFollowsTheDeviceUsedLast) {
    qzInputMap map(0, &resources, &controllers);
    EXPECT_EQ(map.GetMode(), qzInputMap::kMode_Pad);
    const uint8_t x = kDefaultControls[0].key; // attack
    controllers.PressKey(x);
    map.Update(kStep);
    EXPECT_EQ(map.GetMode(), qzInputMap::kMode_Keyboard);
    EXPECT_EQ(map.GetActionPressed(0), 1.0f);
    // In keyboard mode the held time is a flag, not seconds: 1 from the first frame for as long as
    // the key is down.
    EXPECT_EQ(map.GetActionHeldTime(0), 1.0f);
    map.Update(kStep);
    EXPECT_EQ(map.GetActionPressed(0), 0.0f);
    EXPECT_EQ(map.GetActionHeldTime(0), 1.0f);

    // Within the stick's 0.2 nothing changes; beyond it the pad takes over.
    controllers.leftStick[0][0] = 0.15f;
    controllers.leftStick[0][1] = 0.1f;
    map.Update(kStep);
    EXPECT_EQ(map.GetMode(), qzInputMap::kMode_Keyboard);
    controllers.leftStick[0][1] = 0.15f;
    map.Update(kStep);
    EXPECT_EQ(map.GetMode(), qzInputMap::kMode_Pad);
    EXPECT_FLOAT_EQ(map.LeftStick()[1], 0.15f);
    // A key still held does not switch back; a newly pressed one does.
    map.Update(kStep);
    EXPECT_EQ(map.GetMode(), qzInputMap::kMode_Pad);
    EXPECT_EQ(map.GetActionHeldTime(0), 0.0f); // pad mode reads the button
    // The stick is still out past 0.2 here, so a new key press wins over it within the same frame.
    controllers.PressKey(65);
    map.Update(kStep);
    EXPECT_EQ(map.GetMode(), qzInputMap::kMode_Keyboard);

    // A pressed button switches to the pad as well.
    controllers.leftStick[0][0] = controllers.leftStick[0][1] = 0.0f;
    // With the stick centred and both keys already held, only the button can cause the switch.
    controllers.buttons[0][5] = 1.0f;
    map.Update(kStep);
    EXPECT_EQ(map.GetMode(), qzInputMap::kMode_Pad);
    EXPECT_EQ(map.GetActionPressed(1), 1.0f); // cancel is on B
}

TEST_F(qzInputMapTest, CaptureSkipsReturnAndTakesTheNextKeyOnce) {
    g_maskClears = 0;
    qzInputMap::SetClearButtonMaskHook(&CountMaskClear);
    qzInputMap map(0, &resources, &controllers);
    map.ArmCapture();
    EXPECT_EQ(map.CapturedCode(), -1);
    // The skipped keys are Return, the two Windows keys and the menu key. None is released, so the
    // later capture of 75 also shows that skipped keys that stay down do not block it.
    for (uint8_t key : {13, 91, 92, 93}) {
        controllers.PressKey(key);
        map.Update(kStep);
        EXPECT_FALSE(map.Captured()) << int(key);
        EXPECT_FALSE(map.IsKeyDown(key)) << int(key); // nothing acts while capturing
    }
    EXPECT_EQ(map.GetMode(), qzInputMap::kMode_Pad);
    controllers.PressKey(75);
    map.Update(kStep);
    EXPECT_TRUE(map.Captured());
    EXPECT_EQ(map.CapturedCode(), 75);
    EXPECT_TRUE(map.CapturedFromKeyboard());
    EXPECT_EQ(g_maskClears, 1);
    // The first capture stays until it is armed again; a further key and button neither replace
    // the code nor run the hook.
    controllers.PressKey(76);
    controllers.buttons[0][4] = 1.0f;
    map.Update(kStep);
    EXPECT_EQ(map.CapturedCode(), 75);
    EXPECT_EQ(g_maskClears, 1);

    // A button is taken too, and while armed no button time runs.
    controllers.ClearKeys();
    controllers.buttons[0][4] = 0.0f;
    map.Update(kStep);
    map.ArmCapture();
    controllers.buttons[0][11] = 1.0f;
    map.Update(kStep);
    EXPECT_TRUE(map.Captured());
    // Key codes and button indices share this one number, so CapturedFromKeyboard has to be asked
    // which it is: 11 is a button here.
    EXPECT_EQ(map.CapturedCode(), 11);
    EXPECT_FALSE(map.CapturedFromKeyboard());
    EXPECT_EQ(map.ButtonPressed(11), 0.0f);
    map.Update(kStep);
    EXPECT_EQ(map.ButtonHeld(11), 0.0f);
    EXPECT_EQ(g_maskClears, 2);

    // Disarmed, the map works as before: the button that is still down is not pressed again.
    map.SetCaptureMode(false);
    // The map kept track of which buttons were down while armed, and only their times stood still;
    // hence no new press, and a held time that starts from 0 and reaches one step.
    map.Update(kStep);
    EXPECT_EQ(map.ButtonPressed(11), 0.0f);
    EXPECT_NEAR(map.ButtonHeld(11), kStep, 1e-6f);
}

TEST_F(qzInputMapTest, AnUnmappedActionReadsZeroInPadMode) {
    UseControls(qzControlsWriter({18, 6}, {65, 66}));
    qzInputMap map(0, &resources, &controllers);
    // Every button is down, so a held time read through a wrong index would not be 0. The second
    // update is needed because the held time of action 1 is still 0 on the frame of the press.
    for (float& value : controllers.buttons[0]) value = 1.0f;
    map.Update(kStep);
    map.Update(kStep);
    ASSERT_EQ(map.GetMode(), qzInputMap::kMode_Pad);
    EXPECT_EQ(map.GetActionPressed(0), 0.0f);
    EXPECT_EQ(map.GetActionHeldTime(0), 0.0f);
    EXPECT_NEAR(map.GetActionHeldTime(1), kStep, 1e-6f);
    // Past the file's actions nothing is bound.
    EXPECT_EQ(map.GetActionHeldTime(2), 0.0f);
    EXPECT_EQ(map.GetActionHeldTime(100), 0.0f);
}

TEST_F(qzInputMapTest, EachMapReadsItsOwnSlotAndOnlyPlayerOneTakesTheKeyboard) {
    qzInputMap first(0, &resources, &controllers);
    qzInputMap third(2, &resources, &controllers);
    controllers.connected[2] = 1;
    controllers.buttons[2][6] = 1.0f;
    controllers.rightStick[2][0] = -0.5f;
    controllers.PressKey(65);
    first.Update(kStep);
    third.Update(kStep);
    EXPECT_TRUE(third.IsConnected());
    EXPECT_FALSE(first.IsConnected());
    EXPECT_EQ(third.ButtonPressed(6), 1.0f);
    EXPECT_EQ(first.ButtonPressed(6), 0.0f);
    EXPECT_FLOAT_EQ(third.RightStick()[0], -0.5f);
    EXPECT_TRUE(first.IsKeyHeld(65));
    EXPECT_FALSE(third.IsKeyHeld(65));
    // Slot 2 ignores the key, so the key does not pull it out of pad mode either.
    EXPECT_EQ(third.GetMode(), qzInputMap::kMode_Pad);

    // A disabled map stands still: the release is seen once it is enabled again.
    third.Update(kStep);
    // The two updates so far make the held time one step; it freezes there while the map is
    // disabled and is what the late release reports.
    third.SetEnabled(false);
    controllers.buttons[2][6] = 0.0f;
    third.Update(kStep);
    EXPECT_EQ(third.ButtonReleased(6), 0.0f);
    EXPECT_NEAR(third.ButtonHeld(6), kStep, 1e-6f);
    third.SetEnabled(true);
    third.Update(kStep);
    EXPECT_NEAR(third.ButtonReleased(6), kStep, 1e-6f);
    EXPECT_EQ(third.ButtonHeld(6), 0.0f);
}

} // namespace
