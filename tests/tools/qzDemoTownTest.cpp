#include "tools/qzDemoTown.h"

#include <gtest/gtest.h>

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
    ASSERT_EQ(records.size(), 2u);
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
    for (uint16_t first : {kSignConversation, kYesConversation, kNoConversation, kNoticeConversation}) {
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

} // namespace
