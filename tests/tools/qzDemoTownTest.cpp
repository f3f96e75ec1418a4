#include "tools/qzDemoTown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/core/AssetNameTable.h"
#include "game/core/LayerFile.h"
#include "game/gfx/SceneFile.h"
#include "game/script/ChefNpc.h"
#include "game/script/PortraitTable.h"
#include "game/script/ScriptActionsState.h"
#include "game/script/NpcUncle.h"
#include "game/script/TownsfolkClips.h"
#include "game/ambience/AmbientFish.h"
#include "game/ambience/AmbientGull.h"
#include "game/level/InteractiveProp.h"
#include "game/ui/LocTable.h"
#include "game/world/EntityFactory.h"
#include "game/world/EnvBase.h"
#include "game/world/CollisionLayer.h"
#include "game/world/LevelObjectSpawn.h"
#include "game/world/PathFollower.h"
#include "tests/tools/DemoLayerRecords.h"
#include "tools/qzDemoBlocks.h"
#include "tools/qzDemoDialogue.h"
#include "tools/qzDemoEnemies.h"
#include "tools/qzDemoHarbour.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoLevel.h"
#include "tools/qzDemoTownsfolk.h"
#include "tools/qzDsFontWriter.h"
#include "tools/qzPaletteWriter.h"

namespace demo_town_test {

using namespace demo_town;

using Files = std::map<std::string, std::vector<uint8_t>>;

Files TownFiles() {
    Files files;
    for (auto& [name, bytes] : demo_town::Files()) files[name] = bytes;
    return files;
}

bool OpenLayer(const Files& files, const char* name, LayerFile& layer) {
    const auto found = files.find(name);
    return found != files.end() && layer.Open(found->second.data(), uint32_t(found->second.size()), name);
}

using demo_layer_records::Records;

// A page of a conversation as the dialogue reads its section.
struct Section {
    std::string text;
    int end = 0, yesNo = 0;
    std::string left, right;
};

Section Read(const LocTable& table, uint32_t section) {
    const std::string id = std::to_string(section);
    auto number = [&](const char* key) { return std::atoi(table.Lookup(id.c_str(), key)); };
    return {table.Lookup(id.c_str(), "English"), number("ConversationEnd"), number("IsYesNo"),
            table.Lookup(id.c_str(), "LeftPortraitAnim"), table.Lookup(id.c_str(), "RightPortraitAnim")};
}

// The pages of a conversation, up to its end marker (at most 64).
std::vector<Section> Conversation(const LocTable& table, uint32_t first) {
    std::vector<Section> pages;
    for (uint32_t n = first; n < first + 64; ++n) {
        Section s = Read(table, n);
        if (s.end) break;
        pages.push_back(s);
    }
    return pages;
}

// The playfield the area starts on holds the street's script: each sign's interact rect (a marker, so
// the level takes it for no door) lies where she stands in front of the sign's tiles and starts the
// sign's script layer, named after the playfield.
TEST(DemoTownTest, EachSignsRectStartsItsScriptWhereSheStandsInFrontOfIt) {
    const Files files = TownFiles();
    SceneFile scene;
    const std::vector<uint8_t>& scn = files.at(kSceneName);
    ASSERT_TRUE(scene.Open(scn.data(), uint32_t(scn.size()), kSceneName));
    EXPECT_STREQ(AssetNameTable::Name(scene.LayerAsset(0)), kLayerName);
    EXPECT_EQ(AssetNameTable::Find(kSceneName), AssetNameTable::Find("brindleport0_0.scn"));
    LayerFile street;
    ASSERT_TRUE(OpenLayer(files, kLayerName, street));

    struct Sign {
        int column;
        uint8_t rect, script;
        const char* file;
    };
    const Sign signs[] = {{kSignColumn, kSignRect, kSignScript, kSignScriptName},
                          {kNoticeColumn, kNoticeRect, kNoticeScript, kNoticeScriptName}};
    const std::vector<LevelObjectRecord> records = Records(street);
    ASSERT_GE(records.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const Sign& sign = signs[i];
        const LevelObjectRecord& r = records[i];
        SCOPED_TRACE(sign.script);
        EXPECT_EQ(r.type, 212);
        EXPECT_EQ(r.params[0], 0); // key frame
        EXPECT_EQ(r.params[1], sign.rect);
        EXPECT_EQ(r.params[2], sign.script);
        LayerRect rect;
        ASSERT_TRUE(street.Rect16(sign.rect, &rect));
        EXPECT_EQ(rect.kind, EnvBase::kDoor_Marker);
        // Her feet on the street in front of either half of the board.
        for (int x : {sign.column * 16 + 4, sign.column * 16 + 28})
            EXPECT_TRUE(rect.Contains(FixedFromInt(x), FixedFromInt(kFloorRow * 16 - 1))) << x;
        // The board's tiles are drawn there and stand open to her.
        const uint32_t block = street.BlockAt(sign.column / 16, 0);
        const uint32_t column = uint32_t(sign.column % 16);
        EXPECT_NE(street.TileWord(block, kFloorRow - 2, column), 0);
        EXPECT_EQ(street.Attribute(block, kFloorRow - 2, column), 0);
        EXPECT_EQ(street.Attribute(block, kFloorRow, column), 1);
        const std::string expected = std::string(kLayerName).substr(0, std::strlen(kLayerName) - 4) + "_s" +
                                     std::to_string(sign.script) + ".lyr";
        EXPECT_EQ(expected, sign.file);
        LayerFile script;
        EXPECT_TRUE(OpenLayer(files, sign.file, script));
    }
    // She starts left of the harbour sign, outside its rect.
    LayerRect start, sign;
    ASSERT_TRUE(street.Rect16(0, &start));
    ASSERT_TRUE(street.Rect16(kSignRect, &sign));
    EXPECT_EQ(start.kind, EnvBase::kDoor_Marker);
    EXPECT_LT(start.right, sign.left);
}

// Script 10 asks its question in key frame 0 and jumps to one answer per key frame; each answer ends the
// script. Every conversation a script starts has pages in the string table, typed in the demo font's
// marks, with portraits the portrait table turns into textures the data holds; the question's second
// and last page asks yes or no.
TEST(DemoTownTest, TheQuestionBranchesToOneConversationPerAnswer) {
    const Files files = TownFiles();
    std::vector<uint8_t> strings = StringTable();
    LocTable table;
    ASSERT_TRUE(table.Open(strings.data(), strings.size()));
    EXPECT_STREQ(table.Lookup("MENU_START", "English"), "Start");

    LayerFile script;
    ASSERT_TRUE(OpenLayer(files, kSignScriptName, script));
    std::map<uint8_t, LevelObjectRecord> byKeyFrame;
    for (const LevelObjectRecord& r : Records(script)) {
        EXPECT_EQ(r.type, 184);
        EXPECT_TRUE(byKeyFrame.emplace(r.params[0], r).second) << int(r.params[0]);
    }
    ASSERT_EQ(byKeyFrame.size(), 3u);
    const LevelObjectRecord& question = byKeyFrame.at(0);
    const uint16_t asked = uint16_t(question.params[4] | question.params[5] << 8);
    EXPECT_EQ(asked, kSignConversation);
    const std::vector<Section> pages = Conversation(table, asked);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].yesNo, 0);
    EXPECT_NE(pages[1].yesNo, 0);
    const uint16_t answers[2] = {kYesConversation, kNoConversation};
    for (int answer = 0; answer < 2; ++answer) {
        const uint8_t keyFrame = question.params[2 + answer];
        ASSERT_TRUE(byKeyFrame.count(keyFrame)) << int(keyFrame);
        const LevelObjectRecord& branch = byKeyFrame.at(keyFrame);
        EXPECT_EQ(uint16_t(branch.params[4] | branch.params[5] << 8), answers[answer]);
        // Either answer of its own jumps past every key frame: the script ends.
        EXPECT_EQ(branch.params[2], kEndKeyFrame);
        EXPECT_EQ(branch.params[3], kEndKeyFrame);
        EXPECT_GT(kEndKeyFrame, byKeyFrame.rbegin()->first);
    }

    std::set<std::string> textures;
    for (auto& [name, bytes] : demo_dialogue::Files()) textures.insert(name);
    std::set<uint32_t> glyphs = {' '};
    for (const qzDsFontGlyph& g : MakeTestDsFont().glyphs) glyphs.insert(g.codePoint);
    for (uint16_t first :
         {kSignConversation, kYesConversation, kNoConversation, kNoticeConversation, kSquareConversation,
          kKeyConversation, kJamConversation, kHalfKeyConversation, kBeansConversation}) {
        SCOPED_TRACE(first);
        const std::vector<Section> conversation = Conversation(table, first);
        ASSERT_FALSE(conversation.empty());
        EXPECT_LE(conversation.size(), 2u);
        for (const Section& page : conversation) {
            EXPECT_GT(page.text.size(), 20u);
            for (char c : page.text) EXPECT_TRUE(glyphs.count(uint8_t(c))) << page.text << " '" << c << "'";
            for (const std::string& portrait : {page.left, page.right})
                EXPECT_TRUE(textures.count(PortraitTable::Texture(portrait.c_str(), false, false)))
                    << portrait;
        }
    }
}

