#include "tools/qzDemoTown.h"

#include <algorithm>
#include <string>

#include "game/core/AssetNameTable.h"
#include "tools/qzDemoLevel.h"
#include "tools/qzLayerWriter.h"
#include "tools/qzLocTextWriter.h"
#include "tools/qzPaletteWriter.h"
#include "tools/qzSceneWriter.h"
#include "tools/qzTileSetWriter.h"

namespace demo_town {

namespace {

uint16_t AssetIndex(const char* name) {
    const int32_t index = AssetNameTable::Find(name);
    return index < 0 ? 0 : uint16_t(index);
}

// Inks of the town's palette row.
enum Ink : uint8_t {
    kClear = 0,
    kCobble,
    kCobbleDark,
    kStone,
    kMortar,
    kWood,
    kWoodDark,
    kLetter,
    kRoof,
};

enum Metatile : uint16_t {
    kEmpty = 0,
    kStreet = 1,
    kHouseWall = 2,
    kBoardLeft = 3,
    kBoardRight = 4,
    kPostLeft = 5, // the post at the tile's right edge, under the board's middle
    kPostRight = 6,
    kEaves = 7,
    kWindow = 8,
    kDoorway = 9,
};

std::vector<uint8_t> TileSet() {
    qzTileSetWriter writer;
    auto tile = [&writer](auto pixel) {
        std::vector<uint8_t> pixels(64);
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 8; ++x) pixels[y * 8 + x] = uint8_t(pixel(x, y));
        return writer.AddTile(pixels);
    };
    const uint32_t blank = tile([](uint32_t, uint32_t) { return kClear; });
    // Cobbles: rounded stones in offset rows with dark joints.
    const uint32_t cobble = tile([](uint32_t x, uint32_t y) {
        const uint32_t shifted = (x + (y / 4) * 2) % 4;
        return y % 4 == 3 || shifted == 3 ? kCobbleDark : kCobble;
    });
    // House stone: big blocks in courses.
    const uint32_t stone = tile([](uint32_t x, uint32_t y) {
        const uint32_t shifted = (x + (y / 4) * 4) % 8;
        return y % 4 == 3 || shifted == 0 ? kMortar : kStone;
    });
    const uint32_t roof = tile([](uint32_t x, uint32_t y) { return (x + y) % 4 == 0 ? kWoodDark : kRoof; });
    // The board, 32 x 16: a dark frame round three lines of lettering; tile (column 0-3, row 0-1).
    auto lettering = [&](uint32_t column, uint32_t row) {
        return tile([=](uint32_t x, uint32_t y) {
            const uint32_t bx = column * 8 + x, by = row * 8 + y;
            if (by == 0 || by == 15 || bx == 0 || bx == 31) return kWoodDark;
            const bool line = by == 4 || by == 8 || by == 12;
            const bool letter = bx >= 3 && bx <= 28 && (bx * 7 + by * 3) % 5 != 0;
            return line && letter ? kLetter : kWood;
        });
    };
    auto post = [&](bool atRight) {
        return tile([=](uint32_t x, uint32_t) {
            const bool wood = atRight ? x >= 5 : x <= 2;
            return wood ? (x == 5 || x == 2 ? kWoodDark : kWood) : kClear;
        });
    };
    writer.AddMetatile(blank, blank, blank, blank);
    writer.AddMetatile(cobble, cobble, cobble, cobble);
    writer.AddMetatile(stone, stone, stone, stone);
    writer.AddMetatile(lettering(0, 0), lettering(1, 0), lettering(0, 1), lettering(1, 1));
    writer.AddMetatile(lettering(2, 0), lettering(3, 0), lettering(2, 1), lettering(3, 1));
    writer.AddMetatile(blank, post(true), blank, post(true));
    writer.AddMetatile(post(false), blank, post(false), blank);
    writer.AddMetatile(roof, roof, stone, stone);
    // A shuttered window and a plank door in the house fronts.
    const uint32_t pane = tile([](uint32_t x, uint32_t y) {
        return x == 0 || x == 7 || y == 0 || y == 7 ? kWoodDark : x == 4 || y == 4 ? kWood : kLetter;
    });
    const uint32_t planks = tile([](uint32_t x, uint32_t) { return x % 3 == 0 ? kWoodDark : kWood; });
    writer.AddMetatile(pane, pane, pane, pane);
    writer.AddMetatile(planks, planks, planks, planks);
    return writer.Write();
}

std::vector<uint16_t> LayerPalette() {
    std::vector<uint16_t> colors(qzPaletteWriter::kColorCount, qzPaletteWriter::Color15(255, 0, 255));
    colors[kClear] = 0;
    colors[kCobble] = qzPaletteWriter::Color15(150, 140, 128);
    colors[kCobbleDark] = qzPaletteWriter::Color15(88, 80, 72);
    colors[kStone] = qzPaletteWriter::Color15(200, 184, 152);
    colors[kMortar] = qzPaletteWriter::Color15(128, 112, 96);
    colors[kWood] = qzPaletteWriter::Color15(176, 120, 64);
    colors[kWoodDark] = qzPaletteWriter::Color15(96, 56, 24);
    colors[kLetter] = qzPaletteWriter::Color15(32, 24, 16);
    colors[kRoof] = qzPaletteWriter::Color15(168, 56, 40);
    return colors;
}

struct Painter {
    qzLayerWriter& writer;
    qzLayerWriter::Block& block;
    void operator()(int column, int row, uint16_t metatile, uint8_t type) {
        block[size_t(row * 16 + column)] = writer.Word(metatile, type);
    }
};

// A sign at a column of its block: the board on two posts, open to her.
void AddSign(Painter& paint, int column) {
    paint(column, kFloorRow - 2, kBoardLeft, demo_level::kOpen);
    paint(column + 1, kFloorRow - 2, kBoardRight, demo_level::kOpen);
    paint(column, kFloorRow - 1, kPostLeft, demo_level::kOpen);
    paint(column + 1, kFloorRow - 1, kPostRight, demo_level::kOpen);
}

std::vector<uint8_t> StreetLayer() {
    qzLayerWriter writer(2, 1, qzLayerWriter::kFlag_Attribute5Bits);
    writer.SetTileSetAsset(AssetIndex("brindleport_pf.ts4"));
    writer.SetTileTypeAsset(AssetIndex("types.typ"));
    qzLayerWriter::Block west{}, east{};
    Painter paintW{writer, west}, paintE{writer, east};
    for (int row = kFloorRow; row < 16; ++row)
        for (int c = 0; c < 16; ++c) {
            paintW(c, row, kStreet, demo_level::kSolid);
            paintE(c, row, kStreet, demo_level::kSolid);
        }
    // The houses that close the street: walls under eaves.
    for (int row = 0; row < kFloorRow; ++row) {
        paintW(kLeftWall, row, row == 2 ? kEaves : kHouseWall, demo_level::kSolid);
        paintE(kRightWall - 16, row, row == 2 ? kEaves : kHouseWall, demo_level::kSolid);
    }
    // House fronts along the street, behind her: a roof edge, windows and a door.
    auto house = [](Painter& paint, int left, int right) {
        for (int c = left; c <= right; ++c) {
            paint(c, 3, kEaves, demo_level::kOpen);
            for (int row = 4; row < kFloorRow; ++row) paint(c, row, kHouseWall, demo_level::kOpen);
            if ((c - left) % 3 == 1) paint(c, 5, kWindow, demo_level::kOpen);
        }
        paint(left + 2, kFloorRow - 2, kDoorway, demo_level::kOpen);
        paint(left + 2, kFloorRow - 1, kDoorway, demo_level::kOpen);
    };
    house(paintW, 2, 6);
    house(paintW, 12, 15);
    house(paintE, 8, 13);
    AddSign(paintW, kSignColumn);
    AddSign(paintE, kNoticeColumn - 16);
    writer.SetCell(0, 0, writer.AddBlock(west));
    writer.SetCell(1, 0, writer.AddBlock(east));
    // Room 0 is the street; room 1 the same one screen high, so the camera holds still when she jumps.
    writer.AddRect8({0, 0, 511, 255});
    writer.AddRect8({0, demo_level::kScreenRoomTop, 511, demo_level::kScreenRoomBottom});
    writer.AddRect16(
        {kStart.left, kStart.top, kStart.right, kStart.bottom, demo_level::kDoorMarker, 0, 0, 0});
    for (const Rect& r : {kSignArea, kNoticeArea})
        writer.AddRect16({r.left, r.top, r.right, r.bottom, demo_level::kDoorMarker, 0, 0, 0});
    // The street's script: whichever sign she reads first starts its script; the other keeps the key
    // frame waiting for her.
    writer.AddActionRecord(212, 0, kSignRect, kSignScript);
    writer.AddActionRecord(212, 0, kNoticeRect, kNoticeScript);
    return writer.Write();
}

// A script layer holds no map worth drawing: one empty block and its actions.
qzLayerWriter ScriptLayer() {
    qzLayerWriter writer(1, 1, qzLayerWriter::kFlag_Attribute5Bits);
    writer.SetTileSetAsset(AssetIndex("brindleport_pf.ts4"));
    writer.SetTileTypeAsset(AssetIndex("types.typ"));
    writer.AddBlock(qzLayerWriter::Block{});
    return writer;
}

std::vector<uint8_t> SignScript() {
    qzLayerWriter writer = ScriptLayer();
    writer.AddActionRecord(184, 0, 0, kYesKeyFrame, kNoKeyFrame, kSignConversation);
    writer.AddActionRecord(184, kYesKeyFrame, 0, kEndKeyFrame, kEndKeyFrame, kYesConversation);
    writer.AddActionRecord(184, kNoKeyFrame, 0, kEndKeyFrame, kEndKeyFrame, kNoConversation);
    return writer.Write();
}

std::vector<uint8_t> NoticeScript() {
    qzLayerWriter writer = ScriptLayer();
    writer.AddActionRecord(184, 0, 0, 0, 0, kNoticeConversation);
    return writer.Write();
}

std::vector<uint8_t> Scene() {
    qzSceneWriter scene(qzPaletteWriter::WriteScenePalettes(LayerPalette(), qzPaletteWriter::TestPalette()));
    scene.AddLayer(AssetIndex(kLayerName));
    return scene.Write();
}

} // namespace

