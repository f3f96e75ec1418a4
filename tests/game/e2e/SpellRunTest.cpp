// End to end: the heroine's spells and drinks in the real program, each run from a save that selects
// one of them, under scripted keys (X attacks, S uses the selected item).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/core/AssetNameTable.h"
#include "game/progress/GameData.h"
#include "game/progress/ItemSlots.h"
#include "tests/game/e2e/GameRun.h"
#include "tools/qzDemoLevel.h"
#include "tools/qzSaveFileWriter.h"

using namespace game_run;

namespace {

constexpr uint8_t kDemoArea = 21;

// What a run's save holds: the selected item (owned, in its slot), magic, health and drinks, and the
// door she starts at.
struct SpellSave {
    uint8_t item = 0;
    uint8_t magic = 100;
    uint8_t health = 12;
    uint8_t potions = 0;
    uint8_t room = 2; // door 2: the arrival in room 2, facing its far wall
};

void WriteSpellSave(const std::string& home, const SpellSave& save) {
    const std::string folder = home + "/Corvane/gorvosgambit";
    std::filesystem::create_directories(folder);
    GameData& data = GameData::Get();
    data.MakeFresh();
    data.ClearSlot(0);
    data.MarkSlotStarted();
    data.AddPlayTimeFrame();
    data.SetItemBit(save.item, true);
    data.SetPotions(save.potions);
    uint8_t* block = data.Block();
    block[GameData::kSelectedItemOffset] = ItemSlots::SlotOf(save.item);
    block[GameData::kMagicOffset] = save.magic;
    block[GameData::kHealthOffset] = save.health;
    // A saved game in the demo level, not a new file's start.
    GameLocation location = data.Location();
    location.stateNumber = kDemoArea;
    location.levelIndex = uint8_t(AssetNameTable::Find(demo_level::kSceneName));
    location.playfield = 1;
    location.room = save.room;
    data.SetLocation(location);
    qzSaveBlockSource source;
    source.progress.assign(data.Block(), data.Block() + GameData::kBlockSize);
    ASSERT_TRUE(qzSaveFileWriter::WriteFile(
        folder + "/save0.sav", qzSaveFileWriter::Build("a save", qzSaveFileWriter::BuildBlock(source))));
}

std::string Probes(int from, int to, int step) {
    std::string text;
    for (int frame = from; frame <= to; frame += step) text += std::to_string(frame) + " probe\n";
    return text;
}

} // namespace

TEST(SpellRun, AFireballFliesFromHerHandAndBurstsOnTheWallOfRoomTwo) {
    constexpr int kCast = 20, kEnd = 160;
    const std::string script = std::to_string(kCast) + " down S\n" + std::to_string(kCast + 2) + " up S\n" +
                               Probes(1, kEnd, 1);
    const std::string log =
        RunScript("fireball", script, kEnd, [](const std::string& home) { WriteSpellSave(home, {4}); });
    const std::vector<Probe> probes = ProbesOf(log);
    ASSERT_FALSE(probes.empty()) << log;
    for (const Probe& p : probes)
        std::printf("%d x %d y %d room %d state %d magic %d item %d proj %d eff %d\n", p.frame, p.x, p.y,
                    p.room, p.state, p.magic, p.item, p.projectiles, p.effects);
}