uint16_t P4(const LevelObjectRecord& r) {
    return uint16_t(r.params[4] | r.params[5] << 8);
}

bool Inside(const LayerRect& rect, int x, int y) {
    return rect.Contains(FixedFromInt(x), FixedFromInt(y));
}

// Entering the square and the save house each start their script once: a 210 in the street's first
// key frame on a marker rect that lies across the street, so she cannot pass it, the square's west of
// the crate and east of the door that starts a run short of it, the house's round the crystal.
TEST(DemoTownTest, TheSquareAndTheSaveHouseStartTheirScriptsWhenSheWalksIn) {
    const Files files = TownFiles();
    LayerFile street;
    ASSERT_TRUE(OpenLayer(files, kLayerName, street));
    struct Entry {
        uint8_t rect, script;
        const char* file;
    };
    const Entry entries[] = {{kSquareRect, kSquareScript, kSquareScriptName},
                             {kHouseRect, kSaveScript, kSaveScriptName},
                             {kShopRect, kShopScript, kShopScriptName}};
    const std::vector<LevelObjectRecord> records = Records(street);
    for (const Entry& entry : entries) {
        SCOPED_TRACE(int(entry.script));
        const auto found = std::find_if(records.begin(), records.end(), [&](const LevelObjectRecord& r) {
            return r.type == 210 && r.params[1] == entry.rect;
        });
        ASSERT_NE(found, records.end());
        EXPECT_EQ(found->params[0], 0);
        EXPECT_EQ(found->params[2], entry.script);
        LayerRect rect;
        ASSERT_TRUE(street.Rect16(entry.rect, &rect));
        EXPECT_EQ(rect.kind, EnvBase::kDoor_Marker);
        // Her feet on the street anywhere between the rect's sides: from its top to the floor.
        EXPECT_LE(FixedToInt(rect.top), kFloorRow * 16 - 48);
        EXPECT_GE(FixedToInt(rect.bottom), kFloorRow * 16 - 1);
        const std::string expected = std::string(kLayerName).substr(0, std::strlen(kLayerName) - 4) + "_s" +
                                     std::to_string(entry.script) + ".lyr";
        EXPECT_EQ(expected, entry.file);
        LayerFile script;
        EXPECT_TRUE(OpenLayer(files, entry.file, script));
    }
    LayerRect before, square, house, crystal, atCrystal;
    ASSERT_TRUE(street.Rect16(kBeforeSquareDoor, &before));
    ASSERT_TRUE(street.Rect16(kSquareRect, &square));
    ASSERT_TRUE(street.Rect16(kHouseRect, &house));
    ASSERT_TRUE(street.Rect16(kCrystalRect, &crystal));
    ASSERT_TRUE(street.Rect16(kAtCrystalDoor, &atCrystal));
    EXPECT_EQ(before.kind, EnvBase::kDoor_Marker);
    EXPECT_LT(before.right, square.left);
    EXPECT_LT(FixedToInt(square.right), kCameraBoxX);
    EXPECT_LT(kCameraBoxX, FixedToInt(house.left));
    EXPECT_LE(house.left, crystal.left);
    EXPECT_GE(house.right, crystal.right);
    // A run started at door 7 stands before the crystal, inside the house: its script starts at once.
    EXPECT_EQ(atCrystal.kind, EnvBase::kDoor_Marker);
    for (Fixed x : {atCrystal.left, atCrystal.right}) {
        EXPECT_TRUE(crystal.Contains(x, atCrystal.bottom));
        EXPECT_TRUE(house.Contains(x, atCrystal.bottom));
    }
    // The crystal's tiles stand in its rect, open to her, and the street runs on under them to the wall.
    const int crystalX = kCrystalColumn * 16 + 8;
    EXPECT_TRUE(Inside(crystal, crystalX, kFloorRow * 16 - 1));
    const uint32_t block = street.BlockAt(uint32_t(kCrystalColumn / 16), 0);
    for (int row : {kFloorRow - 2, kFloorRow - 1}) {
        EXPECT_NE(street.TileWord(block, uint32_t(row), uint32_t(kCrystalColumn % 16)), 0) << row;
        EXPECT_EQ(street.Attribute(block, uint32_t(row), uint32_t(kCrystalColumn % 16)), 0) << row;
    }
    const uint32_t last = street.BlockAt(uint32_t(kRightWall / 16), 0);
    EXPECT_EQ(street.Attribute(last, kFloorRow, uint32_t(kRightWall % 16)), 1);
    EXPECT_EQ(street.Attribute(last, kFloorRow - 1, uint32_t(kRightWall % 16)), 1);
    EXPECT_EQ(street.Attribute(last, kFloorRow - 1, uint32_t(kRightWall % 16 - 1)), 0);
}

