// The first leg of the whole route, from the title with no save: a new file starts in the cave, whose
// west door leads to the town. Down the house's stair into the cellar: her lash opens the chest and she
// takes its key, shatters the jugs for their gems and breaks the blocks; the key opens the doorway into
// the back room, where Return beside the shopkeeper opens the shop and she buys a potion; the back
// room's stair takes her up to the street short of the square. The square's cutscene runs its talk and
// sends the guard from the save house's gate, the uncle talks, and Return at the crystal saves.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "game/core/AssetNameTable.h"
#include "game/core/Fixed.h"
#include "game/progress/GameData.h"
#include "game/progress/SaveGame.h"
#include "game/ui/SubscreenPanel.h"
#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoLevel.h"
#include "tools/qzDemoMenus.h"
#include "tools/qzDemoPanels.h"
#include "tools/qzDemoTexts.h"
#include "tools/qzDemoTown.h"
#include "tools/qzSaveFileWriter.h"

namespace route_town {

using namespace game_run;

// Frames of the title (from the first menu frame) and of the level (from its first tick).
constexpr int kTitleShot = 30;
constexpr int kHouseUp = 280;                                            // Up at the house's plank door
constexpr int kShopOpen = 1545, kAsk = 1580, kYes = 1610, kLeave = 1650; // Return, Return, Return, Backspace
constexpr int kBeforeShop = 1540, kShopShot = 1570;
constexpr int kUncleTalk = 2410, kAtCrystal = 2760; // Return beside the uncle, at the crystal
// The crystal writes the save 91 frames after the press.
constexpr int kEnd = kAtCrystal + 110;

inline std::string Script(const std::string& shotFolder) {
    std::string level;
    // The cave's west wall, Up; in the town left to the house's door, Up.
    level += Hold(10, 110, "Left");
    for (int f = 90; f < 130; f += 6) level += Press(f, "Up");
    level += Hold(250, 262, "Left") + Press(kHouseUp, "Up");
    // The cellar: she comes down facing left, so a step right first; the chest's lash, onto the key,
    // Return through the item talk; the jugs, the blocks, the doorway and Up with the key.
    level += Hold(446, 448, "Right") + Press(452, "X") + Hold(550, 562, "Right");
    for (int f = 660; f <= 780; f += 40) level += Press(f, "Return");
    level += Hold(820, 828, "Right") + Press(840, "X") + Hold(880, 904, "Right") + Press(920, "X");
    level += Hold(960, 1040, "Right") + Press(1060, "X") + Hold(1120, 1242, "Right") + Press(1270, "Up");
    // The back room: to the shopkeeper, open the shop, ask for the first row and say yes; leave it and
    // take the stair at the room's west end.
    level += Hold(1462, 1528, "Right") + Press(kShopOpen, "Return") + Press(kAsk, "Return") +
             Press(kYes, "Return") + Press(kLeave, "BackSpace") + Hold(1680, 1770, "Left");
    for (int f = 1740; f < 1800; f += 6) level += Press(f, "Up");
    // The street: into the square, Return through the cutscene's talk; on to the uncle and his talk;
    // past the gate to the crystal.
    level += Hold(1912, 1965, "Right");
    for (int f = 2000; f < 2290; f += 40) level += Press(f, "Return");
    level += Hold(2300, 2395, "Right") + Press(kUncleTalk, "Return");
    for (int f = 2460; f < 2620; f += 30) level += Press(f, "Return");
    level += Hold(2665, 2743, "Right") + Press(kAtCrystal, "Return");
    // Probes: every fifth frame, every frame around the shop and the save.
    for (int f = 1; f <= kEnd; ++f)
        if (f % 5 == 0 || f == 1 || (f >= kShopOpen - 5 && f <= kLeave + 5) || f >= kAtCrystal - 5)
            level += std::to_string(f) + " probe\n";
    level += TakeShot(shotFolder, kBeforeShop) + TakeShot(shotFolder, kShopShot);
    return std::to_string(kTitleShot) + " shot " + shotFolder + "/title.bmp\n" + StartFirstSlot() +
           LevelFrames(level);
}

// The level probe line's tail: the scene's asset index, the world's pause kind and the panel's mode.
struct Tail {
    int frame = -1, level = -1, pause = -1, panel = -1;
};

inline std::vector<Tail> TailsOf(const std::string& log) {
    std::vector<Tail> tails;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        Tail t;
        const size_t at = line.find(" pause ");
        if (line.rfind("LevelProbe: frame ", 0) != 0 || at == std::string::npos) continue;
        if (std::sscanf(line.c_str(), "LevelProbe: frame %d", &t.frame) == 1 &&
            std::sscanf(line.c_str() + at, " pause %d panel %*d cursor %*d menu %*d level %d", &t.pause,
                        &t.level) == 2 &&
            std::sscanf(line.c_str() + at, " pause %*d panel %d", &t.panel) == 1)
            tails.push_back(t);
    }
    return tails;
}

