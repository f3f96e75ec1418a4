// A menu screen that records what the engine does with it, frame by frame, and can be told to ask for
// the ending page during an update.
#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "game/ui/MenuEngine.h"
#include "game/ui/MenuScreen.h"

namespace menu_test {

// One frame of the engine as the screens saw it.
struct Seen {
    int32_t builtType = -1;   // the type built this frame, -1 none
    int32_t deletedType = -1; // the type deleted this frame, -1 none
    int32_t updatedType = -1; // the type updated this frame, -1 none
    int32_t drawnType = -1;   // the type drawn this frame, -1 none
    int32_t input = -1;       // the input flag the drawn screen had, -1 none drawn
};

class RecordingScreen : public MenuScreen {
public:
    // What every recording screen writes into; the test clears it each frame.
    static Seen& Frame() {
        static Seen seen;
        return seen;
    }
    // The screen of the next build raises its completed flag when asked to wait.
    static bool& NextRaisesCompleted() {
        static bool raises = false;
        return raises;
    }
    // A screen asks for the ending page at its update when this matches its update count (once: the
    // setting then goes back to -1).
    static int32_t& RequestAtUpdate() {
        static int32_t at = -1;
        return at;
    }

    explicit RecordingScreen(uint8_t type) : type(type) {
        raisesCompleted = NextRaisesCompleted();
        Frame().builtType = type;
    }
    ~RecordingScreen() override { Frame().deletedType = type; }

    void Update() override {
        Frame().updatedType = type;
        if (++updates == RequestAtUpdate()) {
            RequestAtUpdate() = -1;
            MenuEngine::RequestEndingPage();
        }
        MenuScreen::Update();
    }
    void Draw() override {
        Frame().drawnType = type;
        Frame().input = inputEnabled;
        MenuScreen::Draw();
    }

    template <uint8_t kType> static MenuScreen* Make() { return new (std::nothrow) RecordingScreen(kType); }

    uint8_t type;
    int32_t updates = 0;
};

} // namespace menu_test
