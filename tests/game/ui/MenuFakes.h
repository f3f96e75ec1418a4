// Recording fakes of what the menu screens call outside the UI kit: the input they read, the sounds,
// music, cursor, saves and quit requests they make. One recorder is live at a time.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/ui/qzUIMessageBox.h"
#include "engine/ui/qzUIRoot.h"
#include "game/progress/GameData.h"
#include "game/progress/SaveGame.h"
#include "game/ui/MenuScreen.h"
#include "game/ui/MenuServices.h"
#include "game/world/GameStateStack.h"
#include "game/world/GameTick.h"

namespace menu_test {

struct MenuRecorder {
    MenuInputFrame input;
    std::vector<int32_t> sounds;
    std::vector<int32_t> music;
    std::vector<int32_t> musicFades;
    std::vector<bool> cursor;
    int32_t progressSaves = 0;
    std::vector<bool> fullSaves;
    std::vector<int32_t> quits;
    int32_t playingMusic = -1;

    static MenuRecorder*& Live() {
        static MenuRecorder* live = nullptr;
        return live;
    }

    MenuRecorder() {
        Live() = this;
        services.readInput = [](MenuInputFrame& out) { out = Live()->input; };
        services.playSound = [](int32_t id) { Live()->sounds.push_back(id); };
        services.playMusic = [](int32_t id) {
            Live()->music.push_back(id);
            Live()->playingMusic = id;
        };
        services.fadeOutMusic = [](int32_t frames) { Live()->musicFades.push_back(frames); };
        services.musicPlaying = [](int32_t id) { return Live()->playingMusic == id; };
        services.showCursor = [](bool shown) { Live()->cursor.push_back(shown); };
        services.saveProgress = [] { ++Live()->progressSaves; };
        services.saveAll = [](bool keep) { Live()->fullSaves.push_back(keep); };
        services.requestQuit = [](int32_t reason) { Live()->quits.push_back(reason); };
        Menu::SetServices(&services);
    }
    ~MenuRecorder() {
        Menu::SetServices(nullptr);
        Live() = nullptr;
    }
    MenuRecorder(const MenuRecorder&) = delete;
    MenuRecorder& operator=(const MenuRecorder&) = delete;

    // The one-frame inputs go back to nothing.
    void EndFrame() {
        for (bool& key : input.keyPressed) key = false;
        for (bool& action : input.actionPressed) action = false;
    }
    int32_t Count(int32_t sound) const {
        int32_t n = 0;
        for (int32_t id : sounds) n += id == sound;
        return n;
    }

    MenuServices services;
};

// The UI kit, a fresh save and game data, an idle state stack and the recorder, for one screen.
class MenuFixture : public ::testing::Test {
protected:
    void SetUp() override {
        qzUI::Init(1920.0f, 1080.0f, 1920.0f, 1080.0f);
        SaveGame::Init();
        GameData::Get().MakeFresh();
        GameData::Get().SetCurrentSlot(0);
        GameStateStack::Get().Reset();
        GameTick::Get().newlyPressed = 0;
    }
    void TearDown() override {
        GameStateStack::Get().Reset();
        SaveGame::Shutdown();
        qzUI::Shutdown();
    }

    // One frame: the screen, then the UI tree; the one-frame inputs are cleared afterwards.
    void Step(MenuScreen& screen) {
        screen.Update();
        qzUIRoot::Get().Update(1.0f / 60.0f);
        rec.EndFrame();
        GameTick::Get().newlyPressed = 0;
    }
    // Frames until the stack takes a request (at most limit).
    int32_t FramesUntilRequest(MenuScreen& screen, int32_t limit = 400) {
        int32_t frames = 0;
        while (!GameStateStack::Get().busy && frames < limit) {
            Step(screen);
            ++frames;
        }
        return frames;
    }
    void Answer(MenuScreen& screen, int32_t result) {
        qzUIMessageBox::result = result;
        qzUIMessageBox::answered = 1;
        Step(screen);
    }

    MenuRecorder rec;
};

} // namespace menu_test