// The progress block lines: frame and bytes.
struct Block {
    int frame = -1;
    std::vector<uint8_t> bytes;
};

inline std::vector<Block> BlocksOf(const std::string& log) {
    std::vector<Block> blocks;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        Block b;
        char hex[2 * GameData::kBlockSize + 2] = {};
        if (std::sscanf(line.c_str(), "ProgressProbe: frame %d block %1073s", &b.frame, hex) != 2 ||
            std::strlen(hex) != 2 * GameData::kBlockSize)
            continue;
        for (size_t i = 0; i < GameData::kBlockSize; ++i)
            b.bytes.push_back(uint8_t(std::strtoul(std::string(hex + 2 * i, 2).c_str(), nullptr, 16)));
        blocks.push_back(b);
    }
    return blocks;
}

// The last block line at or before a frame; null when none.
inline const Block* BlockAt(const std::vector<Block>& blocks, int frame) {
    const Block* found = nullptr;
    for (const Block& b : blocks)
        if (b.frame <= frame) found = &b;
    return found;
}

// Bytes that may differ between two blocks of one game: the checksum (0-3), which covers the rest, and
// the play-time words of the three slots, which count every frame played.
inline bool ChangesWithTime(size_t i) {
    return i < 4 ||
           (i >= GameData::kPlayTimeOffset && i < GameData::kPlayTimeOffset + 4 * GameData::kSlotCount);
}

// The indices at which two blocks differ, time aside.
inline std::vector<size_t> BlockDifferences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    std::vector<size_t> at;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (!ChangesWithTime(i) && a[i] != b[i]) at.push_back(i);
    if (a.size() != b.size()) at.push_back(std::min(a.size(), b.size()));
    return at;
}

inline std::string SavePath(const std::string& home) {
    return home + "/Corvane/gorvosgambit/save0.sav";
}

// The progress block of a save file; empty when the file is short.
inline std::vector<uint8_t> SavedBlock(const std::string& path) {
    const std::string bytes = ReadFile(path);
    if (bytes.size() < qzSaveFileWriter::kHeaderSize + qzSaveFileWriter::kBlockSize) return {};
    const auto* block = reinterpret_cast<const uint8_t*>(bytes.data()) + qzSaveFileWriter::kHeaderSize;
    if (!SaveGame::IsSoundBlock(block)) return {};
    return {block + qzSaveFileWriter::kProgressOffset,
            block + qzSaveFileWriter::kProgressOffset + qzSaveFileWriter::kProgressSize};
}

inline GameLocation LocationOf(const std::vector<uint8_t>& block) {
    GameLocation location{};
    std::memcpy(&location, block.data() + GameData::kLocationOffset, sizeof location);
    return location;
}

// Picture pixels, over the whole shot, near an ARGB colour.
inline int CountNear(const Picture& picture, uint32_t argb) {
    int count = 0;
    for (size_t i = 0; i + 2 < picture.rgb.size(); i += 3)
        if (std::abs(picture.rgb[i] - int(argb >> 16 & 0xFF)) <= 12 &&
            std::abs(picture.rgb[i + 1] - int(argb >> 8 & 0xFF)) <= 12 &&
            std::abs(picture.rgb[i + 2] - int(argb & 0xFF)) <= 12)
            ++count;
    return count;
}

// Near-white handheld pixels (the panel's text) in a box of the handheld screen.
inline int WhiteIn(const ScreenPicture& shot, int left, int right, int top, int bottom) {
    int count = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const uint8_t* p = shot.Handheld(x, y);
            if (p[0] >= 236 && p[1] >= 236 && p[2] >= 236) ++count;
        }
    return count;
}

