// End to end on demo data with one entry broken: the broken file's fault is reported once, however many
// frames meet it, and the game runs on.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/resource/qzPakArchive.h"
#include "engine/particles/qzEffectBank.h"
#include "engine/platform/ScanSaveSlotsJob.h"
#include "engine/resource/qzResourceHandle.h"
#include "engine/state/qzStateManager.h"
#include "game/flow/MovieWorld.h"
#include "game/progress/SaveGame.h"
#include "game/ui/FileMenu.h"
#include "game/ui/TitleScreen.h"
#include "tests/game/e2e/MenuLines.h"
#include "tests/game/e2e/RouteTown.h"
#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoTown.h"
#include "tools/qzDemoWarpRooms.h"

using namespace game_run;

namespace {

// Rewrites one entry of a pak file in place: its bytes, and through the entry its name's bytes and its
// size (a smaller size cuts it); false when the pak has no such entry.
bool EditPakEntryView(const std::string& pakPath, const std::string& entryName,
                      const std::function<void(qzPakEntryView& entry, uint32_t& size)>& edit) {
    std::string text = ReadFile(pakPath);
    std::vector<uint8_t> bytes(text.begin(), text.end());
    std::vector<qzPakEntryView> entries;
    if (!qzPakArchive::Parse(bytes.data(), uint32_t(bytes.size()), kResourceNameMax - 1, pakPath.c_str(),
                             &entries))
        return false;
    for (qzPakEntryView& entry : entries) {
        if (entryName != std::string(entry.name, entry.nameLength)) continue;
        uint32_t size = entry.size;
        edit(entry, size);
        // The entry's header lies just before its name; its size field is the header's last word.
        std::memcpy(const_cast<char*>(entry.name) - sizeof(uint32_t), &size, sizeof size);
        std::ofstream(pakPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return true;
    }
    return false;
}

// Rewrites the bytes of one entry of a pak file in place; false when the pak has no such entry.
bool EditPakEntry(const std::string& pakPath, const std::string& entryName,
                  const std::function<void(uint8_t* data, uint32_t size)>& edit) {
    return EditPakEntryView(pakPath, entryName,
                            [&](qzPakEntryView& entry, uint32_t&) { edit(entry.data, entry.size); });
}

// How often each error line (an "(ERROR)" or "Panicf" line) of a log was written.
std::map<std::string, int> ErrorLineCounts(const std::string& log) {
    std::map<std::string, int> counts;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.find("(ERROR)") != std::string::npos || line.rfind("Panicf ", 0) == 0) ++counts[line];
    return counts;
}

} // namespace

// The heroine's sheet claims one frame set: every frame of hers but the first lies outside it. She walks
// both ways for 240 frames, asking for such frames all the while; the sheet's line comes once. Her
// floor box comes from the sheet too, so she drops through and is set back again and again; the run
// stops before the falls use up her health.
TEST(BrokenData, ASheetShortOfFrameSetsIsReportedOnceOverTwoHundredFortyFrames) {
    constexpr const char* kEntry = "global:tavinka.anm";
    constexpr const char* kSheet = "tavinka.anm"; // as the game asks for it
    constexpr int kLastFrame = 240;
    const std::string root = CopyProgramAndData("short-sheet-program");
    ASSERT_TRUE(EditPakEntry(root + "/data/global.pak", kEntry, [](uint8_t* data, uint32_t size) {
        ASSERT_GT(size, 8u);
        data[6] = 1; // frame-set count
        data[7] = 0;
    }));

    std::string script;
    for (int frame = 20; frame < kLastFrame; frame += 120)
        script += std::to_string(frame) + " down Right\n" + std::to_string(frame + 50) + " up Right\n" +
                  std::to_string(frame + 60) + " down Left\n" + std::to_string(frame + 110) + " up Left\n";
    script += std::to_string(kLastFrame) + " probe\n";
    const std::string log = RunScript("short-sheet", script, kLastFrame, {}, root + "/bin/gorvosgambit");

    int sheetLines = 0;
    for (const auto& [line, count] : ErrorLineCounts(log)) {
        SCOPED_TRACE(line);
        if (line.find(std::string("outside sheet ") + kSheet) != std::string::npos) sheetLines += count;
        // A fault met every frame would give hundreds; a file missing from a room's list comes back
        // with each visit, a few times at most.
        EXPECT_LE(count, 4) << "an error line written over and over";
    }
    EXPECT_EQ(sheetLines, 1) << log;
    fs::remove_all(root);
}