// Script 11 runs the cutscene one step a key frame, and every step names what the data holds: the
// crate the camera pans to is the camera box on the street, the bubble it moves is the one of its own
// layer, shown from the start; the fade goes to black and back, the music switches while it is dark, the
// talk has pages, and control comes back only in the last key frame.
TEST(DemoTownTest, TheSquaresCutsceneCommandsTheCrateAndTheBubbleItPlaces) {
    const Files files = TownFiles();
    LayerFile street, script;
    ASSERT_TRUE(OpenLayer(files, kLayerName, street));
    ASSERT_TRUE(OpenLayer(files, kSquareScriptName, script));
    std::vector<LevelObjectRecord> boxes;
    for (const LevelObjectRecord& r : Records(street))
        if (r.type == kCameraBoxType) boxes.push_back(r);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].params[0], kCameraBoxId);
    EXPECT_EQ(boxes[0].params[2], 0); // it waits for the script's state
    EXPECT_EQ(boxes[0].y, kFloorRow * 16 - 16);

    std::map<uint8_t, std::vector<LevelObjectRecord>> steps;
    std::vector<LevelObjectRecord> bubbles;
    for (const LevelObjectRecord& r : Records(script)) {
        if (r.type == kBubbleType)
            bubbles.push_back(r);
        else
            steps[r.params[0]].push_back(r);
    }
    ASSERT_EQ(bubbles.size(), 1u);
    EXPECT_EQ(bubbles[0].params[0], kBubbleId);
    EXPECT_NE(bubbles[0].params[1], 0); // shown
    // The steps' types by key frame, without gaps.
    const std::vector<std::vector<uint16_t>> order = {{202}, {180}, {186}, {187, 186}, {194},
                                                      {195}, {184}, {180}, {207, 202}};
    ASSERT_EQ(steps.size(), order.size());
    for (uint8_t key = 0; key < order.size(); ++key) {
        ASSERT_TRUE(steps.count(key)) << int(key);
        std::vector<uint16_t> types;
        for (const LevelObjectRecord& r : steps[key]) types.push_back(r.type);
        EXPECT_EQ(types, order[key]) << int(key);
    }
    // Lock with the letterbox, as the human form; unlock at the end.
    EXPECT_EQ(steps[0][0].params[1], 0);
    EXPECT_EQ(steps[0][0].params[2], 0);
    EXPECT_EQ(steps[8][1].params[1], 1);
    // With control back, the story bit that releases the save house's guard is set.
    EXPECT_EQ(steps[8][0].params[1], kSquareStoryList);
    EXPECT_EQ(steps[8][0].params[2], kReleaseStoryBit);
    EXPECT_NE(steps[8][0].params[3], 0);
    // Pans, not cuts: to the crate, then back to her (id 1).
    EXPECT_EQ(steps[1][0].params[1], kCameraBoxId);
    EXPECT_EQ(steps[7][0].params[1], 1);
    for (uint8_t key : {1, 7}) EXPECT_GT(P4(steps[key][0]), 0) << int(key);
    // Black (colour 0) to the darkest level, then back to none, over frames.
    EXPECT_EQ(steps[2][0].params[1], 0);
    EXPECT_EQ(steps[2][0].params[2], 31);
    EXPECT_EQ(steps[3][1].params[2], 0);
    EXPECT_GT(P4(steps[2][0]), 0);
    EXPECT_GT(P4(steps[3][1]), 0);
    // Area music (no jingle) anywhere, without ending the script.
    EXPECT_EQ(steps[3][0].params[1], kSquareMusic);
    EXPECT_EQ(steps[3][0].params[2], 0);
    EXPECT_EQ(steps[3][0].params[3], 0);
    EXPECT_EQ(P4(steps[3][0]), 0);
    // The bubble to her, moving; the crate to its exploding state; the talk ends the step whatever.
    EXPECT_EQ(steps[4][0].params[1], kBubbleId);
    EXPECT_EQ(steps[4][0].params[2], 1);
    EXPECT_GT(P4(steps[4][0]), 0);
    EXPECT_EQ(steps[5][0].params[1], kCameraBoxId);
    EXPECT_EQ(steps[5][0].params[2], 18);
    EXPECT_EQ(P4(steps[6][0]), kSquareConversation);
    EXPECT_EQ(steps[6][0].params[2], 0);
    EXPECT_EQ(steps[6][0].params[3], 0);
}

// Script 13 waits for Return at the crystal, saves, and jumps back to wait again.
// Return at the crystal saves, beside the shopkeeper opens the shop; each then waits for her again.
TEST(DemoTownTest, TheCrystalAndTheShopAnswerReturnAndWaitAgain) {
    const Files files = TownFiles();
    const struct {
        const char* file;
        uint8_t rect;
        uint16_t action;
    } cases[] = {{kSaveScriptName, kCrystalRect, 198}, {kShopScriptName, kShopRect, 189}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        LayerFile script;
        ASSERT_TRUE(OpenLayer(files, c.file, script));
        const std::vector<LevelObjectRecord> records = Records(script);
        ASSERT_EQ(records.size(), 3u);
        const uint16_t types[3] = {215, c.action, 199};
        for (uint8_t i = 0; i < 3; ++i) {
            EXPECT_EQ(records[i].type, types[i]) << int(i);
            EXPECT_EQ(records[i].params[0], i);
        }
        EXPECT_EQ(records[0].params[1], c.rect);
        EXPECT_EQ(records[2].params[1], 0);
    }
}

uint16_t Asset(const LevelObjectRecord& r) {
    return uint16_t(r.params[12] | r.params[13] << 8);
}

// The street's objects, by type, in the order the layer lists them.
std::vector<LevelObjectRecord> OfType(const LayerFile& layer, uint16_t type) {
    std::vector<LevelObjectRecord> found;
    for (const LevelObjectRecord& r : Records(layer))
        if (r.type == type) found.push_back(r);
    return found;
}

// Those of them standing in a room.
std::vector<LevelObjectRecord> OfTypeIn(const LayerFile& layer, uint16_t type, const LayerRect& room) {
    std::vector<LevelObjectRecord> found = OfType(layer, type);
    std::erase_if(found, [&](const LevelObjectRecord& r) {
        return !room.Contains(FixedFromInt(r.x), FixedFromInt(r.y));
    });
    return found;
}

LayerRect RoomOf(const LayerFile& layer, int32_t room) {
    LayerRect rect{};
    EXPECT_TRUE(layer.Rect8(uint32_t(room), &rect)) << room;
    return rect;
}

// Every cellar object stands in the cellar's room, drawn from its sheet, as the factory makes it: the
// small chest holds one key whose taken flag it hands on, the jugs are kinds 2 and 5, the blocks plain
// whip blocks, the doorway a lab doorway mirrored under its id, locked by its own flag.
TEST(DemoTownTest, TheCellarHoldsTheChestsKeyTheJugsTheWhipBlocksAndTheLockedDoorway) {
    const Files files = TownFiles();
    LayerFile street;
    ASSERT_TRUE(OpenLayer(files, kLayerName, street));
    const LayerRect cellar = RoomOf(street, kCellarRoom);
    auto inCellar = [&](const LevelObjectRecord& r) {
        return cellar.Contains(FixedFromInt(r.x), FixedFromInt(r.y));
    };

    std::vector<LevelObjectRecord> chests = OfTypeIn(street, kChestType, cellar);
    ASSERT_EQ(chests.size(), 1u);
    const LevelObjectRecord& chest = chests[0];
    EXPECT_STREQ(EntityFactory::Row(chest.type).className, "Chest");
    EXPECT_EQ(chest.type, 91);
    EXPECT_EQ(chest.params[1], 4) << "a key";
    EXPECT_EQ(chest.params[2], 1);
    EXPECT_EQ(chest.params[3], kKeyFlagIndex);
    EXPECT_EQ(chest.params[4], kCellarFlagList);
    EXPECT_NE(chest.params[3], 0) << "a taken key stays taken";
    EXPECT_EQ(chest.params[6] & 0x20, 0) << "it falls to the floor";
    EXPECT_EQ(Asset(chest), AssetNameTable::Find("chest_small.anm"));
    EXPECT_TRUE(inCellar(chest));
    EXPECT_LT(chest.y, kFloorRow * 16);

    const struct {
        uint16_t type;
        int32_t kind;
        int16_t x;
    } jugs[] = {{166, 2, kSmallJugX}, {167, 5, kGreatJugX}};
    for (const auto& jug : jugs) {
        SCOPED_TRACE(jug.type);
        std::vector<LevelObjectRecord> found = OfTypeIn(street, jug.type, cellar);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_STREQ(EntityFactory::Row(jug.type).className, "Jug");
        EXPECT_EQ(EntityFactory::Row(jug.type).extra[0], jug.kind);
        EXPECT_EQ(found[0].x, jug.x);
        EXPECT_EQ(found[0].y, kFloorRow * 16 - 1) << "standing on the floor";
        EXPECT_TRUE(inCellar(found[0]));
        EXPECT_EQ(Asset(found[0]), AssetNameTable::Find("jug.anm"));
    }
    // The small jug holds a gem, so the run's gems grow whatever the random roll.
    EXPECT_EQ(OfType(street, kSmallJugType)[0].params[1], 1);
    ASSERT_TRUE(inCellar(OfType(street, kSmallJugType)[0]));

    const std::vector<LevelObjectRecord> blocks = OfType(street, kWhipBlockType);
    ASSERT_EQ(blocks.size(), 2u);
    const int32_t whipBlockAsset = AssetNameTable::Find("whipblock.anm");
    ASSERT_GT(whipBlockAsset, 0);
    for (const LevelObjectRecord& block : blocks) {
        SCOPED_TRACE(block.y);
        EXPECT_EQ(block.type, 138);
        EXPECT_STREQ(EntityFactory::Row(block.type).className, "ColourBlock");
        EXPECT_EQ(block.params[12], uint8_t(whipBlockAsset));
        EXPECT_EQ(block.params[13], uint8_t(whipBlockAsset >> 8));
        EXPECT_EQ(block.x, kHangingWallColumn * 16 + 8) << "under the hanging wall";
        EXPECT_TRUE(inCellar(block));
        // Its 16 px box (bottom row y - 1) meets her lash, 22 to 30 px above her feet.
        const int feet = kFloorRow * 16 - 1, bottom = block.y - 1, top = block.y - 16;
        EXPECT_LE(top, feet - 22);
        EXPECT_GE(bottom, feet - 30);
    }
    // Together they close the way under the wall: the gap above them and the one below are too low for
    // her (34 px), the opening without them is not.
    const int wallBottom = (kHangingWallBottomRow + 1) * 16 - 1, floorTop = kFloorRow * 16;
    EXPECT_EQ(blocks[0].y, blocks[1].y - 16) << "one on the other";
    EXPECT_LT(blocks[0].y - 16 - wallBottom - 1, 35);
    EXPECT_LT(floorTop - blocks[1].y, 35);
    EXPECT_GE(floorTop - wallBottom - 1, 35);

    std::vector<LevelObjectRecord> doors = OfTypeIn(street, kDoorwayType, cellar);
    ASSERT_EQ(doors.size(), 1u);
    const LevelObjectRecord& doorway = doors[0];
    EXPECT_STREQ(EntityFactory::Row(doorway.type).className, "Door");
    EXPECT_EQ(Asset(doorway), AssetNameTable::Find("lab_doorway.anm"));
    EXPECT_NE(doorway.params[0], 0) << "mirrored in the level bytes";
    EXPECT_EQ(doorway.params[2], 20) << "locked";
    EXPECT_NE(doorway.params[3], 0);
    EXPECT_NE(doorway.params[4], 2);
    EXPECT_NE(doorway.params[3], chest.params[3]) << "its own taken flag";
    EXPECT_TRUE(inCellar(doorway));
    EXPECT_GT(doorway.x, kWhipBlockX) << "behind the blocks";
    EXPECT_LE(chest.x, kSmallJugX);
    EXPECT_LT(kGreatJugX, kWhipBlockX);
}

