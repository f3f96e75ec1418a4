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
#include "game/script/PortraitTable.h"
#include "game/ui/LocTable.h"
#include "game/world/EnvBase.h"
#include "game/world/LevelObjectSpawn.h"
#include "tools/qzDemoDialogue.h"
#include "tools/qzDsFontWriter.h"

namespace {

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

std::vector<LevelObjectRecord> Records(const LayerFile& layer) {
    std::vector<LevelObjectRecord> records;
    for (uint32_t i = 0; i < layer.ObjectCount(); ++i)
        records.push_back(ReadLevelObjectRecord(layer.ObjectRecord(i)));
    return records;
}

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
         {kSignConversation, kYesConversation, kNoConversation, kNoticeConversation, kSquareConversation}) {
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
                             {kHouseRect, kSaveScript, kSaveScriptName}};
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
                                                      {195}, {184}, {180}, {202}};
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
    EXPECT_EQ(steps[8][0].params[1], 1);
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
TEST(DemoTownTest, TheCrystalSavesOnReturnAndWaitsAgain) {
    const Files files = TownFiles();
    LayerFile script;
    ASSERT_TRUE(OpenLayer(files, kSaveScriptName, script));
    const std::vector<LevelObjectRecord> records = Records(script);
    ASSERT_EQ(records.size(), 3u);
    const uint16_t types[3] = {215, 198, 199};
    for (uint8_t i = 0; i < 3; ++i) {
        EXPECT_EQ(records[i].type, types[i]) << int(i);
        EXPECT_EQ(records[i].params[0], i);
    }
    EXPECT_EQ(records[0].params[1], kCrystalRect);
    EXPECT_EQ(records[2].params[1], 0);
}

} // namespace