namespace {

// At the town's start, under the state the file select stores as it starts the slot (so that the slot
// as written is what it keeps).
SavedRun InTown() {
    return {{}, 0, 12, 0, demo_town::kStartDoor, FileMenu::kFirstAreaState, demo_town::kSceneName, 0};
}

// One way of breaking a file of the town's level in a copy of the demo data.
struct LevelBreak {
    const char* what;
    const char* entry; // in global.pak
    std::function<void(qzPakEntryView& entry, uint32_t& size)> edit;
};

// From the town's save the slot is continued; the town cannot be built, so it is never entered: a line
// names the broken file once, no palette is asked for in its name's stead, no level runs, the title
// comes back and the save file is as it was.
void ExpectNotEnteredAndBackAtTheTitle(const LevelBreak& broken, const char* fileName) {
    SCOPED_TRACE(broken.what);
    constexpr int kLastFrame = 700;
    const std::string root = CopyProgramAndData("broken-level-program");
    ASSERT_TRUE(EditPakEntryView(root + "/data/global.pak", broken.entry, broken.edit));
    const SavedRun inTown = InTown();
    std::string saved;
    std::string savePath;
    std::string script = StartFirstSlot();
    for (int frame = 100; frame <= kLastFrame; frame += 20) script += std::to_string(frame) + " probe\n";
    const std::string log = RunProgram(
        "broken-level", script, "Probe: frame " + std::to_string(kLastFrame) + " ",
        [&](const std::string& home) {
            WriteSavedRun(home, inTown);
            savePath = home + "/Corvane/gorvosgambit/save0.sav";
            saved = ReadFile(savePath);
        },
        root + "/bin/gorvosgambit");

    int naming = 0;
    for (const auto& [line, count] : ErrorLineCounts(log)) {
        SCOPED_TRACE(line);
        if (line.find(fileName) == std::string::npos) continue;
        ++naming;
        EXPECT_EQ(count, 1) << "the broken file named more than once";
    }
    EXPECT_GE(naming, 1) << log;
    EXPECT_EQ(log.find("no file_pal.scn"), std::string::npos) << log;
    EXPECT_EQ(ProbesOf(log).size(), 0u) << "a level ran";
    EXPECT_NE(log.find("back to the title"), std::string::npos) << log;
    const std::vector<MenuLine> menus = MenuLinesOf(log);
    ASSERT_FALSE(menus.empty()) << log;
    EXPECT_EQ(menus.back().frame, kLastFrame);
    EXPECT_EQ(menus.back().screen, TitleScreen::kScreenType) << log;
    // The file select writes the save as it starts the slot (with its own stamps); the slot's state,
    // place, health and gems come back as they were.
    const auto slotA = [](const std::string& file) {
        if (file.size() < kSaveFileSize) return std::vector<int>{};
        GameData& data = GameData::Get();
        data.Init(reinterpret_cast<const uint8_t*>(file.data()) + kSaveHeaderSize + SaveData::kGameDataOffset,
                  SaveData::kGameDataSize);
        const GameLocation l = data.SlotLocation(0);
        return std::vector<int>{l.stateNumber, l.levelIndex, l.room,        l.playfield,
                                l.x,           l.y,          data.Health(), data.Gems()};
    };
    ASSERT_FALSE(slotA(saved).empty());
    EXPECT_EQ(slotA(ReadFile(savePath)), slotA(saved)) << "the slot changed";
    fs::remove_all(root);
}

} // namespace

// The town's only playfield cut, zeroed, random or missing: the town has no rooms to stand in.
TEST(BrokenData, ATownWhosePlayfieldCannotBeReadIsNotEnteredAndTheTitleComesBack) {
    const std::string entry = std::string("global:") + demo_town::kLayerName;
    const LevelBreak breaks[] = {
        {"cut", entry.c_str(), [](qzPakEntryView&, uint32_t& size) { size /= 2; }},
        {"zeroed", entry.c_str(), [](qzPakEntryView& e, uint32_t&) { std::memset(e.data, 0, e.size); }},
        {"random", entry.c_str(),
         [](qzPakEntryView& e, uint32_t&) {
             std::mt19937 bytes(72);
             for (uint32_t i = 0; i < e.size; ++i) e.data[i] = uint8_t(bytes());
         }},
        // The entry's name no longer the one the scene names.
        {"missing", entry.c_str(),
         [](qzPakEntryView& e, uint32_t&) { const_cast<char*>(e.name)[e.nameLength - 1] = 'x'; }},
    };
    for (const LevelBreak& broken : breaks) ExpectNotEnteredAndBackAtTheTitle(broken, demo_town::kLayerName);
}