// The back room's treasure, clear of her arrival and short of the shop: a small jug of the magic drop,
// one bottle; small chests of a magic jam, of the first half key and of beans, each taken flag its own.
TEST(DemoTownTest, TheBackRoomHoldsAMagicJugAndChestsOfAJamAHalfKeyAndBeans) {
    const Files files = TownFiles();
    LayerFile street;
    ASSERT_TRUE(OpenLayer(files, kLayerName, street));
    const LayerRect back = RoomOf(street, kBackRoom);
    std::vector<LevelObjectRecord> jugs = OfTypeIn(street, kSmallJugType, back);
    ASSERT_EQ(jugs.size(), 1u);
    EXPECT_EQ(jugs[0].x, kMagicJugX);
    EXPECT_EQ(jugs[0].y, kFloorRow * 16 - 1);
    EXPECT_EQ(jugs[0].params[1], 4) << "the magic drop";
    EXPECT_EQ(jugs[0].params[4] | jugs[0].params[5] << 8, 1);

    std::vector<LevelObjectRecord> chests = OfTypeIn(street, kChestType, back);
    const struct {
        int16_t x;
        uint8_t contents, flagIndex;
    } kChests[] = {{kJamChestX, 5, kJamFlagIndex},
                   {kHalfKeyChestX, 8, kHalfKeyFlagIndex},
                   {kBeansChestX, 6, kBeansFlagIndex}};
    ASSERT_EQ(chests.size(), std::size(kChests));
    for (size_t i = 0; i < std::size(kChests); ++i) {
        SCOPED_TRACE(i);
        const LevelObjectRecord& chest = chests[i];
        EXPECT_EQ(chest.x, kChests[i].x);
        EXPECT_EQ(chest.params[1], kChests[i].contents);
        EXPECT_EQ(chest.params[2], 1);
        EXPECT_EQ(chest.params[3], kChests[i].flagIndex);
        EXPECT_EQ(chest.params[4], kCellarFlagList);
        EXPECT_EQ(Asset(chest), AssetNameTable::Find("chest_small.anm"));
        // Clear of her arrival, where the passage lands her, and of the shopkeeper's rect.
        EXPECT_TRUE(chest.x + 12 < kBackArrivalArea.left || chest.x - 12 > kBackArrivalArea.right);
        EXPECT_LT(chest.x + 12, kShopArea.left);
    }
    EXPECT_GT(kMagicJugX - 12, kBackArrivalArea.right);
    // Every taken flag of the cellar's list is its own.
    const uint8_t flags[] = {kKeyFlagIndex, kDoorFlagIndex, kJamFlagIndex, kHalfKeyFlagIndex,
                             kBeansFlagIndex};
    for (size_t i = 0; i < std::size(flags); ++i)
        for (size_t j = i + 1; j < std::size(flags); ++j) EXPECT_NE(flags[i], flags[j]);
}

// The doorway's walk-in takes its passage, a door kept out of the touch test, to a marker in the back
// room; she stands in the doorway's use box there. The house's door and the cellar's own are Up doors
// between the street and the cellar, the harbour gate and the quay's door between the street and the
// harbour, each arriving at a marker outside every door.
TEST(DemoTownTest, TheCellarsDoorsLinkTheStreetTheCellarAndTheBackRoom) {
    const Files files = TownFiles();
    LayerFile street;
    ASSERT_TRUE(OpenLayer(files, kLayerName, street));
    ASSERT_EQ(street.Rect8Count(), 5u);
    const LayerRect streetRoom = RoomOf(street, 1), cellar = RoomOf(street, kCellarRoom),
                    back = RoomOf(street, kBackRoom), harbour = RoomOf(street, kHarbourRoom);
    EXPECT_LE(streetRoom.right, cellar.left);
    EXPECT_LE(cellar.right, back.left);
    EXPECT_LE(back.right, harbour.left);
    auto rect = [&](uint8_t index) {
        LayerRect r{};
        EXPECT_TRUE(street.Rect16(index, &r)) << int(index);
        return r;
    };
    auto feetIn = [](const LayerRect& room, const LayerRect& door) {
        return room.Contains(door.left, door.bottom) && room.Contains(door.right, door.bottom);
    };
    const LevelObjectRecord doorway = OfType(street, kDoorwayType).at(0);
    const LayerRect passage = rect(doorway.params[1]);
    EXPECT_EQ(doorway.params[1], kPassage);
    EXPECT_EQ(passage.kind, EnvBase::kDoor_Room);
    EXPECT_EQ(passage.flags, kDoorModeWalkInOnly);
    EXPECT_NE(passage.flags & 2, 0) << "out of the touch test";
    EXPECT_TRUE(passage.Contains(FixedFromInt(doorway.x), FixedFromInt(doorway.y)));
    EXPECT_EQ(passage.target, kBackArrival);
    const LayerRect arrival = rect(kBackArrival);
    EXPECT_EQ(arrival.kind, EnvBase::kDoor_Marker);
    EXPECT_TRUE(feetIn(back, arrival));
    EXPECT_TRUE(feetIn(cellar, passage));
    // The back room's stair lies west of where the passage lands her, clear of it: an Up door she
    // stands in is taken at once.
    EXPECT_LT(rect(kBackRoomExit).right, arrival.left);

    const struct {
        uint8_t door;
        const LayerRect& from;
        uint8_t to;
        const LayerRect& room;
    } ups[] = {{kHouseDoor, streetRoom, kCellarStart, cellar},
               {kCellarExit, cellar, 0, streetRoom},
               {kHarbourGate, streetRoom, kHarbourStart, harbour},
               {kHarbourExit, harbour, kGateArrival, streetRoom},
               {kBackRoomExit, back, kBeforeSquareDoor, streetRoom}};
    for (const auto& up : ups) {
        SCOPED_TRACE(int(up.door));
        const LayerRect door = rect(up.door);
        EXPECT_EQ(door.kind, EnvBase::kDoor_Room);
        EXPECT_EQ(door.flags, demo_level::kDoorModeUp);
        EXPECT_EQ(door.target, up.to);
        EXPECT_TRUE(feetIn(up.from, door));
        const LayerRect to = rect(up.to);
        EXPECT_EQ(to.kind, EnvBase::kDoor_Marker);
        EXPECT_TRUE(feetIn(up.room, to));
        // No door of the layer holds the arrival.
        for (uint32_t i = 0; i < street.Rect16Count(); ++i) {
            const LayerRect other = rect(uint8_t(i));
            if (other.kind == EnvBase::kDoor_Marker) continue;
            EXPECT_FALSE(other.left <= to.right && to.left <= other.right) << i;
        }
    }
    // The cellar's walls close it: solid from the floor up at its ends and under the hanging wall.
    const uint32_t cellarLeft = street.BlockAt(kCellarLeft / 16, 0),
                   cellarRight = street.BlockAt(kCellarRight / 16, 0);
    for (uint32_t row = 3; row < uint32_t(kFloorRow); ++row) {
        EXPECT_EQ(street.Attribute(cellarLeft, row, kCellarLeft % 16), 1) << row;
        EXPECT_EQ(street.Attribute(cellarRight, row, kCellarRight % 16), 1) << row;
    }
    const uint32_t hanging = street.BlockAt(kHangingWallColumn / 16, 0);
    EXPECT_EQ(street.Attribute(hanging, kHangingWallBottomRow, kHangingWallColumn % 16), 1);
    EXPECT_EQ(street.Attribute(hanging, kHangingWallBottomRow + 1, kHangingWallColumn % 16), 0);
}