// Handheld pixels in a box drawn in the menus' label ink.
inline int LabelInkIn(const ScreenPicture& shot, int left, int right, int top, int bottom) {
    const uint32_t ink = demo_texts::kLabelInk;
    int count = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const uint8_t* p = shot.Handheld(x, y);
            count += std::abs(p[0] - int(ink >> 16 & 0xFF)) <= 16 &&
                     std::abs(p[1] - int(ink >> 8 & 0xFF)) <= 16 && std::abs(p[2] - int(ink & 0xFF)) <= 16;
        }
    return count;
}

inline void Check(const std::vector<Probe>& probes, const std::string& log, const std::string& shotFolder) {
    ASSERT_FALSE(probes.empty()) << log.substr(0, 4000);
    const std::vector<Tail> tails = TailsOf(log);
    const std::vector<Block> blocks = BlocksOf(log);
    ASSERT_FALSE(blocks.empty()) << "no progress block line";
    auto tailAt = [&](int frame) {
        for (const Tail& t : tails)
            if (t.frame == frame) return t;
        ADD_FAILURE() << "no probe at " << frame;
        return Tail{};
    };
    const int cave = AssetNameTable::Find(demo_level::kSceneName);
    const int town = AssetNameTable::Find(demo_town::kSceneName);

    // The title's shot: the backdrop fills the middle, the logo shows above the middle, not below.
    {
        Picture title;
        ASSERT_TRUE(title.Read(ReadFile(shotFolder + "/title.bmp")));
        uint32_t backdrop = 0, logo = 0;
        for (const demo_menus::MenuBank& bank : demo_menus::Banks())
            if (std::string(bank.file) == "title_menu.anb")
                for (const demo_menus::MenuPicture& picture : bank.pictures) {
                    if (picture.name == "title_bg") backdrop = picture.fill;
                    if (picture.name == "title") logo = picture.fill;
                }
        ASSERT_NE(backdrop, 0u);
        ASSERT_NE(logo, 0u);
        EXPECT_GT(CountNear(title, backdrop), title.width * title.height / 4) << "the backdrop";
        Picture upper = title, lower = title;
        const size_t half = size_t(title.height / 2) * title.width * 3;
        upper.rgb.resize(half);
        lower.rgb.erase(lower.rgb.begin(), lower.rgb.begin() + long(half));
        EXPECT_GT(CountNear(upper, logo), 200) << "the logo above the middle";
        EXPECT_LT(CountNear(lower, logo), CountNear(upper, logo) / 4);
    }

    // A new file: the cave's room 1 on its main playfield, an empty purse, no potion, no key.
    const Probe& start = At(probes, 1);
    EXPECT_EQ(tailAt(1).level, cave);
    EXPECT_EQ(start.playfield, 1);
    EXPECT_EQ(start.room, 1);
    EXPECT_EQ(start.gems, 0);
    EXPECT_EQ(start.keys, 0);
    const Block* first = BlockAt(blocks, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->bytes[GameData::kCounterOffset] & 15, 0) << "no potion";

    // The town: at its start, on the street.
    // The slot names the town from the door's press; she stands in it once the playfield changes.
    int named = 0;
    for (const Tail& t : tails)
        if (t.level == town) {
            named = t.frame;
            break;
        }
    ASSERT_GT(named, 0) << "never reached the town";
    const int arrived = FirstFrame(probes, named, [](const Probe& p) { return p.playfield == 0; });
    ASSERT_GT(arrived, 0) << "never reached the town";
    ASSERT_LT(arrived, 240) << "the town's keys start too early";
    const Probe& street = At(probes, arrived);
    EXPECT_EQ(street.playfield, 0);
    EXPECT_GE(street.x, demo_town::kStart.left - 8);
    EXPECT_LE(street.x, demo_town::kStart.right + 8);

    // The cellar: the key's item talk, the key counted, the gems of both jugs, the key spent at the
    // doorway and the back room behind it.
    const int cellar =
        FirstFrame(probes, kHouseUp, [](const Probe& p) { return p.room == demo_town::kCellarRoom; });
    ASSERT_GT(cellar, 0) << "never went down to the cellar";
    const int keyTalk = FirstFrame(
        probes, cellar, [](const Probe& p) { return p.conversation == demo_town::kKeyConversation; });
    ASSERT_GT(keyTalk, 0) << "the chest's key never came";
    const int keyHeld = FirstFrame(probes, keyTalk, [](const Probe& p) { return p.keys == 1; });
    ASSERT_GT(keyHeld, 0);
    const int backRoom =
        FirstFrame(probes, keyHeld, [](const Probe& p) { return p.room == demo_town::kBackRoom; });
    ASSERT_GT(backRoom, 0) << "never reached the back room";
    const Probe& behind = At(probes, backRoom);
    EXPECT_EQ(behind.keys, 0) << "the doorway took the key";
    EXPECT_EQ(behind.gems, 1 + 12) << "the small jug's gem and the great one's twelve";
    ASSERT_LT(backRoom, kShopOpen - 60);

    // The shop: Return in the shopkeeper's rect opens it (the panel in its shop mode, the world paused
    // for it); yes to the first row, the potion, takes its price; Backspace closes it.
    const Probe& atKeeper = At(probes, kShopOpen - 1);
    EXPECT_GE(atKeeper.x, demo_town::kShopArea.left);
    EXPECT_LE(atKeeper.x, demo_town::kShopArea.right);
    EXPECT_EQ(tailAt(kShopOpen - 1).panel, 0);
    int opened = 0;
    for (const Tail& t : tails)
        if (t.frame >= kShopOpen && t.panel == SubscreenPanel::kMode_Shop && t.pause == 1) {
            opened = t.frame;
            break;
        }
    ASSERT_GT(opened, 0) << "the shop never opened";
    EXPECT_LE(opened, kShopOpen + 4);
    const int price = int(SubscreenPanel::kShopTable[0].price);
    EXPECT_STREQ(SubscreenPanel::kShopTable[0].name, "Potion");
    EXPECT_EQ(At(probes, kYes - 1).gems, 13);
    const int paid = FirstFrame(probes, kYes, [&](const Probe& p) { return p.gems == 13 - price; });
    ASSERT_GT(paid, 0) << "nothing bought";
    EXPECT_LE(paid, kYes + 4);
    EXPECT_EQ(tailAt(paid).panel, SubscreenPanel::kMode_Shop) << "bought in the shop";
    const Block* bought = BlockAt(blocks, paid);
    ASSERT_NE(bought, nullptr);
    EXPECT_EQ(bought->bytes[GameData::kCounterOffset] & 15, 1) << "the potion in her bag";
    EXPECT_EQ(tailAt(kLeave + 5).pause, 0) << "Backspace closed the shop";

    // The shop's shot against the same view a moment before: the name of the focused row (top left)
    // and its price (below the middle) in the panel's white text, where the dark room showed none.
    {
        ScreenPicture before, shop;
        ASSERT_TRUE(before.Read(ShotFile(shotFolder, kBeforeShop)));
        ASSERT_TRUE(shop.Read(ShotFile(shotFolder, kShopShot)));
        EXPECT_EQ(At(probes, kBeforeShop).cameraX, At(probes, kShopShot).cameraX);
        const int box[2][5] = {{0, 100, 40, 75, 15}, {85, 135, 120, 155, 8}}; // name, price; least pixels
        for (const auto& b : box) {
            EXPECT_EQ(WhiteIn(before, b[0], b[1], b[2], b[3]), 0) << b[0] << " " << b[2];
            EXPECT_GE(WhiteIn(shop, b[0], b[1], b[2], b[3]), b[4]) << b[0] << " " << b[2];
        }
        // The shop says what it is and where its price shows: the words on the backdrop's two plates.
        const struct {
            uint32_t x, y, w, h;
        } plates[] = {{demo_panels::kShopTitleX, demo_panels::kShopTitleY, demo_panels::kShopTitleWidth,
                       demo_panels::kShopTitleHeight},
                      {demo_panels::kShopPriceX, demo_panels::kShopPriceY, demo_panels::kShopPriceWidth,
                       demo_panels::kShopPriceHeight}};
        for (const auto& plate : plates) {
            const int left = int(plate.x), right = int(plate.x + plate.w) - 1;
            const int top = int(plate.y), bottom = int(plate.y + plate.h) - 1;
            EXPECT_EQ(LabelInkIn(before, left, right, top, bottom), 0) << plate.x << " " << plate.y;
            EXPECT_GE(LabelInkIn(shop, left, right, top, bottom), 10) << plate.x << " " << plate.y;
        }
    }

    // Up the back room's stair to the street short of the square.
    const int up = FirstFrame(probes, kLeave, [](const Probe& p) { return p.room == 1; });
    ASSERT_GT(up, 0) << "never left the back room";
    EXPECT_GE(At(probes, up).x, demo_town::kBeforeSquare.left - 8);
    EXPECT_LE(At(probes, up).x, demo_town::kBeforeSquare.right + 8);

    // The square's cutscene and its talk, then the uncle's talk beside him.
    const int cutscene = FirstFrame(probes, up, [](const Probe& p) { return p.letterbox == 1; });
    ASSERT_GT(cutscene, 0) << "the square's cutscene never ran";
    const int squareTalk = FirstFrame(probes, cutscene, [](const Probe& p) {
        return p.conversation == demo_town::kSquareConversation && p.dialogue;
    });
    ASSERT_GT(squareTalk, 0);
    const int freed = FirstFrame(probes, squareTalk, [](const Probe& p) { return p.control == 1; });
    ASSERT_GT(freed, 0);
    ASSERT_LT(freed, kUncleTalk - 100) << "the walk to the uncle starts too early";
    const Block* released = BlockAt(blocks, freed);
    ASSERT_NE(released, nullptr);
    EXPECT_TRUE(released->bytes[GameData::kList4Offset + demo_town::kReleaseStoryBit / 8] >>
                    (demo_town::kReleaseStoryBit % 8) &
                1)
        << "the story bit that releases the guard";
    const int uncle = FirstFrame(probes, kUncleTalk, [](const Probe& p) {
        return p.conversation == demo_town::kUncleConversation && p.dialogue;
    });
    ASSERT_GT(uncle, 0) << "the uncle never talked";
    EXPECT_LE(uncle, kUncleTalk + 10);
    EXPECT_LE(std::abs(At(probes, uncle).x - demo_town::kUncleX), demo_town::kUncleReach);
    EXPECT_EQ(At(probes, uncle).control, 0);

    // Past the guard's place to the crystal; the save is written while she stands there.
    const Probe& crystal = At(probes, kAtCrystal);
    EXPECT_GT(crystal.x, demo_town::kGuardX + 8) << "the guard let her by";
    EXPECT_GE(crystal.x, demo_town::kCrystalArea.left);
    EXPECT_LE(crystal.x, demo_town::kCrystalArea.right);
    EXPECT_EQ(At(probes, kEnd).x, crystal.x);
    EXPECT_EQ(At(probes, kEnd).gems, 13 - price);
}

