// Scripted runs of the real program from a save placed in the demo level: what the save holds, the
// keys and probes of a script, and the probes and screenshots read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game/core/AssetNameTable.h"
#include "game/progress/GameData.h"
#include "game/progress/ItemSlots.h"
#include "tests/game/e2e/GameRun.h"
#include "tools/qzDemoLevel.h"
#include "tools/qzPaletteWriter.h"
#include "tools/qzSaveFileWriter.h"

namespace game_run {

// The level's fade in from black is over: shots compared with later ones are taken from here.
constexpr int kAfterFadeIn = 40;

// Door 11: the start in the forms' room.
constexpr uint8_t kFormsRoomStart = 11;

// What a run's save holds: owned item bits, the selected item (in its slot), health and potions, and
// the door she starts at, of playfield 1 in the demo level unless it names another.
struct SavedRun {
    std::vector<uint8_t> items;
    uint8_t selected = 0;
    uint8_t health = 12;
    uint8_t potions = 0;
    uint8_t door = 2; // the arrival in room 2
    uint8_t area = 21;
    const char* scene = demo_level::kSceneName;
    uint8_t playfield = 1;
    // List 3 bits set in the save.
    std::vector<uint8_t> list3Bits = {};
    // Story flags (list 4) set in the save.
    std::vector<uint8_t> list4Bits = {};
    // List 1 and list 5 bits set in the save.
    std::vector<uint8_t> list1Bits = {}, list5Bits = {};
    // Warp destinations unlocked in the save (list 10).
    std::vector<uint8_t> warpBits = {};
    // A place saved in 20.12 (a save point's), where she stands instead of at the door's arrival.
    std::optional<std::pair<int32_t, int32_t>> at = std::nullopt;
    // Gems, heart holders and keys held; a negative or zero value leaves the fresh slot's.
    int gems = -1;
    uint8_t holders = 0, keys = 0;
    // Magic jams in the slot's jam word (their item bit comes from items).
    uint8_t jams = 0;
    // Magic vials held.
    uint8_t vials = 0;
    // Slot A's play time in frames; B and C are new files unless given a play time here.
    uint32_t playFrames = 1;
    uint32_t playFramesB = 0, playFramesC = 0;
    uint8_t magicModeUnlocked = 0;
    // A settings record from an earlier run, with its bindings; none: the first run's settings.
    std::optional<qzSettingsRecordSource> settings = std::nullopt;
    // Magic points held.
    uint8_t magic = 100;
    // The slot's costume word (1 the summer costume).
    uint32_t costume = 0;
};

// A save at a door of a level of one playfield, of its own scene and area.
inline SavedRun InOwnLevel(const char* scene, uint32_t area, uint8_t door) {
    SavedRun save;
    save.door = door, save.area = uint8_t(area), save.scene = scene, save.playfield = 0;
    return save;
}

inline void WriteSavedRun(const std::string& home, const SavedRun& save) {
    const std::string folder = home + "/Corvane/gorvosgambit";
    std::filesystem::create_directories(folder);
    GameData& data = GameData::Get();
    data.MakeFresh();
    data.ClearSlot(0);
    for (uint8_t item : save.items) data.SetItemBit(item, true);
    for (uint8_t bit : save.list3Bits) data.SetList3Bit(bit, true);
    for (uint8_t bit : save.list4Bits) data.SetFlag(4, bit, true);
    for (uint8_t bit : save.list1Bits) data.SetList1Bit(bit, true);
    for (uint8_t bit : save.list5Bits) data.SetList5Bit(bit, true);
    for (uint8_t bit : save.warpBits) data.SetFlag(GameData::kList_Warp, bit, true);
    data.SetPotions(save.potions);
    data.SetVials(save.vials);
    uint8_t* block = data.Block();
    block[GameData::kSelectedItemOffset] = ItemSlots::SlotOf(save.selected);
    block[GameData::kMagicOffset] = save.magic;
    block[GameData::kHealthOffset] = save.health;
    if (save.gems >= 0) data.SetGems(uint32_t(save.gems));
    if (save.holders) {
        // The holders are bits 10-12 of the slot's gem word.
        block[GameData::kGemWordOffset + 1] =
            uint8_t((block[GameData::kGemWordOffset + 1] & ~0x1C) | (save.holders & 7) << 2);
    }
    if (save.keys) block[GameData::kKeysOffset] = save.keys;
    if (save.jams) data.SetMagicJams(save.jams);
    data.SetCostumeWord(save.costume);
    // A saved game in the level, not a new file's start.
    GameLocation location = data.Location();
    location.stateNumber = save.area;
    location.levelIndex = uint8_t(AssetNameTable::Find(save.scene));
    location.playfield = save.playfield;
    location.room = save.door;
    if (save.at) location.valid = 1, location.x = save.at->first, location.y = save.at->second;
    data.SetLocation(location);
    qzSaveBlockSource source;
    source.progress.assign(data.Block(), data.Block() + GameData::kBlockSize);
    qzSaveBlockSource::MarkInUse(source.progress, 0, save.playFrames);
    if (save.playFramesB) qzSaveBlockSource::MarkInUse(source.progress, 1, save.playFramesB);
    if (save.playFramesC) qzSaveBlockSource::MarkInUse(source.progress, 2, save.playFramesC);
    source.magicModeUnlocked = save.magicModeUnlocked;
    if (save.settings) source.SetSettings(*save.settings);
    ASSERT_TRUE(qzSaveFileWriter::WriteFile(
        folder + "/save0.sav", qzSaveFileWriter::Build("a save", qzSaveFileWriter::BuildBlock(source))));
}

// A key held from one frame until another.
inline std::string Hold(int from, int until, const char* key) {
    return std::to_string(from) + " down " + key + "\n" + std::to_string(until) + " up " + key + "\n";
}

// A key pressed for two frames.
inline std::string Press(int frame, const char* key) {
    return Hold(frame, frame + 2, key);
}

inline std::string EveryFrame(int from, int to) {
    std::string text;
    for (int frame = from; frame <= to; ++frame) text += std::to_string(frame) + " probe\n";
    return text;
}

inline std::string RunFromSave(const std::string& name, const std::string& script, int lastFrame,
                               const SavedRun& save, const std::string& programPath = QZ_GAME_PROGRAM) {
    return RunScript(
        name, script, lastFrame, [&](const std::string& home) { WriteSavedRun(home, save); }, programPath);
}

inline const Probe& At(const std::vector<Probe>& probes, int frame) {
    static const Probe kNone;
    const Probe* p = ProbeAt(probes, frame);
    EXPECT_NE(p, nullptr) << "no probe at frame " << frame;
    return p ? *p : kNone;
}

// A named field (" name N") of each level probe line, by frame.
inline std::map<int, int> ProbeFieldOf(const std::string& log, const std::string& name) {
    std::map<int, int> values;
    std::istringstream text(log);
    const std::string key = " " + name + " ";
    for (std::string line; std::getline(text, line);) {
        int frame = 0, value = 0;
        const size_t at = line.find(key);
        if (line.rfind("LevelProbe: frame ", 0) == 0 && at != std::string::npos &&
            std::sscanf(line.c_str(), "LevelProbe: frame %d", &frame) == 1 &&
            std::sscanf(line.c_str() + at + key.size(), "%d", &value) == 1)
            values[frame] = value;
    }
    return values;
}

// The scene (its asset index) each level probe line names, by frame.
inline std::map<int, int> LevelsOf(const std::string& log) {
    return ProbeFieldOf(log, "level");
}

// The first frame at or after from whose probe satisfies the test; 0 when none does.
template <class Test> int FirstFrame(const std::vector<Probe>& probes, int from, Test test) {
    for (const Probe& p : probes)
        if (p.frame >= from && test(p)) return p.frame;
    return 0;
}

// The handheld pixels (level coordinates) that differ between two shots of the same view, the HUD left out.
inline std::vector<std::pair<int, int>> Changed(const std::string& before, const std::string& after,
                                                const Probe& view) {
    ScreenPicture a, b;
    EXPECT_TRUE(a.Read(before)) << before;
    EXPECT_TRUE(b.Read(after)) << after;
    std::vector<std::pair<int, int>> changed;
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x) {
            if (InTopHud(x, y)) continue;
            const uint8_t *p = a.Handheld(x, y), *q = b.Handheld(x, y);
            if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 24)
                changed.emplace_back(x + view.cameraX, y + view.cameraY);
        }
    return changed;
}