// The harbour's objects, each at its place, stand in its room as the factory makes them: the button raises
// the entry the lift watches and watches the one the lift raises when home; the lift, the blade and the
// raft carry their speeds; the seal and the doorway carry the ids the harbour's script names; the mine
// floats in a jump's reach past the seal, and a low one in the whip's reach on the far quay; each object
// with a sheet draws one the demo data holds.
TEST(DemoTownTest, TheHarbourHoldsItsObjectsInItsRoom) {
    const Files files = TownFiles();
    LayerFile street;
    ASSERT_TRUE(OpenLayer(files, kLayerName, street));
    const LayerRect harbour = RoomOf(street, kHarbourRoom);
    std::set<std::string> sheets;
    for (const auto& [name, bytes] : demo_harbour::Files()) sheets.insert(name);
    for (const auto& [name, bytes] : demo_enemies::Files()) sheets.insert(name);
    const struct {
        uint16_t type;
        const char* className;
        int16_t x, y;
        const char* sheet; // of the record; null for the classes that draw a fixed sheet or none
        uint16_t speed;
    } kinds[] = {
        {kButtonType, "FloorButton", kButtonX, kButtonY, "flipper_trigger.anm", 0},
        {kTrackType, "TrackPlatform", kTrackX, kTrackY, "elevator.anm", kTrackSpeed},
        {kBladeType, "PathHazard", kBladeX, kBladeY, "spinblade.anm", kBladeSpeed},
        {kRaftType, "PathPlatform", kRaftX, kRaftY, "lounge.anm", kRaftSpeed},
        {kSealType, "BossClearItem", kSealX, kSealY, nullptr, 0},
        {kMineType, "Mine", kMineX, kMineY, nullptr, 0},
        {kMineType, "Mine", kLowMineX, kLowMineY, nullptr, 0},
        {kBellsType, "AmbientSfxPeriodic", kBellsX, kBellsY, nullptr, 0},
        {kSurfType, "AmbientSfxLoop", kSurfX, kSurfY, nullptr, 0},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.className);
        std::vector<LevelObjectRecord> found = OfType(street, kind.type);
        std::erase_if(found, [&](const LevelObjectRecord& r) { return r.x != kind.x; });
        ASSERT_EQ(found.size(), 1u);
        const LevelObjectRecord& r = found[0];
        EXPECT_STREQ(EntityFactory::Row(r.type).className, kind.className);
        EXPECT_EQ(r.x, kind.x);
        EXPECT_EQ(r.y, kind.y);
        EXPECT_TRUE(harbour.Contains(FixedFromInt(r.x), FixedFromInt(r.y)));
        if (kind.sheet) {
            EXPECT_EQ(Asset(r), AssetNameTable::Find(kind.sheet));
            EXPECT_TRUE(sheets.count(kind.sheet));
        }
        if (kind.speed) {
            EXPECT_EQ(r.params[4] | r.params[5] << 8, kind.speed);
        }
    }
    // The mine loads both of its names; the seal's sheet is the scripted objects' relic.
    EXPECT_TRUE(sheets.count("mine.anm") && sheets.count("grimlet.anm"));
    EXPECT_EQ(EntityFactory::Row(kSurfType).extra[0], 0) << "surf";
    EXPECT_EQ(EntityFactory::Row(kBellsType).extra[0], 0) << "bells";

    const LevelObjectRecord button = OfType(street, kButtonType)[0], lift = OfType(street, kTrackType)[0];
    EXPECT_EQ(button.params[2], lift.params[1]) << "the button raises what the lift watches";
    EXPECT_EQ(lift.params[2], button.params[1]) << "the lift home brings the button back up";
    EXPECT_NE(button.params[1], button.params[2]);
    EXPECT_NE(lift.params[1], 0);

    const LevelObjectRecord seal = OfType(street, kSealType)[0];
    EXPECT_EQ(seal.params[0], kSealId);
    EXPECT_EQ(seal.params[1], 0) << "not gated";
    std::vector<LevelObjectRecord> doorways = OfTypeIn(street, kDoorwayType, harbour);
    ASSERT_EQ(doorways.size(), 1u);
    const LevelObjectRecord& doorway = doorways[0];
    EXPECT_EQ(doorway.params[0], kHarbourDoorwayId);
    EXPECT_EQ(doorway.params[2], 19) << "closed";
    EXPECT_EQ(doorway.params[3], 0) << "no taken flag: a flagged doorway would come up locked";
    EXPECT_NE(doorway.params[0], OfType(street, kDoorwayType)[0].params[0]) << "not the cellar's id";
    LayerRect passage{};
    ASSERT_TRUE(street.Rect16(doorway.params[1], &passage));
    EXPECT_EQ(passage.kind, EnvBase::kDoor_Room);
    EXPECT_EQ(passage.flags, kDoorModeWalkInOnly);
    EXPECT_TRUE(passage.Contains(FixedFromInt(doorway.x), FixedFromInt(doorway.y)));
    // The level spawns objects as the camera reaches them: the doorway stands in the first view from the
    // quay's door, so that its entry is watched from the start.
    LayerRect start{};
    ASSERT_TRUE(street.Rect16(kHarbourStart, &start));
    EXPECT_GE(doorway.x, kHarbourLeft * 16);
    EXPECT_LT(doorway.x, kHarbourLeft * 16 + 256);
    EXPECT_GT(doorway.x, FixedToInt(start.right)) << "clear of her arrival";
    // The seal lies in her way past the blade, in reach of her body, short of the water.
    EXPECT_GT(kSealX, kBladeRight * 16 + 15);
    EXPECT_LT(kSealX + 8, kWaterLeft * 16);
    EXPECT_LT(kSealY + 8, kFloorRow * 16);
    EXPECT_GT(kSealY - 8, kFloorRow * 16 - 34);
    // The mine floats past the seal, over the quay short of the water: its box clears her hit box (36 px
    // over her feet) as she walks under it, and lies within a small jump's reach. Flipped, its blast throws
    // her left, away from the water.
    const LevelObjectRecord mine = OfType(street, kMineType)[0];
    EXPECT_GT(kMineX, kSealX);
    EXPECT_LT(kMineX + demo_harbour::kMineBox[1], kWaterLeft * 16);
    const int mineBottom = kMineY + demo_harbour::kMineBox[3], herTop = kFloorRow * 16 - 1 - 36;
    EXPECT_LT(mineBottom, herTop);
    EXPECT_GE(mineBottom, herTop - 16);
    EXPECT_EQ(mine.params[6] & 0x10, 0x10) << "flipped";
    // The low mine floats over the far quay, past the water and short of the sea wall, with room beside it
    // to stand clear of its box; its box lies level with the whip's (30 to 22 px over her feet).
    ASSERT_EQ(OfType(street, kMineType).size(), 2u);
    const LevelObjectRecord low = OfType(street, kMineType)[1];
    EXPECT_EQ(low.x, kLowMineX);
    EXPECT_GT(kLowMineX + demo_harbour::kMineBox[0] - 48, (kWaterRight + 1) * 16);
    EXPECT_LT(kLowMineX + demo_harbour::kMineBox[1], kHarbourRight * 16);
    const int floor = kFloorRow * 16 - 1;
    EXPECT_LE(kLowMineY + demo_harbour::kMineBox[2], floor - 22);
    EXPECT_GE(kLowMineY + demo_harbour::kMineBox[3], floor - 30);
    EXPECT_EQ(low.params[6] & 0x10, 0) << "not flipped";
}

