// End to end on demo data with one entry broken: the broken file's fault is reported once, however many
// frames meet it, and the game runs on.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/resource/qzPakArchive.h"
#include "engine/resource/qzResourceHandle.h"
#include "tests/game/e2e/GameRun.h"

using namespace game_run;

namespace {

// Rewrites the bytes of one entry of a pak file in place; false when the pak has no such entry.
bool EditPakEntry(const std::string& pakPath, const std::string& entryName,
                  const std::function<void(uint8_t* data, uint32_t size)>& edit) {
    std::string text = ReadFile(pakPath);
    std::vector<uint8_t> bytes(text.begin(), text.end());
    std::vector<qzPakEntryView> entries;
    if (!qzPakArchive::Parse(bytes.data(), uint32_t(bytes.size()), kResourceNameMax - 1, pakPath.c_str(),
                             &entries))
        return false;
    for (const qzPakEntryView& entry : entries) {
        if (entryName != std::string(entry.name, entry.nameLength)) continue;
        edit(entry.data, entry.size);
        std::ofstream(pakPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return true;
    }
    return false;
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