// The value of a key in a settings file's text; empty when the key is not there.
inline std::string IniValue(const std::string& text, const std::string& key) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    return {};
}

// Where a run's shot of a frame goes, and the script line that takes it there.
inline std::string ShotFile(const std::string& folder, int frame) {
    return folder + "/" + std::to_string(frame) + ".bmp";
}
inline std::string TakeShot(const std::string& folder, int frame) {
    return std::to_string(frame) + " shot " + ShotFile(folder, frame) + "\n";
}

// A colour of a palette row as the game draws its 15-bit entry.
struct Rgb {
    int r, g, b;
};
inline Rgb DrawnEntry(uint16_t c) {
    auto expand = [](int five) { return (five << 3) | (five >> 2); };
    return {expand(c & 31), expand((c >> 5) & 31), expand((c >> 10) & 31)};
}
inline Rgb Drawn(uint8_t r, uint8_t g, uint8_t b) {
    return DrawnEntry(qzPaletteWriter::Color15(r, g, b));
}

// Handheld pixels of a shot within level pixels [left, right] x [top, bottom] that show a colour.
inline int CountColour(const std::string& shot, const Probe& view, int left, int right, int top, int bottom,
                       Rgb colour) {
    ScreenPicture picture;
    EXPECT_TRUE(picture.Read(shot)) << shot;
    if (picture.picture.width == 0) return 0;
    int count = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const uint8_t* p = picture.Handheld(x - view.cameraX, y - view.cameraY);
            if (std::abs(p[0] - colour.r) <= 12 && std::abs(p[1] - colour.g) <= 12 &&
                std::abs(p[2] - colour.b) <= 12)
                ++count;
        }
    return count;
}

} // namespace game_run