// A path traveller as the level builds it: the corner its box's probe finds, then the corners the
// trace lists from there.
struct Traced {
    uint8_t startType = 0;
    uint32_t count = 0;
    uint8_t end = 0;
    std::vector<FixedVec2> points;
};

Traced Trace(const Zd::CollisionLayer& layer, const LevelObjectRecord& r, const int16_t (&box)[4]) {
    Traced out;
    TileBody body;
    body.x = r.x, body.y = r.y;
    body.left = box[0], body.right = box[1], body.top = box[2], body.bottom = box[3];
    // The probes in the follower's order: the top edge right to left, then the bottom edge.
    const int32_t centre = (2 * r.x + box[0] + box[1]) / 2;
    const struct {
        int32_t x, y;
        uint8_t type;
    } probes[] = {{r.x + box[1], r.y + box[2], 21}, {centre, r.y + box[2], 20},
                  {r.x + box[0], r.y + box[2], 19}, {r.x + box[1], r.y + box[3], 18},
                  {centre, r.y + box[3], 17},       {r.x + box[0], r.y + box[3], 16}};
    for (const auto& probe : probes) {
        if (layer.GetTileType(uint16_t(probe.x), uint16_t(probe.y)) != probe.type) continue;
        out.startType = probe.type;
        PathTrace trace;
        out.points.assign(PathTrace::kMaxPoints + 1, FixedVec2{});
        out.points[0] = FixedVec2{FixedFromInt(r.x), FixedFromInt(r.y)};
        out.count = trace.Run(layer, {FixedFromInt(probe.x), FixedFromInt(probe.y)}, body, out.points.data(),
                              uint32_t(out.points.size()));
        out.points.resize(std::min<size_t>(out.count, out.points.size()));
        out.end = trace.end;
        break;
    }
    return out;
}

// The path cells under the path travellers: the lift climbs from level with the quay to level with the
// pier house's roof, the blade closes a loop of four corners on the lower quay, the raft runs from one
// side of the water to the other. Between its ends the lift's track is open to her, and its home is a
// hole in the quay it covers.
TEST(DemoTownTest, PathCellsLieUnderTheHarboursPathTravellers) {
    const Files files = TownFiles();
    std::vector<uint8_t> types;
    for (const auto& [name, bytes] : demo_level::Files())
        if (name == "types.typ") types = bytes;
    const std::vector<uint8_t>& layerBytes = files.at(kLayerName);
    Zd::CollisionLayer layer;
    ASSERT_TRUE(layer.Bind(layerBytes.data(), uint32_t(layerBytes.size()), types.data(),
                           uint32_t(types.size()), kLayerName));
    LayerFile street;
    ASSERT_TRUE(OpenLayer(files, kLayerName, street));
    const int16_t(&lift)[4] = demo_harbour::kLiftBox;

    const Traced track = Trace(layer, OfType(street, kTrackType)[0], lift);
    EXPECT_EQ(track.startType, kPathTopLeft);
    ASSERT_EQ(track.count, 2u);
    EXPECT_EQ(track.end, PathTrace::kEnd_DeadEnd);
    const FixedVec2 top = track.points[1];
    EXPECT_EQ(FixedToInt(top.x), kTrackX);
    EXPECT_EQ(FixedToInt(top.y) + lift[2], kTrackTopRow * 16) << "level with the roof";
    EXPECT_EQ(kTrackY + lift[2], kFloorRow * 16) << "level with the quay at home";
    // The roof starts where the lift ends and is solid; the track's cells are open to her.
    EXPECT_EQ(kTrackX + lift[1] + 1, kPierLeft * 16);
    const uint32_t pier = street.BlockAt(kPierLeft / 16, 0);
    EXPECT_EQ(street.Attribute(pier, kTrackTopRow, kPierLeft % 16), 1);
    EXPECT_EQ(street.Attribute(pier, kTrackTopRow - 1, kPierLeft % 16), 0);
    for (int row = kTrackTopRow; row <= kFloorRow; ++row)
        EXPECT_TRUE(PathTrace::IsPathType(layer.GetTileType(kTrackColumn * 16 + 8, uint16_t(row * 16 + 8))))
            << row;
    EXPECT_EQ(layer.GetTileType(kTrackColumn * 16 + 8, (kTrackTopRow - 1) * 16 + 8), 0);

    const Traced blade = Trace(layer, OfType(street, kBladeType)[0], demo_harbour::kBladeBox);
    EXPECT_EQ(blade.startType, kPathBottomLeft);
    EXPECT_EQ(blade.count, 4u);
    EXPECT_EQ(blade.end, PathTrace::kEnd_Closed);
    // Every side of its loop passes through her body's height on the quay (34 px from her feet).
    for (const FixedVec2& p : blade.points) {
        EXPECT_LE(FixedToInt(p.y) + demo_harbour::kBladeBox[2], kFloorRow * 16 - 1);
        EXPECT_GE(FixedToInt(p.y) + demo_harbour::kBladeBox[3], kFloorRow * 16 - 34);
    }

    const Traced raft = Trace(layer, OfType(street, kRaftType)[0], lift);
    EXPECT_EQ(raft.startType, kPathTopLeft);
    ASSERT_EQ(raft.count, 2u);
    EXPECT_EQ(raft.end, PathTrace::kEnd_DeadEnd);
    EXPECT_EQ(FixedToInt(raft.points[1].x) + lift[1], kWaterRight * 16 + 15) << "across to the far side";
    EXPECT_EQ(FixedToInt(raft.points[1].y), kRaftY);
    // Water under it; the quays on both sides.
    const auto attributeAt = [&](int column, int row) {
        return street.Attribute(street.BlockAt(uint32_t(column / 16), 0), uint32_t(row),
                                uint32_t(column % 16));
    };
    EXPECT_EQ(attributeAt(kWaterLeft, kFloorRow + 1), demo_level::kWater);
    EXPECT_EQ(attributeAt(kWaterLeft - 1, kFloorRow), demo_level::kSolid);
    EXPECT_EQ(attributeAt(kWaterRight + 1, kFloorRow), demo_level::kSolid);
}

