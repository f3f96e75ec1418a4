// Recording fakes of what the menu screens call outside the UI kit: the input they read, the sounds,
// music, cursor, saves and quit requests they make. One recorder is live at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "game/ui/MenuServices.h"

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

} // namespace menu_test
