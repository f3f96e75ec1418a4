/*
 * Drives qzControllerManager with virtual SDL joysticks and with direct key calls, then reads the
 * result from its public arrays. A VirtualPad sets raw buttons and axes, and nothing reaches the
 * manager's slots until Update polls SDL, so each check follows an Update. Pads take the slots in
 * the order they are attached. The window focus flag and SDL itself are shared by the whole
 * process, so the fixture sets them up and resets them around each test. The keyboard tests at the
 * end need no SDL device and use a manager of their own.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/qzApplication.h"
#include "engine/app/qzPlatform.h"
#include "engine/input/qzControllerManager.h"
#include "engine/input/qzInputMap.h"
#include "sys/os/os.h"
#include "tests/engine/input/InputTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

// Keeps the rumble calls in the order they came, so calls.back() is what the motors were last
// told.
struct RumbleLog {
    std::vector<std::pair<uint16_t, uint16_t>> calls;
};

// SDL passes back the userdata of the description, here the RumbleLog, and takes 0 as success.
int RecordRumble(void* userdata, Uint16 low, Uint16 high) {
    static_cast<RumbleLog*>(userdata)->calls.emplace_back(low, high);
    return 0;
}

// A virtual joystick. As a game controller it has SDL's standard layout: buttons in SDL's
// game-controller order, axes left x, left y, right x, right y, left trigger, right trigger (the
// triggers over the whole axis range, so they rest at -32768).
class VirtualPad {
public:
    explicit VirtualPad(const char* name = "Test Pad", RumbleLog* rumble = nullptr,
                        SDL_JoystickType type = SDL_JOYSTICK_TYPE_GAMECONTROLLER) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = static_cast<Uint16>(type);
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = name;
        desc.userdata = rumble;
        // RecordRumble writes through userdata, so it is installed only when there is a log to
        // write to.
        if (rumble) desc.Rumble = &RecordRumble;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        m_joystick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
        EXPECT_NE(m_joystick, nullptr) << SDL_GetError();
        // An untouched axis reads 0, which is the middle of the range and would count as a trigger
        // pulled halfway.
        if (type == SDL_JOYSTICK_TYPE_GAMECONTROLLER) {
            Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
            Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
        }
    }
    ~VirtualPad() { Detach(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    void Button(int button, bool down) {
        SDL_JoystickSetVirtualButton(m_joystick, button, down ? SDL_PRESSED : SDL_RELEASED);
    }
    void Axis(int axis, int16_t value) { SDL_JoystickSetVirtualAxis(m_joystick, axis, value); }
    SDL_JoystickGUID Guid() const { return SDL_JoystickGetGUID(m_joystick); }

    // Can run twice, once from a test and again from the destructor; the null pointer makes the
    // second call do nothing.
    void Detach() {
        if (!m_joystick) return;
        // Device indexes shift when pads come and go, so the pad is found again by its instance
        // id, which has to be read before the handle is closed.
        const SDL_JoystickID id = SDL_JoystickInstanceID(m_joystick);
        SDL_JoystickClose(m_joystick);
        m_joystick = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }

private:
    SDL_Joystick* m_joystick = nullptr;
};

class qzControllerManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Lets SDL report joystick input while no window of the process has the keyboard focus, as
        // is the case in a test run.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        SetWindowHasFocus(true);
        manager = std::make_unique<qzControllerManager>();
    }
    // Pads and manager both hold SDL handles, so they go before SDL_Quit. The focus flag is set
    // back because some tests clear it.
    void TearDown() override {
        pads.clear();
        manager.reset();
        SetWindowHasFocus(true);
        SDL_Quit();
    }

    // The returned reference stays valid when more pads are attached: the vector holds pointers,
    // and growing it does not move the pads.
    VirtualPad& Attach(const char* name = "Test Pad", RumbleLog* rumble = nullptr) {
        pads.push_back(std::make_unique<VirtualPad>(name, rumble));
        return *pads.back();
    }
    // The slot's buttons that are not 0.
    std::vector<uint32_t> ButtonsDown(uint32_t slot) const {
        // Lists the indexes in ascending order. Comparing the whole list also catches a button
        // that is down but should not be.
        std::vector<uint32_t> down;
        for (uint32_t i = 0; i < qzControllerManager::kButtonCount; ++i)
            if (manager->buttons[slot][i] != 0.0f) down.push_back(i);
        return down;
    }

    LogCapture log;
    std::unique_ptr<qzControllerManager> manager;
    std::vector<std::unique_ptr<VirtualPad>> pads;
};

TEST_F(qzControllerManagerTest, EachPadButtonLandsOnItsIndex) {
    VirtualPad& pad = Attach();
    manager->Update(kStep);
    EXPECT_TRUE(log.Contains("Controller Slot 0 assigned!\n"));
    EXPECT_EQ(manager->connected[0], 1);
    EXPECT_TRUE(ButtonsDown(0).empty());

    const struct {
        SDL_GameControllerButton button;
        uint32_t index;
    } cases[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, 0},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 2},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 3},
        {SDL_CONTROLLER_BUTTON_Y, 4},
        {SDL_CONTROLLER_BUTTON_B, 5},
        {SDL_CONTROLLER_BUTTON_A, 6},
        {SDL_CONTROLLER_BUTTON_X, 7},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 8},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, 10},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 11},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 13},
        {SDL_CONTROLLER_BUTTON_START, 14},
        {SDL_CONTROLLER_BUTTON_BACK, 15},
    };
    for (const auto& c : cases) {
        pad.Button(c.button, true);
        manager->Update(kStep);
        EXPECT_EQ(ButtonsDown(0), std::vector<uint32_t>{c.index}) << "SDL button " << c.button;
        EXPECT_EQ(manager->buttons[0][c.index], 1.0f);
        // The manager sees this release in the next Update, together with the next press, so each
        // list still holds a single index.
        pad.Button(c.button, false);
    }
    // Buttons the table does not name set nothing.
    pad.Button(SDL_CONTROLLER_BUTTON_GUIDE, true);
    manager->Update(kStep);
    // This Update also took in the release of the last button in the table, so an empty list
    // covers both.
    EXPECT_TRUE(ButtonsDown(0).empty());
}

// The value is (length - dead zone) / (32767 - dead zone) along the stick's direction. Raw x 16384
// gives 8535 / 24918 = 0.3425 on the left and 7695 / 24078 = 0.3196 on the right. The diagonal
// 6000, -6000 has length 8485: above 7849, so the left reads 0.0255 * 0.7071 = 0.01806 on each
// axis, but below 8689, so the right reads 0. The y value changes its sign, because up is positive
// in the manager.
TEST_F(qzControllerManagerTest, SticksKeepOutsideTheirDeadZones) {
    VirtualPad& pad = Attach();
    const struct {
        int16_t x, y;         // raw axes; SDL's y points down
        float leftX, leftY;   // read through the left dead zone (7849)
        float rightX, rightY; // read through the right dead zone (8689)
    } cases[] = {
        {0, 0, 0.0f, 0.0f, 0.0f, 0.0f},
        {7000, 0, 0.0f, 0.0f, 0.0f, 0.0f},
        {16384, 0, 0.3425f, 0.0f, 0.31959f, 0.0f},
        {0, 16384, 0.0f, -0.3425f, 0.0f, -0.31959f},
        // Full deflection up reads a little above 1: nothing clamps it.
        {0, -32768, 0.0f, 1.00004f, 0.0f, 1.00004f},
        // Diagonal: the length is what the dead zone applies to.
        {6000, -6000, 0.01806f, 0.01806f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, c.x);
        pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, c.y);
        pad.Axis(SDL_CONTROLLER_AXIS_RIGHTX, c.x);
        pad.Axis(SDL_CONTROLLER_AXIS_RIGHTY, c.y);
        manager->Update(kStep);
        SCOPED_TRACE(testing::Message() << "raw " << c.x << ", " << c.y);
        EXPECT_NEAR(manager->leftStick[0][0], c.leftX, 1e-4f);
        EXPECT_NEAR(manager->leftStick[0][1], c.leftY, 1e-4f);
        EXPECT_NEAR(manager->rightStick[0][0], c.rightX, 1e-4f);
        EXPECT_NEAR(manager->rightStick[0][1], c.rightY, 1e-4f);
        EXPECT_EQ(manager->leftStick[0][2], 0.0f);
        EXPECT_TRUE(ButtonsDown(0).empty());
    }
}

TEST_F(qzControllerManagerTest, TriggersCountAboveTheirThreshold) {
    VirtualPad& pad = Attach();
    SDL_GameControllerUpdate();
    // A second handle on the same pad, to read what SDL reports for the triggers before the
    // manager applies its threshold.
    SDL_GameController* controller = SDL_GameControllerOpen(0);
    ASSERT_NE(controller, nullptr);

    // SDL maps the full axis range to 0 to 32767 for a trigger: (-31768 + 32768) / 2 = 500.
    pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -31768); // the controller reads 500
    pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    manager->Update(kStep);
    // Proves that the trigger has moved, so the 0 below comes from the threshold and not from a
    // trigger at rest.
    ASSERT_NEAR(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT), 500, 1);
    EXPECT_EQ(manager->buttons[0][qzControllerManager::kButton_LeftTrigger], 0.0f);
    EXPECT_FLOAT_EQ(manager->buttons[0][qzControllerManager::kButton_RightTrigger], 1.0f);
    // SDL counts the opens of a controller, so this gives back only the test's handle and leaves
    // the manager's open.
    SDL_GameControllerClose(controller);
}

TEST_F(qzControllerManagerTest, UnpluggedPadIsLostAndItsSlotTakenAgain) {
    VirtualPad& first = Attach();
    Attach("Second Pad");
    manager->Update(kStep);
    EXPECT_TRUE(log.Contains("Controller Slot 0 assigned!\n"));
    EXPECT_TRUE(log.Contains("Controller Slot 1 assigned!\n"));
    ASSERT_NE(manager->controllers[0], nullptr);
    ASSERT_NE(manager->controllers[1], nullptr);
    EXPECT_EQ(manager->connected[1], 1);

    // The pad is unplugged with a button down and the stick pushed over, so the slot has values
    // that the loss must clear.
    first.Button(SDL_CONTROLLER_BUTTON_A, true);
    first.Axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    manager->Update(kStep);
    EXPECT_EQ(manager->buttons[0][qzControllerManager::kButton_A], 1.0f);

    log.Clear();
    first.Detach();
    manager->Update(kStep);
    // Compares the whole log, which is why it was cleared: the second pad must not cause a line.
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"Controller 0 connection lost!\n"});
    EXPECT_EQ(manager->controllers[0], nullptr);
    EXPECT_TRUE(ButtonsDown(0).empty());
    EXPECT_EQ(manager->leftStick[0][0], 0.0f);
    // Slot 0 is the keyboard player too.
    EXPECT_EQ(manager->connected[0], 1);
    EXPECT_NE(manager->controllers[1], nullptr);

    log.Clear();
    Attach("Third Pad");
    manager->Update(kStep);
    // The new pad takes the free slot 0 while the second pad keeps slot 1, so a player does not
    // change slots when another pad comes or goes.
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"Controller Slot 0 assigned!\n"});
    EXPECT_NE(manager->controllers[0], nullptr);
    // Slot 0 must have opened the third pad, not the second pad a second time.
    EXPECT_NE(manager->controllers[0], manager->controllers[1]);
}

TEST_F(qzControllerManagerTest, UnfocusedWindowReadsNoPad) {
    VirtualPad& first = Attach();
    VirtualPad& second = Attach("Second Pad");
    first.Button(SDL_CONTROLLER_BUTTON_A, true);
    second.Button(SDL_CONTROLLER_BUTTON_B, true);
    second.Axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    manager->Update(kStep);
    EXPECT_EQ(ButtonsDown(0), std::vector<uint32_t>{qzControllerManager::kButton_A});
    EXPECT_EQ(ButtonsDown(1), std::vector<uint32_t>{qzControllerManager::kButton_B});

    SetWindowHasFocus(false);
    manager->Update(kStep);
    EXPECT_TRUE(ButtonsDown(0).empty());
    EXPECT_TRUE(ButtonsDown(1).empty());
    EXPECT_EQ(manager->leftStick[1][0], 0.0f);
    // Slot 0 stays connected for the keyboard player. Slot 1 has only its pad, so it loses both
    // its flags in the same Update.
    EXPECT_EQ(manager->connected[0], 1);
    EXPECT_EQ(manager->connected[1], 0);
    EXPECT_EQ(manager->connectedLastFrame[1], 0);

    SetWindowHasFocus(true);
    manager->Update(kStep);
    // The button was held all the time, so its state returns with the focus and needs no new
    // press.
    EXPECT_EQ(ButtonsDown(1), std::vector<uint32_t>{qzControllerManager::kButton_B});
    EXPECT_EQ(manager->connected[1], 1);
}

// Update sends the strengths to the pad before it counts their time down. The frame in which the
// time runs out therefore still sends the old strengths, and the pad gets its zeros one frame
// later.
TEST_F(qzControllerManagerTest, MotorsRumbleThePadUntilTheirTimeRunsOut) {
    RumbleLog rumble;
    Attach("Rumble Pad", &rumble);
    manager->Update(kStep);
    ASSERT_NE(manager->controllers[0], nullptr);
    ASSERT_EQ(manager->hapticAvailable[0], 0);

    // Strengths are clamped; 0.04 s lasts three frames of 1/60 s.
    manager->SetMotors(0, 0.5f, 1.5f, 0.04f);
    EXPECT_EQ(manager->motorBStrength[0], 1.0f);
    // Drops the calls made while the pad was being set up, so that the next ones come from
    // SetMotors.
    rumble.calls.clear();
    manager->Update(kStep);
    ASSERT_FALSE(rumble.calls.empty());
    // Motor A drives the low frequency and motor B the high one. 0.5 * 65535 = 32767.5 is cut to
    // 32767, and the clamped 1.0 gives 65535.
    EXPECT_EQ(rumble.calls.back(), std::make_pair(uint16_t(32767), uint16_t(65535)));
    manager->Update(kStep);
    manager->Update(kStep);
    // The time left goes from 0.04 to 0.0233, then 0.0067, and the third frame takes it below
    // zero, so it is set to 0 along with the strengths.
    EXPECT_EQ(manager->motorAStrength[0], 0.0f);
    EXPECT_EQ(manager->motorBStrength[0], 0.0f);
    EXPECT_EQ(manager->motorATime[0], 0.0f);
    EXPECT_EQ(rumble.calls.back(), std::make_pair(uint16_t(32767), uint16_t(65535)));
    manager->Update(kStep);
    // This is the fourth Update, the first to send the cleared strengths.
    EXPECT_EQ(rumble.calls.back(), std::make_pair(uint16_t(0), uint16_t(0)));

    // Losing the focus stops a running rumble.
    manager->SetMotors(0, 0.25f, 0.0f, 5.0f);
    manager->Update(kStep);
    // 0.25 * 65535 = 16383.75, cut to 16383. The five seconds are far from over, so the stop below
    // is due to the focus alone.
    EXPECT_EQ(rumble.calls.back(), std::make_pair(uint16_t(16383), uint16_t(0)));
    SetWindowHasFocus(false);
    manager->Update(kStep);
    EXPECT_EQ(rumble.calls.back(), std::make_pair(uint16_t(0), uint16_t(0)));
}

// The two pads differ only in their names, and only the second one fills extraAxes. It gets the
// raw joystick axes 3, 4 and 5 unscaled: -200 on axis 4 stays -200, whereas a controller trigger
// would read from 0 up.
TEST_F(qzControllerManagerTest, VirtualJoystickDeviceGivesItsExtraAxes) {
    VirtualPad& plain = Attach();
    VirtualPad& ppjoy = Attach("PPJoy Virtual Joystick 1");
    manager->Update(kStep);
    for (VirtualPad* pad : {&plain, &ppjoy}) {
        pad->Axis(3, 100);
        pad->Axis(4, -200);
        pad->Axis(5, 300);
    }
    manager->Update(kStep);
    ASSERT_NE(manager->controllers[1], nullptr);
    EXPECT_EQ(manager->extraAxes[1][0], 100.0f);
    EXPECT_EQ(manager->extraAxes[1][1], -200.0f);
    EXPECT_EQ(manager->extraAxes[1][2], 300.0f);
    EXPECT_EQ(manager->extraAxes[0][0], 0.0f);
    EXPECT_EQ(manager->extraAxes[0][1], 0.0f);
}

TEST_F(qzControllerManagerTest, MappingFileTurnsAJoystickIntoAController) {
    // A joystick SDL knows no mapping for is no controller.
    auto stick = std::make_unique<VirtualPad>("Mapped Stick", nullptr, SDL_JOYSTICK_TYPE_UNKNOWN);
    // A GUID is 16 bytes, so 32 hex digits and the terminating zero.
    char guid[33] = {};
    SDL_JoystickGetGUIDString(stick->Guid(), guid, sizeof(guid));
    manager->Update(kStep);
    EXPECT_EQ(manager->controllers[0], nullptr);
    // The stick is taken away and attached again after the mappings are loaded, so that the
    // manager meets it as a new device.
    stick.reset();
    manager->Update(kStep);

    // Mapping files carry the GUID without the name's checksum (bytes 2 and 3).
    std::string id = guid;
    // Each byte is two hex digits, so bytes 2 and 3 are the characters 4 to 7.
    id.replace(4, 4, "0000");
    // The empty lines and the mixed line ends are part of the test: the loader has to pass over
    // them without logging a refusal.
    const std::string text =
        "\r\n" + id + ",Mapped Stick,a:b3,b:b1,x:b0,y:b2,start:b6,leftx:a0,lefty:a1,platform:Linux,\r\n\n";
    // QZ_TEST_TMP chooses the folder when it is set and not empty. The process id keeps test runs
    // at the same time out of each other's files.
    const char* base = std::getenv("QZ_TEST_TMP");
    const std::string folder =
        std::string(base && *base ? base : "/tmp") + "/qzControllerManagerTest_" + std::to_string(getpid());
    ASSERT_TRUE(sys::CreateDirectories(folder.c_str()));
    ASSERT_TRUE(
        sys::WriteWholeFile((folder + "/sdlcontrollermappings.txt").c_str(), text.data(), text.size()));
    // LoadControllerMappings gets no path, so the file is offered through the working directory.
    // That belongs to the whole process and is put back right after the call.
    const std::string previous = sys::GetWorkingDirectory();
    ASSERT_TRUE(sys::SetWorkingDirectory(folder.c_str()));
    LoadControllerMappings();
    sys::SetWorkingDirectory(previous.c_str());
    std::filesystem::remove_all(folder);
    EXPECT_FALSE(log.Contains("refused"));

    stick = std::make_unique<VirtualPad>("Mapped Stick", nullptr, SDL_JOYSTICK_TYPE_UNKNOWN);
    // The mapping says a:b3 and x:b0, so the raw buttons 3 and 0 must come out as A and X.
    stick->Button(3, true);
    stick->Button(0, true);
    manager->Update(kStep);
    ASSERT_NE(manager->controllers[0], nullptr);
    EXPECT_EQ(ButtonsDown(0),
              (std::vector<uint32_t>{qzControllerManager::kButton_A, qzControllerManager::kButton_X}));
    stick.reset();
    manager->Update(kStep);
}

TEST_F(qzControllerManagerTest, PadDrivesPlayerZerosInputMap) {
    // Looks up the action that the default controls put on the A button instead of fixing its
    // number here. kMaxActions means none was found, and if several match, the last one counts.
    uint32_t jump = qzInputMap::kMaxActions;
    for (uint32_t action = 0; action < qzInputMap::kMaxActions; ++action)
        if (kDefaultControls[action].padButton == qzControllerManager::kButton_A) jump = action;
    ASSERT_LT(jump, qzInputMap::kMaxActions);

    VirtualPad& pad = Attach();
    qzInputMap map(0, nullptr, manager.get());
    // The manager has to update first in each frame, because the map reads the pad state it leaves
    // behind.
    manager->Update(kStep);
    map.Update(kStep);
    EXPECT_EQ(map.GetActionPressed(jump), 0.0f);

    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    manager->Update(kStep);
    map.Update(kStep);
    // A press is reported only in the frame in which the button goes down; the next frame reads 0
    // although the button is still held.
    EXPECT_EQ(map.GetActionPressed(jump), 1.0f);
    manager->Update(kStep);
    map.Update(kStep);
    EXPECT_EQ(map.GetActionPressed(jump), 0.0f);
    // After two frames down the held time is one step: the frame of the press itself adds nothing.
    EXPECT_FLOAT_EQ(map.GetActionHeldTime(jump), kStep);
}

// ---- keyboard ------------------------------------------------------------------------------------

TEST(qzControllerManagerKeys, KeyHeldForThreeFramesIsDownOnExactlyThoseFrames) {
    qzControllerManager manager;
    std::vector<uint8_t> frames;
    manager.PressKey(65);
    for (int frame = 0; frame < 5; ++frame) {
        // The release comes before the Update of frame 3, so frames 0, 1 and 2 see the key down
        // and frame 3 already sees it up.
        if (frame == 3) manager.ReleaseKey(65);
        manager.Update(kStep);
        frames.push_back(manager.KeyState(65));
    }
    EXPECT_EQ(frames, (std::vector<uint8_t>{1, 1, 1, 0, 0}));
}

TEST(qzControllerManagerKeys, KeyTappedBetweenFramesIsDownForOneFrame) {
    qzControllerManager manager;
    manager.Update(kStep);
    manager.PressKey(32);
    manager.ReleaseKey(32);
    // The release waits in a list, because no Update has seen the key down yet. Applied at once,
    // it would hide the tap from the game.
    EXPECT_EQ(manager.ReleasedKeyCount(), 1u);
    std::vector<uint8_t> frames;
    for (int frame = 0; frame < 3; ++frame) {
        manager.Update(kStep);
        frames.push_back(manager.KeyState(32));
    }
    // The first Update shows the tap, and the second takes the waiting release and lets the key
    // go.
    EXPECT_EQ(frames, (std::vector<uint8_t>{1, 0, 0}));
    EXPECT_EQ(manager.ReleasedKeyCount(), 0u);
}

TEST(qzControllerManagerKeys, TappedKeyPressedAgainStaysDown) {
    qzControllerManager manager;
    manager.PressKey(32);
    manager.ReleaseKey(32);
    manager.Update(kStep);
    EXPECT_EQ(manager.KeyState(32), 1);
    // Pressed again before the frame that would let it go.
    manager.PressKey(32);
    // The new press must cancel the waiting release of the tap. Two Updates are run because a
    // leftover release could take effect one frame late.
    manager.Update(kStep);
    manager.Update(kStep);
    EXPECT_EQ(manager.KeyState(32), 1);

    // Let go and pressed again within one frame: still held.
    manager.ReleaseKey(32);
    // Here the release came after an Update had shown the key down, and the press still has to
    // undo it.
    manager.PressKey(32);
    manager.Update(kStep);
    manager.Update(kStep);
    EXPECT_EQ(manager.KeyState(32), 1);
    // An ordinary release still works after the two cancelled ones.
    manager.ReleaseKey(32);
    manager.Update(kStep);
    EXPECT_EQ(manager.KeyState(32), 0);
}

// Waiting releases are limited. The 64th does not join the list but clears the list and the whole
// keyboard, so key 200 goes up although nobody released it.
TEST(qzControllerManagerKeys, SixtyFourthReleaseClearsEveryKey) {
    qzControllerManager manager;
    manager.PressKey(200);
    manager.Update(kStep);
    // None of these keys was pressed, and each release still takes a place in the list.
    for (uint8_t key = 1; key <= 63; ++key) manager.ReleaseKey(key);
    EXPECT_EQ(manager.ReleasedKeyCount(), 63u);
    EXPECT_EQ(manager.KeyState(200), 1);
    manager.ReleaseKey(64);
    EXPECT_EQ(manager.ReleasedKeyCount(), 0u);
    EXPECT_EQ(manager.KeyState(200), 0);
}

TEST(qzControllerManagerKeys, ClearKeysAndCopy) {
    qzControllerManager manager;
    manager.PressKey(0); // no virtual key
    manager.PressKey(10);
    manager.PressKey(11);
    // Key 0 is ignored in both directions: this release is not counted, and the copy below shows
    // the press left no state.
    manager.ReleaseKey(0);
    EXPECT_EQ(manager.ReleasedKeyCount(), 0u);
    uint8_t keys[qzControllerManager::kKeyCount];
    manager.CopyKeys(keys);
    EXPECT_EQ(keys[0], 0);
    EXPECT_EQ(keys[10], 1);
    EXPECT_EQ(keys[11], 1);

    // Leaves one release waiting and key 11 held, so the clear has to deal with both the list and
    // the key states.
    manager.ReleaseKey(10);
    manager.ClearKeys();
    EXPECT_EQ(manager.ReleasedKeyCount(), 0u);
    manager.CopyKeys(keys);
    EXPECT_EQ(keys[10], 0);
    EXPECT_EQ(keys[11], 0);
    // A key tapped before the clear does not come back.
    manager.Update(kStep);
    EXPECT_EQ(manager.KeyState(10), 0);
    // Without any pad the keyboard player still counts as connected.
    EXPECT_EQ(manager.connected[0], 1);
    // Slot 1 has no keyboard to fall back on, so without a pad it is not connected.
    EXPECT_EQ(manager.connected[1], 0);
}

} // namespace
