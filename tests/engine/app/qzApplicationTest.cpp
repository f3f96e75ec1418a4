/*
 * Feeds hand-made SDL events to HandleApplicationEvent and checks what reaches the input manager,
 * the focus flag and the quit state. The key, mouse and focus tests need no SDL start-up because
 * they pass their events in directly. The quit tests use SDL's real queue and the shared
 * QuitState, where a quit request either queues an SDL_QUIT event or releases the quit semaphore,
 * depending on the calling thread. HandleApplicationEvent returns false for the events that ask to
 * quit and true for keys, even dropped ones.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <thread>

#include "engine/app/qzApplication.h"
#include "engine/app/qzPlatform.h"
#include "engine/input/qzInputManager.h"

namespace {

SDL_Event KeyEvent(uint32_t type, SDL_Scancode scancode, uint16_t mod = KMOD_NONE) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = mod;
    return event;
}

SDL_Event WindowEvent(uint8_t which) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = which;
    return event;
}

// Resets the quit bookkeeping around each test and gives it SDL's event queue.
class QuitTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        // Events left by earlier tests would otherwise be taken for a quit that this test queued.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        Reset();
    }
    void TearDown() override {
        Reset();
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
    static void Reset() {
        qzQuitState& quit = QuitState();
        quit.launcherRunning = 0;
        quit.shutdownRunning = 0;
        quit.restart = 0;
        quit.engineThreadId = 0xFFFFFFFFu;
        // Each Wait(0) that succeeds takes one count without blocking, so the loop ends with the
        // semaphore at zero.
        while (quit.quitSemaphore.Wait(0)) {
        }
    }
    static bool QuitEventQueued() {
        SDL_PumpEvents();
        // Peeking leaves the event in the queue, so a test can still poll it afterwards.
        return SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0;
    }
};

TEST(qzApplicationEvents, KeysGoToTheInputManager) {
    qzInputManager input;
    const uint8_t keyA = ScancodeToVirtualKey(SDL_SCANCODE_A);
    ASSERT_NE(keyA, 0);
    EXPECT_TRUE(HandleApplicationEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_A), &input));
    EXPECT_EQ(input.KeyState(keyA), 1);
    EXPECT_TRUE(HandleApplicationEvent(KeyEvent(SDL_KEYUP, SDL_SCANCODE_A), &input));
    EXPECT_EQ(input.ReleasedKeyCount(), 1u);

    // A disabled keyboard takes no key downs; without an input manager keys are dropped.
    const uint8_t keyB = ScancodeToVirtualKey(SDL_SCANCODE_B);
    input.SetKeyboardDisabled(true);
    EXPECT_TRUE(HandleApplicationEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_B), &input));
    EXPECT_EQ(input.KeyState(keyB), 0);
    EXPECT_TRUE(HandleApplicationEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_B), nullptr));
}

// Each key-up fills one place in the released-key list, even when it repeats for a key that is
// already up, so Z alone can fill it.
TEST(qzApplicationEvents, ReleasingMoreThan63KeysBetweenFramesClearsAllKeys) {
    qzInputManager input;
    const uint8_t keyA = ScancodeToVirtualKey(SDL_SCANCODE_A);
    const uint8_t keyZ = ScancodeToVirtualKey(SDL_SCANCODE_Z);
    HandleApplicationEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_A), &input);
    HandleApplicationEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_Z), &input);
    for (uint32_t i = 0; i < qzInputManager::kMaxReleasedKeys; ++i)
        HandleApplicationEvent(KeyEvent(SDL_KEYUP, SDL_SCANCODE_Z), &input);
    EXPECT_EQ(input.ReleasedKeyCount(), qzInputManager::kMaxReleasedKeys);
    // A full list does no harm yet: A, which was never released, still counts as held.
    EXPECT_EQ(input.KeyState(keyA), 1);

    // One release beyond the limit empties the list and clears every key, the held A included.
    HandleApplicationEvent(KeyEvent(SDL_KEYUP, SDL_SCANCODE_Z), &input);
    EXPECT_EQ(input.ReleasedKeyCount(), 0u);
    EXPECT_EQ(input.KeyState(keyA), 0);
    EXPECT_EQ(input.KeyState(keyZ), 0);
}

TEST(qzApplicationEvents, MouseEventsFillThePointer) {
    qzInputManager input;
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = 120;
    event.motion.y = 45;
    HandleApplicationEvent(event, &input);
    for (uint8_t button : {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE}) {
        // SDL_Event is a union, so it is cleared before each new type to keep fields of the
        // previous event out.
        event = SDL_Event{};
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.button = button;
        HandleApplicationEvent(event, &input);
    }
    event = SDL_Event{};
    event.type = SDL_MOUSEBUTTONUP;
    event.button.button = SDL_BUTTON_MIDDLE;
    HandleApplicationEvent(event, &input);
    event = SDL_Event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = -3;
    HandleApplicationEvent(event, &input);
    HandleApplicationEvent(event, &input);

    qzPointerInput& pointer = input.Pointer();
    EXPECT_FLOAT_EQ(pointer.absolutePosition[0], 120.0f);
    EXPECT_FLOAT_EQ(pointer.absolutePosition[1], 45.0f);
    // All three buttons went down but the middle one came up again, so two bits remain.
    EXPECT_EQ(pointer.buttons, qzPointerInput::kButtonLeft | qzPointerInput::kButtonRight);
    // The wheel adds up over events: two of -3 make -6.
    EXPECT_EQ(pointer.accumulatedWheel, -6);
}

TEST(qzApplicationEvents, LosingFocusClearsTheKeys) {
    qzInputManager input;
    const uint8_t keyA = ScancodeToVirtualKey(SDL_SCANCODE_A);
    HandleApplicationEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_A), &input);
    HandleApplicationEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), &input);
    EXPECT_FALSE(WindowHasFocus());
    EXPECT_EQ(input.KeyState(keyA), 0);
    // The focus flag is shared rather than part of the input manager, so getting it back also
    // leaves it set for later tests.
    HandleApplicationEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), &input);
    EXPECT_TRUE(WindowHasFocus());
}

// The loop sleeps between looks only under the drivers without a screen, under the names SDL gives
// them; a driver that can wait for its events keeps SDL's wait (no delay on a player's keys).
TEST(qzApplicationEvents, OnlyTheHeadlessDriversPollTheirQueue) {
    const struct {
        const char* driver;
        // "offscreenx" shows that the whole name must match, not just its start; an empty or null
        // name counts as a driver that can wait.
        uint32_t pollMs;
    } cases[] = {{"offscreen", kHeadlessEventPollMs}, {"dummy", kHeadlessEventPollMs}, {"x11", 0},
                 {"wayland", 0}, {"kmsdrm", 0}, {"offscreenx", 0}, {"", 0}, {nullptr, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(EventPollMilliseconds(c.driver), c.pollMs) << (c.driver ? c.driver : "(none)");
    EXPECT_GT(kHeadlessEventPollMs, 1u);

    // The runs without a display use the offscreen driver (SDL offers "dummy" only when asked by name).
    ASSERT_EQ(SDL_VideoInit("offscreen"), 0) << SDL_GetError();
    EXPECT_EQ(EventPollMilliseconds(SDL_GetCurrentVideoDriver()), kHeadlessEventPollMs);
    SDL_VideoQuit();
}

// On the engine thread RequestQuit only queues SDL_QUIT and leaves the semaphore alone; the
// release comes when that event is handled.
TEST_F(QuitTest, OnTheEngineThreadAQuitGoesThroughTheWindow) {
    QuitState().engineThreadId = sys::CurrentThreadId();
    RequestQuit();
    EXPECT_TRUE(QuitEventQueued());
    EXPECT_EQ(QuitState().quitSemaphore.Count(), 0);

    // The loop then sees the quit and asks again, from the first thread: that releases shutdown.
    QuitState().engineThreadId = 0xFFFFFFFFu;
    // Without this flag the handled quit event would release nothing.
    QuitState().launcherRunning = 1;
    SDL_Event event;
    ASSERT_EQ(SDL_PollEvent(&event), 1);
    EXPECT_FALSE(HandleApplicationEvent(event, nullptr));
    EXPECT_EQ(QuitState().quitSemaphore.Count(), 1);
}

TEST_F(QuitTest, OnOtherThreadsAQuitReleasesTheQuitSemaphoreOnce) {
    // The test's own thread plays the engine thread, so the threads started below count as others.
    QuitState().engineThreadId = sys::CurrentThreadId();
    std::thread other([] { RequestQuit(); });
    // Joining first makes sure the request is finished before its effects are checked.
    other.join();
    EXPECT_FALSE(QuitEventQueued());
    EXPECT_EQ(QuitState().quitSemaphore.Count(), 1);

    // While shutdown runs a second request does nothing.
    QuitState().shutdownRunning = 1;
    std::thread again([] { RequestQuit(); });
    again.join();
    EXPECT_EQ(QuitState().quitSemaphore.Count(), 1);
}

TEST_F(QuitTest, ClosingTheWindowAsksOnlyWhileTheLauncherRunsAndNoShutdown) {
    const struct {
        uint8_t launcherRunning, shutdownRunning;
        int32_t released;
    } cases[] = {{1, 0, 1}, {0, 0, 0}, {1, 1, 0}};
    for (const auto& c : cases) {
        // The semaphore keeps its count between rounds, so each case has to start from zero.
        Reset();
        QuitState().launcherRunning = c.launcherRunning;
        QuitState().shutdownRunning = c.shutdownRunning;
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        EXPECT_FALSE(HandleApplicationEvent(quit, nullptr));
        EXPECT_EQ(QuitState().quitSemaphore.Count(), c.released);
        // Alt+F4 is the same.
        EXPECT_FALSE(HandleApplicationEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_F4, KMOD_LALT), nullptr));
        // The count includes the release by SDL_QUIT above: in the first case it goes from 1 to 2,
        // in the others it stays at 0.
        EXPECT_EQ(QuitState().quitSemaphore.Count(), 2 * c.released);
    }
    // F4 alone is a key like any other.
    Reset();
    QuitState().launcherRunning = 1;
    EXPECT_TRUE(HandleApplicationEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_F4), nullptr));
    EXPECT_EQ(QuitState().quitSemaphore.Count(), 0);
}

// Each request releases the semaphore once whatever its reason, and does so with launcherRunning
// at 0, unlike closing the window. Reason 4 also sets restart, which then stays set.
TEST_F(QuitTest, QuitReasonFourAsksForARestart) {
    OnQuitRequest(3);
    EXPECT_EQ(QuitState().restart, 0);
    EXPECT_EQ(QuitState().quitSemaphore.Count(), 1);
    OnQuitRequest(4);
    EXPECT_EQ(QuitState().restart, 1);
    EXPECT_EQ(QuitState().quitSemaphore.Count(), 2);
    // Once asked, a later plain quit does not take it back.
    OnQuitRequest(3);
    EXPECT_EQ(QuitState().restart, 1);
}

} // namespace