// The street starts script 14 when she walks onto the quay; the script waits for her on the button, then
// writes the opening state into the doorway's entry of bank 1; it waits for her past the blade, where
// the seal is in view, then arms the seal.
TEST(DemoTownTest, TheHarbourScriptOpensTheDoorwayAndArmsTheSealWhenSheStandsOnTheButton) {
    const Files files = TownFiles();
    LayerFile street, script;
    ASSERT_TRUE(OpenLayer(files, kLayerName, street));
    ASSERT_TRUE(OpenLayer(files, kHarbourScriptName, script));
    const std::vector<LevelObjectRecord> streetRecords = Records(street);
    EXPECT_EQ(std::count_if(streetRecords.begin(), streetRecords.end(),
                            [](const LevelObjectRecord& r) {
                                return r.type == 210 && r.params[1] == kHarbourRect &&
                                       r.params[2] == kHarbourScript;
                            }),
              1);
    LayerRect quay{}, onButton{}, start{};
    ASSERT_TRUE(street.Rect16(kHarbourRect, &quay));
    ASSERT_TRUE(street.Rect16(kButtonRect, &onButton));
    ASSERT_TRUE(street.Rect16(kHarbourStart, &start));
    for (const LayerRect* r : {&quay, &onButton}) EXPECT_EQ(r->kind, EnvBase::kDoor_Marker);
    EXPECT_TRUE(quay.Contains(start.left, start.bottom)) << "a run from the quay's door starts it";
    EXPECT_TRUE(Inside(onButton, kButtonX, kButtonY));
    // Her body against the pier house still stands in it.
    EXPECT_TRUE(Inside(onButton, kPierLeft * 16 - 7, kFloorRow * 16 - 1));

    const std::vector<LevelObjectRecord> steps = Records(script);
    ASSERT_EQ(steps.size(), 4u);
    for (uint8_t key = 0; key < 4; ++key) EXPECT_EQ(steps[key].params[0], key);
    EXPECT_EQ(steps[0].type, 217);
    EXPECT_EQ(steps[0].params[1], kButtonRect);
    EXPECT_EQ(steps[1].type, 185);
    EXPECT_EQ(steps[1].params[1], OfType(street, kDoorwayType).back().params[0]);
    EXPECT_EQ(steps[1].params[2], 21) << "opening";
    EXPECT_LE(steps[1].params[3], 1) << "bank 1";
    EXPECT_EQ(steps[2].type, 217);
    EXPECT_EQ(steps[2].params[1], kPastBladeRect);
    EXPECT_EQ(steps[3].type, 195);
    EXPECT_EQ(steps[3].params[1], OfType(street, kSealType)[0].params[0]);
    EXPECT_EQ(steps[3].params[2], 1) << "armed";
    // Past the blade's loop, short of the seal, with the seal within a view of its left edge.
    LayerRect pastBlade{};
    ASSERT_TRUE(street.Rect16(kPastBladeRect, &pastBlade));
    EXPECT_EQ(pastBlade.kind, EnvBase::kDoor_Marker);
    EXPECT_GT(FixedToInt(pastBlade.left), kBladeRight * 16 + 15);
    EXPECT_LT(FixedToInt(pastBlade.left), kSealX);
    EXPECT_LT(kSealX - FixedToInt(pastBlade.left), 128) << "the camera holds her in the middle of the view";
    EXPECT_TRUE(Inside(pastBlade, kSealX, kFloorRow * 16 - 1));
}

// The harbour's sheets draw with inks their rows already hold: the lift and the button in the costume's
// row 0 of the master palette, the raft and the blade in its row 6; the mine in row 10 of the enemy
// palette. An unset ink would draw black.
TEST(DemoTownTest, TheHarbourSheetsDrawWithInksTheirRowsHold) {
    const std::vector<uint16_t> master = demo_heroine::MasterColors();
    for (uint8_t ink : demo_harbour::kLiftInks)
        EXPECT_NE(master[demo_harbour::kLiftRow * 16 + ink], 0) << int(ink);
    for (uint8_t ink : demo_harbour::kPathInks)
        EXPECT_NE(master[demo_harbour::kPathRow * 16 + ink], 0) << int(ink);
    std::vector<uint16_t> enemy(qzPaletteWriter::kColorCount, 0);
    demo_blocks::AddEnemyColors(enemy);
    for (uint8_t ink : demo_harbour::kMineInks)
        EXPECT_NE(enemy[demo_harbour::kMineRow * 16 + ink], 0) << int(ink);
}

// The square's people and creatures stand on the street's floor in the square's room, made by the
// classes the factory names, in their order from the arrival door to the gate: the boys (the second in
// the alternative shirt), the puppy shown by its save bit, the gulls on the shed's roof within a gull's
// reach of her head, the uncle under his script id, the guard blocking until her story bit.
TEST(DemoTownTest, TheSquaresPeopleAndCreaturesStandInOrderBeforeTheGate) {
    const Files files = TownFiles();
    LayerFile street;
    ASSERT_TRUE(OpenLayer(files, kLayerName, street));
    constexpr int16_t kFloor = kFloorRow * 16 - 1;
    const struct {
        uint16_t type;
        const char* className;
        int16_t x, y;
        int byte, value; // a record byte and what it holds
    } kinds[] = {
        {kBoyType, "TownsfolkNpc", kBoyXs[0], kFloor, 4, 0},
        {kBoyType, "TownsfolkNpc", kBoyXs[1], kFloor, 4, 1},
        {kPuppyType, "NpcPuppy", kPuppyX, kFloor, 3, 1},
        {kGullType, "AmbientGull", kGullXs[0], kGullY, 3, 0},
        {kGullType, "AmbientGull", kGullXs[1], kGullY, 3, 0},
        {kUncleType, "NpcUncle", kUncleX, kFloor, 0, kUncleId},
        {kGuardType, "ScriptedNpc", kGuardX, kFloor, 3, kBlockerRule},
        {kGuardType, "ScriptedNpc", kGuardX, kFloor, 5, kReleasedByStory},
    };
    const LayerRect street1 = RoomOf(street, 1);
    for (const auto& kind : kinds) {
        SCOPED_TRACE(std::string(kind.className) + " " + std::to_string(kind.x));
        EXPECT_STREQ(EntityFactory::Row(kind.type).className, kind.className);
        const std::vector<LevelObjectRecord> found = OfType(street, kind.type);
        const auto at = std::find_if(found.begin(), found.end(), [&](const LevelObjectRecord& r) {
            return r.x == kind.x && r.y == kind.y;
        });
        ASSERT_NE(at, found.end());
        EXPECT_EQ(at->params[kind.byte], kind.value);
        EXPECT_TRUE(Inside(street1, kind.x, kind.y));
        EXPECT_GT(kind.x, kSquareArrivalArea.right);
        EXPECT_LT(kind.x, kSquareGateColumn * 16);
    }
    EXPECT_EQ(kPuppyShownList, 3);
    EXPECT_LT(kBoyXs[1], kUncleX);
    EXPECT_LT(kUncleX, kGuardX);
    // The guard's body (6 px either side) stands clear of the uncle's reach, so she can talk before
    // she is held.
    EXPECT_LT(kUncleX + kUncleReach, kGuardX - 6);
    // The gulls perch on the shed's roof, within 50 px above her feet.
    for (int16_t x : kGullXs) {
        EXPECT_GE(x / 16, kShedLeft);
        EXPECT_LE(x / 16, kShedRight);
        EXPECT_EQ(kGullY + 1, kShedRoofRow * 16);
        EXPECT_LT(kFloor - kGullY, 50);
    }
    // The arrival door is a marker east of the square's cutscene rect.
    LayerRect arrival, entry;
    ASSERT_TRUE(street.Rect16(kSquareArrival, &arrival));
    ASSERT_TRUE(street.Rect16(kSquareRect, &entry));
    EXPECT_EQ(arrival.kind, EnvBase::kDoor_Marker);
    EXPECT_GT(FixedToInt(arrival.left), FixedToInt(entry.right));
}