const std::vector<Page>& Pages() {
    // Letters, digits and . ! - only: the demo's bitmap font has no other marks.
    static const std::vector<Page> kPages = {
        {kSignConversation,
         "HARBOUR NOTICE. The ferry leaves at first light. Travellers sign the book below.", 2,
         kHeroinePortrait, kHarbourPortrait, true, true, 0},
        {kSignConversation + 1, "A pen hangs from the book on a string. Sign your name - yes or no.", 1,
         kHeroinePortrait, kHarbourPortrait, false, false, 2},
        {kYesConversation, "Your name is in the book. The ferry will wait for you at first light.", 2,
         kHeroinePortrait, kHarbourPortrait, true, true, 0},
        {kNoConversation, "You leave the pen where it hangs. The ferry will sail without you.", 2,
         kHeroinePortrait, kHarbourPortrait, true, true, 0},
        {kNoticeConversation, "LOST. One grey cat. Answers to nothing. Ask at the bakery.", 1,
         kHeroinePortrait, kHarbourPortrait, true, true, 0},
    };
    return kPages;
}

const std::vector<uint16_t>& Ends() {
    static const std::vector<uint16_t> kEnds = {kSignConversation + 2, kYesConversation + 1,
                                                kNoConversation + 1, kNoticeConversation + 1};
    return kEnds;
}