// A zeroed tile-type set has no type with a solid face: every floor would be open.
TEST(BrokenData, AZeroedTileTypeSetIsNotPlayedAndTheTitleComesBack) {
    ExpectNotEnteredAndBackAtTheTitle(
        {"zeroed", "global:types.typ", [](qzPakEntryView& e, uint32_t&) { std::memset(e.data, 0, e.size); }},
        "types.typ");
}

// Files the short route from the town's save meets that were broken without a word: each is named in
// one line that says what is wrong with it, once, however often the game meets it.
TEST(BrokenData, SilentBrokenFilesAreNamedInOneLineOnce) {
    constexpr int kLastFrame = 120;
    const auto zero = [](qzPakEntryView& e, uint32_t&) { std::memset(e.data, 0, e.size); };
    // A few steps right to the harbour sign, then Return there asks for its script layer.
    const std::string toTheSign = Hold(70, 90, "Right") + Press(110, "Return");
    const std::string signScript = std::string("global:") + demo_town::kSignScriptName;
    const struct {
        const char* what;
        const char* pak;
        const char* entry;
        std::function<void(qzPakEntryView& entry, uint32_t& size)> edit;
        const char* name;  // as the line names it
        const char* fault; // what the line says of it
        std::string keys = {};
    } cases[] = {
        {"the harbour sign's script layer zeroed", "global.pak", signScript.c_str(), zero,
         demo_town::kSignScriptName, "holds no records, no script starts", toTheSign},
        {"the harbour sign's script layer cut", "global.pak", signScript.c_str(),
         [](qzPakEntryView&, uint32_t& size) { size /= 2; }, demo_town::kSignScriptName, "is refused",
         toTheSign},
        {"the town's tile set zeroed", "global.pak", "global:brindleport_pf.ts4", zero, "brindleport_pf.ts4",
         "holds no metatiles"},
        {"the title's effect bank zeroed", "global.pak", "global:fx_title_screen.pfb", zero,
         "fx_title_screen.pfb", "holds no effects"},
        {"the title's effect bank with an effect count of -1", "global.pak", "global:fx_title_screen.pfb",
         [](qzPakEntryView& e, uint32_t&) {
             const int32_t none = -1;
             std::memcpy(e.data + offsetof(qzEffectBankHeader, effectCount), &none, sizeof none);
         },
         "fx_title_screen.pfb", "below zero, read as empty"},
        {"the engine's start-up script missing", "autoload.pak", "_engine:qzcommon.lua",
         [](qzPakEntryView& e, uint32_t&) { const_cast<char*>(e.name)[e.nameLength - 1] = 'x'; },
         "_engine:qzcommon.lua", "is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string root = CopyProgramAndData("silent-file-program");
        ASSERT_TRUE(EditPakEntryView(root + "/data/" + c.pak, c.entry, c.edit));
        const std::string log = RunFromSave("silent-file", c.keys + std::to_string(kLastFrame) + " probe\n",
                                            kLastFrame, InTown(), root + "/bin/gorvosgambit");
        int said = 0, naming = 0;
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);) {
            said += line.find(c.name) != std::string::npos && line.find(c.fault) != std::string::npos;
            naming += line.find(c.name) != std::string::npos;
        }
        EXPECT_EQ(said, 1) << log;
        EXPECT_EQ(naming, 1) << log;
        fs::remove_all(root);
    }
}