// Coming near the uncle starts script 15: Return in his box (action 214 on his id), then his talk,
// pages with his portrait on the right whose texture the demo draws, then he takes the coffee beans.
TEST(DemoTownTest, TheUnclesScriptWaitsForReturnBesideHimAndStartsHisTalk) {
    const Files files = TownFiles();
    LayerFile street, script;
    ASSERT_TRUE(OpenLayer(files, kLayerName, street));
    const std::vector<LevelObjectRecord> records = Records(street);
    const auto start = std::find_if(records.begin(), records.end(), [](const LevelObjectRecord& r) {
        return r.type == 210 && r.params[1] == kUncleRect;
    });
    ASSERT_NE(start, records.end());
    EXPECT_EQ(start->params[2], kUncleScript);
    LayerRect rect, entry;
    ASSERT_TRUE(street.Rect16(kUncleRect, &rect));
    ASSERT_TRUE(street.Rect16(kSquareRect, &entry));
    EXPECT_EQ(rect.kind, EnvBase::kDoor_Marker);
    EXPECT_TRUE(Inside(rect, kUncleX, kFloorRow * 16 - 1));
    EXPECT_GT(FixedToInt(rect.left),
              FixedToInt(entry.right) + 64); // Return in the cutscene's rect is no talk
    ASSERT_TRUE(OpenLayer(files, kUncleScriptName, script));
    const std::vector<LevelObjectRecord> steps = Records(script);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].type, 214);
    EXPECT_EQ(steps[0].params[1], kUncleId);
    EXPECT_EQ(steps[0].params[2], kUncleReach);
    EXPECT_GE(steps[0].params[3], kUncleReachUp);
    EXPECT_EQ(steps[1].type, 184);
    EXPECT_EQ(steps[1].params[0], 1);
    EXPECT_EQ(P4(steps[1]), kUncleConversation);
    // Once the talk is closed he takes an item whose giving shows a banner.
    EXPECT_EQ(steps[2].type, ScriptActionGiveItem::kType);
    EXPECT_EQ(steps[2].params[0], 2);
    EXPECT_EQ(steps[2].params[1], kUncleTakenItem);
    EXPECT_NE(steps[2].params[2], 1) << "taken, not given";
    ASSERT_NE(ScriptActionGiveItem::TakeBanner(kUncleTakenItem), nullptr);
    EXPECT_STREQ(ScriptActionGiveItem::TakeBanner(kUncleTakenItem), kUncleTakenText);

    std::vector<uint8_t> bytes = StringTable();
    LocTable table;
    ASSERT_TRUE(table.Open(bytes.data(), bytes.size()));
    const std::vector<Section> pages = Conversation(table, kUncleConversation);
    ASSERT_EQ(pages.size(), 2u);
    for (const Section& page : pages) {
        EXPECT_FALSE(page.text.empty());
        EXPECT_EQ(page.right, kUnclePortrait);
    }
    std::set<std::string> drawn;
    for (const auto& [name, file] : demo_dialogue::Files()) drawn.insert(name);
    EXPECT_EQ(drawn.count(PortraitTable::Texture(kUnclePortrait, false, false)), 1u);
}

// The furthest frame a clip shows.
int16_t LastFrame(const AnimSequenceDesc* clip) {
    int16_t last = -1;
    for (uint32_t i = 0; clip && i < clip->stepCount; ++i)
        if (clip->steps[i].code >= 0) last = std::max(last, clip->steps[i].value);
    return last;
}

// Each sheet has every frame its class's clips show, in the palette row those clips draw with, and the
// inks it paints are coloured in that row; the boys' two rows differ in the shirt.
TEST(DemoTownTest, TheSquaresSheetsHoldTheFramesTheirClipsShowInColouredRows) {
    using namespace demo_townsfolk;
    std::vector<const AnimSequenceDesc*> clips;
    for (uint32_t n = 0; n < TownsfolkClips::kClipCount; ++n)
        for (uint32_t type : {kBoyType, kGuardType}) clips.push_back(TownsfolkClips::Clip(type, n));
    for (uint8_t state = 0; state < 32; ++state) clips.push_back(NpcUncle::SequenceOf(state));
    for (uint8_t state = 0; state < 32; ++state) clips.push_back(ChefNpc::SequenceOf(state));
    clips.push_back(&AmbientGull::StandingClip());
    clips.push_back(&AmbientGull::GlidingClip());
    clips.push_back(&AmbientGull::FlyingClip());
    for (uint32_t n = 0; n < 4; ++n) clips.push_back(&AmbientFish::Clip(false, n));
    clips.push_back(InteractiveProp::StartClip(kWeathervaneType, 0));
    clips.push_back(InteractiveProp::StartClip(kUpPromptType, 0));
    int checked = 0;
    for (const AnimSequenceDesc* clip : clips) {
        if (!clip) continue;
        const SheetInfo* sheet = FindSheet(clip->fileName);
        ASSERT_NE(sheet, nullptr) << clip->fileName;
        ++checked;
        EXPECT_LT(LastFrame(clip), int16_t(sheet->frames)) << sheet->name;
        EXPECT_EQ(clip->paletteRow, sheet->row) << sheet->name;
    }
    const std::vector<uint16_t> master = demo_heroine::MasterColors();
    for (const SheetInfo& sheet : Sheets()) {
        SCOPED_TRACE(sheet.name);
        const std::vector<uint16_t> colors = sheet.palette ? PaletteColors(sheet.palette) : master;
        for (uint32_t frame = 0; frame < sheet.frames; ++frame) {
            const std::vector<uint8_t> pixels = FramePixels(sheet, frame);
            ASSERT_FALSE(pixels.empty());
            std::set<uint8_t> inks(pixels.begin(), pixels.end());
            inks.erase(0);
            EXPECT_GE(inks.size(), 2u) << frame;
            for (uint8_t ink : inks) EXPECT_NE(colors[sheet.row * 16 + ink], 0) << frame << " " << int(ink);
        }
        EXPECT_TRUE(FramePixels(sheet, sheet.frames).empty());
    }
    EXPECT_GE(checked, 20);
    EXPECT_EQ(TownsfolkClips::AlternativeRow(kBoyType), int32_t(kBoyAltRow));
    EXPECT_NE(ShirtColor(kNpcPalette1, kBoyRow), ShirtColor(kNpcPalette1, kBoyAltRow));
    EXPECT_TRUE(FindSheet("npc_puppy.anm"));
}

// The shopkeeper, a townsfolk boy, stands in the shop's rect in the cellar's back room; the street's west
// door leads to the cave with Up, out of the way of the house's door and of where the area starts her.
TEST(DemoTownTest, TheShopkeeperStandsInTheBackRoomAndTheWestDoorLeadsToTheCave) {
    const Files files = TownFiles();
    LayerFile street;
    ASSERT_TRUE(OpenLayer(files, kLayerName, street));
    const std::vector<LevelObjectRecord> boys = OfType(street, kBoyType);
    const LayerRect back = RoomOf(street, kBackRoom);
    LayerRect shop, cave, house, start;
    ASSERT_TRUE(street.Rect16(kShopRect, &shop));
    ASSERT_TRUE(street.Rect16(kCaveDoor, &cave));
    ASSERT_TRUE(street.Rect16(kHouseDoor, &house));
    ASSERT_TRUE(street.Rect16(kStartDoor, &start));
    int inShop = 0;
    for (const LevelObjectRecord& boy : boys)
        inShop += shop.Contains(FixedFromInt(boy.x), FixedFromInt(boy.y)) &&
                  back.Contains(FixedFromInt(boy.x), FixedFromInt(boy.y));
    EXPECT_EQ(inShop, 1);
    EXPECT_TRUE(back.Contains(shop.left, shop.bottom - kFixedOne) &&
                back.Contains(shop.right, shop.bottom - kFixedOne));
    EXPECT_EQ(cave.flags, demo_level::kDoorModeUp);
    EXPECT_EQ(EnvBase::DoorKindToSceneIndex(int32_t(cave.kind) - 5),
              AssetNameTable::Find(demo_level::kSceneName));
    EXPECT_EQ(cave.target, demo_level::kTownArrival);
    EXPECT_LT(cave.right, house.left);
    EXPECT_LT(cave.right, start.left);
}

} // namespace demo_town_test