void AddConversations(qzLocTextSource& source) {
    // Sections run on from a conversation's first page to the end marker after its last.
    std::vector<qzConversationSection> run;
    uint16_t first = 0;
    auto flush = [&] {
        if (!run.empty()) AddConversation(source, first, run);
        run.clear();
    };
    for (const Page& page : Pages()) {
        if (run.empty() || page.section != first + run.size()) {
            flush();
            first = page.section;
        }
        qzConversationSection section{page.text, {{"Speaker", std::to_string(page.speaker)}}};
        if (page.yesNo) section.keys.push_back({"IsYesNo", std::to_string(page.yesNo)});
        if (page.left) section.keys.push_back({"LeftPortraitAnim", page.left});
        if (page.right) section.keys.push_back({"RightPortraitAnim", page.right});
        if (page.leftNew) section.keys.push_back({"LeftNewChar", "1"});
        if (page.rightNew) section.keys.push_back({"RightNewChar", "1"});
        run.push_back(section);
        // The section after the last page closes the conversation.
        if (std::find(Ends().begin(), Ends().end(), page.section + 1) != Ends().end())
            run.push_back({"", {{"ConversationEnd", "1"}}});
    }
    flush();
}

std::vector<uint8_t> StringTable() {
    qzLocTextSource source = MakeDemoLocTextSource();
    AddConversations(source);
    return WriteLocText(source);
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> Files() {
    return {
        {kLayerName, StreetLayer()},
        {kSignScriptName, SignScript()},
        {kNoticeScriptName, NoticeScript()},
        {"brindleport_pf.ts4", TileSet()},
        {"brindleport_pf_pal.scn",
         qzPaletteWriter::WriteScenePalettes(LayerPalette(), qzPaletteWriter::TestPalette())},
        {kSceneName, Scene()},
    };
}

} // namespace demo_town