// Files that many readers meet: the menus' font (each label and size of the title and the file select,
// built again at every change), the town's tile set cut in half (each atlas of it) and a zeroed sheet
// (looked up at the level's load, asked for a frame on every frame drawn). Each is named in one line,
// once, from the start through the file select into the level (in the town, down the house's stairs
// into the cellar and its atlas), and that line says what is wrong.
TEST(BrokenData, AFileManyReadersMeetIsNamedInOneLine) {
    struct Break {
        const char* pak;
        const char* entry;
        std::function<void(qzPakEntryView& entry, uint32_t& size)> edit;
        const char* name;  // as the lines name it
        const char* fault; // what its line says of it
    };
    const auto zero = [](qzPakEntryView& e, uint32_t&) { std::memset(e.data, 0, e.size); };
    // Room 13's arrival (where room 12's Up door leads), where the chef stands from the start.
    SavedRun folkRoom;
    folkRoom.door = uint8_t(demo_level::kCaveRoomDoors[36 - demo_level::kCaveRoomsDoor].door.target);
    const struct {
        const char* what;
        SavedRun save;
        std::vector<Break> breaks;
        std::string keys;
        int lastFrame;
        int room; // where she is at the end
    } runs[] = {
        {"the font zeroed and the town's tile set cut",
         InTown(),
         {{"autoload.pak", "_fonts:inconsolata.otf", zero, "inconsolata.otf", "is not a font"},
          {"global.pak", "global:brindleport_pf.ts4", [](qzPakEntryView&, uint32_t& size) { size /= 2; },
           "brindleport_pf.ts4", "outside tile set"}},
         Hold(40, 52, "Left") + Press(70, "Up"),
         200,
         int(demo_town::kCellarRoom)},
        {"the chef's sheet zeroed",
         folkRoom,
         {{"global.pak", "global:npc_chef.anm", zero, "npc_chef.anm", "holds no frame sets"}},
         "",
         90,
         int(demo_level::kFolkRoom)},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.what);
        const std::string root = CopyProgramAndData("many-readers-program");
        for (const Break& broken : run.breaks)
            ASSERT_TRUE(EditPakEntryView(root + "/data/" + broken.pak, broken.entry, broken.edit));
        const std::string log =
            RunFromSave("many-readers", run.keys + std::to_string(run.lastFrame) + " probe\n", run.lastFrame,
                        run.save, root + "/bin/gorvosgambit");
        const std::vector<Probe> probes = ProbesOf(log);
        ASSERT_EQ(probes.size(), 1u) << "the level did not run";
        EXPECT_EQ(probes[0].room, run.room);
        for (const Break& broken : run.breaks) {
            SCOPED_TRACE(broken.name);
            std::vector<std::string> naming;
            std::string named;
            std::istringstream lines(log);
            for (std::string line; std::getline(lines, line);)
                if (line.find(broken.name) != std::string::npos) naming.push_back(line), named += line + "\n";
            EXPECT_EQ(naming.size(), 1u) << named;
            if (naming.empty()) continue;
            EXPECT_NE(naming[0].find(broken.fault), std::string::npos) << named;
        }
        fs::remove_all(root);
    }
}

// The intro's first key frame claims 16,383 x 16,383 (a gigabyte of decoder memory): it is refused before
// it is decoded, with one line naming the movie, and the title follows. The run's start state plays the
// intro's movie: its state table's "Preview" record is given the intro's movie index.
TEST(BrokenData, AnIntroKeyFrameClaimingTheLargestSizeIsRefusedWithALineAndTheTitleFollows) {
    constexpr size_t kFirstFrame = 32 + 12; // the IVF header and the first frame's header
    const std::string root = CopyProgramAndData("huge-frame-program");
    ASSERT_TRUE(EditPakEntry(
        root + "/data/autoload.pak", qzStateManager::kStateTableName, [](uint8_t* data, uint32_t size) {
            const std::string table(reinterpret_cast<const char*>(data), size);
            const std::string name("Preview\0", 8);
            const size_t at = table.find(name);
            ASSERT_NE(at, std::string::npos);
            const size_t index = at + qzStateTableEntry::kNameSize + MovieWorld::kMovieIndexAt;
            ASSERT_LE(index + 4, size_t(size));
            std::memset(data + index, 0, 4); // the intro's movie
        }));
    ASSERT_TRUE(
        EditPakEntry(root + "/data/movies.pak", "global:movie_qz.ivf", [](uint8_t* data, uint32_t size) {
            ASSERT_GT(size, kFirstFrame + 10);
            ASSERT_EQ(data[kFirstFrame + 3], 0x9d); // the key frame's start code
            for (size_t at : {kFirstFrame + 6, kFirstFrame + 8}) data[at] = 0xFF, data[at + 1] = 0x3F;
        }));
    const std::string log =
        RunProgram("huge-frame", "30 probe\n", "MenuProbe: frame 30 ", {}, root + "/bin/gorvosgambit");
    int said = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        said += line.find("movie_qz.ivf: a key frame of 16383 x 16383") != std::string::npos;
    EXPECT_EQ(said, 1) << log;
    const std::vector<MenuLine> menus = MenuLinesOf(log);
    ASSERT_FALSE(menus.empty()) << log;
    EXPECT_EQ(menus.back().screen, TitleScreen::kScreenType);
    fs::remove_all(root);
}