// A crystal's save after a level's run: sound, of the scene and playfield, at her place on the run's
// last probed frame, the block the game held then (time aside).
inline void CheckSavedWhereSheStood(const std::vector<Probe>& probes, const std::string& log,
                                    const std::string& home, const char* scene, int playfield, int end) {
    const std::vector<uint8_t> saved = SavedBlock(SavePath(home));
    ASSERT_EQ(saved.size(), GameData::kBlockSize) << "no sound save";
    const GameLocation at = LocationOf(saved);
    const Probe& stood = game_run::At(probes, end);
    EXPECT_EQ(at.levelIndex, AssetNameTable::Find(scene));
    EXPECT_EQ(at.playfield, playfield);
    EXPECT_EQ(FixedToInt(at.x), stood.x);
    EXPECT_EQ(FixedToInt(at.y), stood.y);
    const std::vector<Block> blocks = BlocksOf(log);
    const Block* last = BlockAt(blocks, end);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(BlockDifferences(saved, last->bytes), std::vector<size_t>{});
}

// The save the crystal wrote: sound, at the crystal on the town's street, the block the game held when
// the run ended (time aside), with the potion and the change.
inline void CheckSave(const std::vector<Probe>& probes, const std::string& log, const std::string& home) {
    CheckSavedWhereSheStood(probes, log, home, demo_town::kSceneName, 0, kEnd);
    const std::vector<uint8_t> saved = SavedBlock(SavePath(home));
    ASSERT_EQ(saved.size(), GameData::kBlockSize) << "no sound save";
    GameData& data = GameData::Get();
    data.MakeFresh();
    std::memcpy(data.Block(), saved.data(), GameData::kBlockSize);
    ASSERT_TRUE(data.SetCurrentSlot(0));
    EXPECT_EQ(data.Potions(), 1);
    EXPECT_EQ(data.Gems(), 13 - SubscreenPanel::kShopTable[0].price);
}

} // namespace route_town