// The summer costume's sheet cut in half or zeroed, and a save at the forest's wardrobe made in that
// costume. The save still plays: she starts in her own dress on the floor, and the slot says so. At the
// wardrobe the swap into the costume does not happen: the fade comes and goes, she stays in her dress
// and on her feet, and the wardrobe's save keeps her dress. One line names the file.
TEST(BrokenData, ASummerCostumeWhoseSheetCannotBeReadIsNotWornAndItsSaveStillPlays) {
    using namespace demo_warp_rooms;
    constexpr const char* kSheet = "summer_tavinka.anm";
    constexpr int kWalkFrom = 45, kWalkTo = 122, kPress = 140, kShotBefore = 130, kEnd = kPress + 200;
    const LevelBreak breaks[] = {
        {"cut", "global:summer_tavinka.anm", [](qzPakEntryView&, uint32_t& size) { size /= 2; }},
        {"zeroed", "global:summer_tavinka.anm",
         [](qzPakEntryView& e, uint32_t&) { std::memset(e.data, 0, e.size); }},
    };
    const auto costumeOf = [](const std::vector<uint8_t>& block) {
        uint32_t word = 0xFFFFFFFF;
        if (block.size() >= GameData::kCostumeOffset + 4)
            std::memcpy(&word, block.data() + GameData::kCostumeOffset, 4);
        return word;
    };
    // Her pixels in a costume's dress colour, over her 32 x 48 drawing at a probe's place.
    const auto dressPixels = [](const std::string& shot, const Probe& her, uint8_t costume) {
        const Rgb dress = DrawnEntry(demo_heroine::CostumeColors(costume)[demo_heroine::kDress]);
        return CountColour(shot, her, her.x - 16, her.x + 15, her.y - 47, her.y, dress);
    };
    for (const LevelBreak& broken : breaks) {
        SCOPED_TRACE(broken.what);
        const std::string root = CopyProgramAndData("summer-sheet-program");
        ASSERT_TRUE(EditPakEntryView(root + "/data/global.pak", broken.entry, broken.edit));
        SavedRun save = InOwnLevel(kForestScene, kArea, kArrival);
        save.costume = 1;
        const std::string shots = TempDir("summer-sheet-shots");
        const std::string script = EveryFrame(1, kEnd) + Hold(kWalkFrom, kWalkTo, "Left") +
                                   Press(kPress, "Return") + TakeShot(shots, kShotBefore) +
                                   TakeShot(shots, kEnd);
        std::string home;
        const std::string log = RunScript(
            "summer-sheet", script, kEnd,
            [&](const std::string& h) {
                WriteSavedRun(h, save);
                home = h;
            },
            root + "/bin/gorvosgambit");
        const std::vector<Probe> probes = ProbesOf(log);
        ASSERT_FALSE(probes.empty()) << log.substr(0, 4000);

        // On her feet from the first frame to the last, unhurt, at the wardrobe when Return is pressed.
        const Probe& landed = At(probes, kAfterFadeIn);
        for (const Probe& p : probes) {
            if (p.frame < kAfterFadeIn) continue;
            ASSERT_EQ(p.y, landed.y) << "she left the floor at frame " << p.frame;
            ASSERT_EQ(p.health, landed.health) << "frame " << p.frame;
            ASSERT_EQ(p.room, int(kRoom)) << "frame " << p.frame;
        }
        const Probe& stood = At(probes, kPress);
        EXPECT_GE(stood.x, kWardrobeArea.left) << "she is not at the wardrobe";
        EXPECT_LE(stood.x, kWardrobeArea.right);
        EXPECT_EQ(At(probes, kEnd).frame, kEnd);

        // The slot names her dress from the start and after the wardrobe; so does the wardrobe's save,
        // made where she stood.
        const std::vector<route_town::Block> blocks = route_town::BlocksOf(log);
        ASSERT_FALSE(blocks.empty());
        for (const route_town::Block& b : blocks) EXPECT_EQ(costumeOf(b.bytes), 0u) << "frame " << b.frame;
        const std::vector<uint8_t> saved = route_town::SavedBlock(route_town::SavePath(home));
        ASSERT_FALSE(saved.empty()) << "nothing saved";
        EXPECT_EQ(costumeOf(saved), 0u);
        EXPECT_EQ(FixedToInt(route_town::LocationOf(saved).x), stood.x) << "the wardrobe did not save";

        // Drawn in her own dress before the wardrobe and after it.
        for (const int frame : {kShotBefore, kEnd}) {
            SCOPED_TRACE(frame);
            EXPECT_GE(dressPixels(ShotFile(shots, frame), At(probes, frame), 0), 40);
        }

        int naming = 0;
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);) naming += line.find(kSheet) != std::string::npos;
        EXPECT_EQ(naming, 1) << log;
        fs::remove_all(root);
    }
}
