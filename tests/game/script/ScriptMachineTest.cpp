#include "game/script/ScriptMachine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "game/level/Chest.h"
#include "game/blocks/ColourBlock.h"
#include "tests/game/script/ScriptTestSupport.h"
#include "tests/support/LogCapture.h"

namespace script_machine_test {

using namespace script_test;

constexpr const char* kMain = "cave_pf_1.lyr";
constexpr const char* kSecond = "cave_pf_1_s1.lyr";

class ScriptMachineTest : public ::testing::Test {
protected:
    GameLayer* Playfield(const std::vector<FakeAct>& fakes, const char* name = kMain) {
        return level.AddPlayfield(name, FakeLayer(fakes).Write());
    }
    size_t Count(const std::string& call) const {
        size_t n = 0;
        for (const std::string& c : Calls()) n += c == call ? 1 : 0;
        return n;
    }
    ScriptLevel level;
};

// What one frame of key frame 0 does with the statuses of its two actions: key frames 1 and 5 hold
// a running action each.
TEST_F(ScriptMachineTest, KeyFrameResultsJumpHoldAdvanceOrEnd) {
    const struct {
        uint8_t first, second, firstJump, secondJump;
        int expectedKeyFrame; // -1: the slot is free after the frame
    } cases[] = {
        {0, 8, kNoTarget, 5, 5},          // done and jump: jumps
        {1, 8, kNoTarget, 5, 0},          // running and jump: holds
        {0, 0, kNoTarget, kNoTarget, 1},  // all done: the next key frame
        {8, 8, 5, 1, 5},                  // two jumps: the first in order decides
        {8, 8, kNoTarget, 1, 1},          // the first that has a target decides
        {8, 0, kNoTarget, kNoTarget, 1},  // a jump without a target advances
        {2, 1, kNoTarget, kNoTarget, -1}, // an end frees the slot the same frame
        {5, 0, kNoTarget, kNoTarget, 0},  // running with a start request: holds
    };
    for (const auto& c : cases) {
        ScriptLevel level;
        level.AddPlayfield(
            kMain,
            FakeLayer(
                {{0, 'a', c.first, c.firstJump}, {0, 'b', c.second, c.secondJump}, {1, 'c', 1}, {5, 'd', 1}})
                .Write());
        ScriptMachine& machine = level.Start();
        ASSERT_NE(machine.slots[0], nullptr);
        machine.Update();
        const std::string name = std::to_string(c.first) + "," + std::to_string(c.second);
        if (c.expectedKeyFrame < 0) {
            EXPECT_EQ(machine.slots[0], nullptr) << name;
            EXPECT_EQ(machine.ScriptCount(), 0u) << name;
            continue;
        }
        ASSERT_NE(machine.slots[0], nullptr) << name;
        EXPECT_EQ(machine.slots[0]->currentKeyFrame, c.expectedKeyFrame) << name;
    }
}

TEST_F(ScriptMachineTest, AScriptWhoseLowestKeyFrameIsThreeRunsItOnItsFirstFrame) {
    Playfield({{3, 'a', 1}, {4, 'b', 1}});
    ScriptMachine& machine = level.Start();
    EXPECT_TRUE(Calls().empty()) << "no key frame 0: nothing starts with the script";
    machine.Update();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"a+", "a"}));
    EXPECT_EQ(machine.slots[0]->currentKeyFrame, 3);
}

TEST_F(ScriptMachineTest, KeyFrameZeroStartsWithTheScriptAndAJumpToItsOwnKeyFrameRestartsIt) {
    Playfield({{0, 'a', 8, 0}, {1, 'b', 1}});
    ScriptMachine& machine = level.Start();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"a+"}));
    machine.Update();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"a+", "a", "a+"}));
    EXPECT_EQ(machine.slots[0]->currentKeyFrame, 0);
}

TEST_F(ScriptMachineTest, AJumpPastTheLastKeyFrameFinishesAndTheScriptGoesTheNextFrame) {
    Playfield({{0, 'a', 8, 200}, {5, 'b', 1}});
    ScriptMachine& machine = level.Start();
    machine.Update();
    ASSERT_NE(machine.slots[0], nullptr);
    EXPECT_EQ(machine.slots[0]->state, LevelScript::kState_Finished);
    machine.Update();
    EXPECT_EQ(machine.slots[0], nullptr);
    EXPECT_EQ(Count("b+"), 0u);
}

TEST_F(ScriptMachineTest, ALayerWithoutActionsHasNoScript) {
    qzLayerWriter empty(1, 1);
    level.AddPlayfield(kMain, empty.Write());
    Playfield({{0, 'a', 1}}, kSecond);
    ScriptMachine& machine = level.Start();
    EXPECT_EQ(machine.slots[0], nullptr);
    EXPECT_NE(machine.slots[1], nullptr);
    EXPECT_EQ(machine.ScriptCount(), 1u);
}

// The new script takes the lowest free slot: one before the requester runs from the next frame, one
// after it in the same pass.
TEST_F(ScriptMachineTest, AStartRequestTakesTheLowestFreeSlotAndALaterSlotRunsTheSamePass) {
    for (const bool requesterFirst : {true, false}) {
        ScriptLevel level;
        level.AddFile("cave_pf_1_s10.lyr", FakeLayer({{0, 'n', 1}}).Write());
        level.AddFile("third_pf_s10.lyr", FakeLayer({{0, 'n', 1}}).Write());
        qzLayerWriter empty(1, 1);
        const FakeAct requester{0, 'r', 4, kNoTarget, 0, 10};
        level.AddPlayfield(kMain, FakeLayer({requesterFirst ? requester : FakeAct{0, 'o', 1}}).Write());
        level.AddPlayfield(kSecond, empty.Write());
        level.AddPlayfield("third_pf.lyr",
                           FakeLayer({requesterFirst ? FakeAct{0, 'o', 1} : requester}).Write());
        ScriptMachine& machine = level.Start();
        ASSERT_EQ(machine.slots[1], nullptr);
        Calls().clear();
        machine.Update();
        ASSERT_NE(machine.slots[1], nullptr) << requesterFirst;
        EXPECT_EQ(machine.slots[1]->layer, machine.slots[requesterFirst ? 0 : 2]->layer)
            << "the requester's layer";
        const bool ranNow = std::find(Calls().begin(), Calls().end(), "n") != Calls().end();
        EXPECT_EQ(ranNow, requesterFirst);
        EXPECT_EQ(machine.ScriptCount(), 3u);
    }
}

TEST_F(ScriptMachineTest, TwoRequestsInOneFrameAreServedOneAFrameInOrder) {
    level.AddFile("cave_pf_1_s10.lyr", FakeLayer({{0, 'n', 1}}).Write());
    level.AddFile("cave_pf_1_s11.lyr", FakeLayer({{0, 'm', 1}}).Write());
    Playfield({{0, 'a', 4, kNoTarget, 0, 10}, {0, 'b', 4, kNoTarget, 0, 11}});
    ScriptMachine& machine = level.Start();
    machine.Update();
    EXPECT_EQ(Count("a>"), 1u);
    EXPECT_EQ(Count("b>"), 0u);
    EXPECT_EQ(Count("n+"), 1u);
    machine.Update();
    EXPECT_EQ(Count("b>"), 1u);
    EXPECT_EQ(Count("m+"), 1u);
    EXPECT_EQ(machine.ScriptCount(), 3u);
}

// With all 75 slots taken a request waits, asking every frame, until one frees.
TEST_F(ScriptMachineTest, AFullManagerServesARequestOnceASlotFrees) {
    level.AddFile("cave_pf_1_s10.lyr", FakeLayer({{0, 'n', 1}}).Write());
    Playfield({{0, 'a', 4, kNoTarget, 0, 10, 0, 1}});
    ScriptMachine& machine = level.Start();
    for (int frame = 0; frame < 80; ++frame) machine.Update();
    EXPECT_EQ(machine.ScriptCount(), ScriptMachine::kSlots);
    EXPECT_EQ(Count("a>"), ScriptMachine::kSlots - 1) << "no record is asked for without a free slot";
    EndLabel() = 'n';
    machine.Update();
    EXPECT_EQ(machine.ScriptCount(), 1u) << "every loaded script ended";
    EndLabel() = 0;
    machine.Update();
    EXPECT_EQ(machine.ScriptCount(), 2u);
}

TEST_F(ScriptMachineTest, PlayfieldsPast75AndActionsPast30AreSkippedAndLogged) {
    LogCapture log;
    std::vector<FakeAct> many;
    for (int i = 0; i < 31; ++i) many.push_back({0, char('A' + i), 1});
    for (int i = 0; i < 76; ++i) Playfield(i == 0 ? many : std::vector<FakeAct>{{0, 'z', 1}});
    ScriptMachine& machine = level.Start();
    EXPECT_EQ(machine.ScriptCount(), 75u);
    EXPECT_TRUE(log.Contains("past 75 run no script"));
    EXPECT_EQ(machine.slots[0]->keyFrames[0]->count, ScriptKeyFrame::kMaxActions);
    EXPECT_TRUE(log.Contains("record 30 is skipped"));
}

// The player on another layer: actions that do not run everywhere report their last status.
TEST_F(ScriptMachineTest, OffLayerActionsReportTheirLastStatus) {
    GameLayer* main = Playfield({{0, 'a', 1, kNoTarget, 2, 0, 1}, {0, 'b', 1, kNoTarget, 0, 0, 0}});
    GameLayer* other = Playfield({{0, 'c', 1}}, kSecond);
    level.PlacePlayer(other, 10, 10);
    ScriptMachine& machine = level.Start();
    Calls().clear();
    for (int i = 0; i < 3; ++i) machine.Update();
    EXPECT_EQ(Count("a~"), 3u);
    EXPECT_EQ(Count("a"), 0u);
    EXPECT_EQ(Count("b"), 3u) << "one that runs everywhere still runs";
    level.PlacePlayer(main, 10, 10);
    machine.Update();
    machine.Update();
    EXPECT_EQ(Count("a"), 2u);
    EXPECT_EQ(machine.slots[0]->currentKeyFrame, 0) << "b still runs";
}

// Start names: only a layer name "<at most 32 characters>.lyr" without a way out names a file.
TEST_F(ScriptMachineTest, RefusedStartNamesAndUnloadableFilesStartNothing) {
    GameLayer* layer = Playfield({{0, 'a', 1}});
    ScriptMachine& machine = level.Start();
    const std::string stem32(32, 'x');
    level.AddFile(stem32 + "_s10.lyr", FakeLayer({{0, 'n', 1}}).Write());
    level.AddFile(stem32 + "y_s10.lyr", FakeLayer({{0, 'n', 1}}).Write());
    const struct {
        std::string name;
        bool starts;
    } cases[] = {
        {stem32 + ".lyr", true},    {stem32 + "y.lyr", false},   {"cave_pf_1", false},
        {"a/cave_pf_1.lyr", false}, {"a\\cave_pf_1.lyr", false}, {"..cave.lyr", false},
        {"missing.lyr", false},
    };
    LogCapture log;
    for (const auto& c : cases) {
        layer->name = c.name;
        ScriptAction action(level.env.get(), machine.slots[0]);
        ScriptStartRecord record;
        action.BuildStartRecord(record, 10);
        EXPECT_EQ(record.layer, layer);
        EXPECT_EQ(record.layerIndex, -1);
        EXPECT_EQ(record.scriptId, 10);
        LevelScript* script = machine.StartScript(record);
        EXPECT_EQ(script != nullptr, c.starts) << c.name;
        delete script;
    }
    ScriptStartRecord dots;
    std::snprintf(dots.layerName, sizeof dots.layerName, "../cave_pf_1");
    dots.layer = layer;
    dots.scriptId = 10;
    EXPECT_EQ(machine.StartScript(dots), nullptr);
    EXPECT_TRUE(log.Contains("could not be loaded"));
}

// A requested script layer that is missing, cut, random or zeroed starts no script and is named in one
// line that says what is wrong with it, once, however often it is asked for again; a layer whose records
// hold only an actor is no fault.
TEST_F(ScriptMachineTest, ABrokenScriptLayerIsNamedInOneLineOnceAndStartsNothing) {
    GameLayer* layer = Playfield({{0, 'a', 1}});
    ScriptMachine& machine = level.Start();
    const std::vector<uint8_t> good = FakeLayer({{0, 'n', 1}, {1, 'm', 1}}).Write();
    std::vector<uint8_t> zeroed(good.size(), 0), cut(good.begin(), good.begin() + good.size() / 2),
        random(good.size());
    std::mt19937 bytes(14);
    for (uint8_t& b : random) b = uint8_t(bytes());
    qzLayerWriter actorOnly(1, 1);
    actorOnly.AddActionRecord(206, 0);
    const struct {
        const char* what;
        int id;
        std::vector<uint8_t> file; // empty: no file of that name
        const char* fault;         // null: no line
    } cases[] = {
        {"missing", 20, {}, "could not be loaded"},
        {"zeroed", 21, zeroed, "holds no records"},
        {"cut", 22, cut, "is refused (1 x 1 map"},
        {"random", 23, random, "is refused ("},
        {"only an actor", 24, actorOnly.Write(), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "cave_pf_1_s" + std::to_string(c.id) + ".lyr";
        if (!c.file.empty()) level.AddFile(name, c.file);
        LogCapture log;
        for (int ask = 0; ask < 3; ++ask) {
            ScriptAction action(level.env.get(), machine.slots[0]);
            ScriptStartRecord record;
            action.BuildStartRecord(record, int16_t(c.id));
            EXPECT_EQ(machine.StartScript(record), nullptr);
        }
        int naming = 0, saying = 0;
        for (const std::string& line : log.Lines()) {
            // The test's resources have no file reader: that, not the file, is what their line says.
            naming += line.find(name) != std::string::npos && line.find("no reader for") == std::string::npos;
            saying += c.fault && line.find(name) != std::string::npos && line.find(c.fault) != std::string::npos &&
                      line.find("no script starts") != std::string::npos;
        }
        std::string all;
        for (const std::string& line : log.Lines()) all += line;
        EXPECT_EQ(naming, c.fault ? 1 : 0) << all;
        EXPECT_EQ(saying, c.fault ? 1 : 0);
    }
    EXPECT_EQ(layer->name, kMain);
}

// A file's ordinary records go to CreateLayerObject, actors to the script object list, and a record
// that made an actor is not handed on; a playfield's ordinary records are the entity factory's.
TEST_F(ScriptMachineTest, ActorsAndLayerObjectsOfScriptLayers) {
    ScriptMachine::RegisterActor(200, [](EnvBase* env, GameLayer* layer, const LevelObjectRecord& record) {
        auto* e = new GameEntity(env, layer);
        e->scriptObjectId = record.params[0];
        return e;
    });
    qzLayerWriter file = FakeLayer({{0, 'n', 1}});
    file.AddActionRecord(200, 7);
    file.AddActionRecord(90, 0);
    file.AddActionRecord(206, 0); // an actor type whose class has not landed: handed on, makes nothing
    level.AddFile("cave_pf_1_s10.lyr", file.Write());
    qzLayerWriter main = FakeLayer({{0, 'a', 4, kNoTarget, 0, 10}});
    main.AddActionRecord(200, 8);
    main.AddActionRecord(90, 0);
    GameLayer* layer = level.AddPlayfield(kMain, main.Write());
    LogCapture log;
    ScriptMachine& machine = level.Start();
    EXPECT_EQ(layer->lists[GameLayer::kList_Scripted].count, 1u);
    EXPECT_EQ(layer->lists[GameLayer::kList_Enemies].count, 0u) << "the playfield's chest is the factory's";
    machine.Update();
    EXPECT_EQ(layer->lists[GameLayer::kList_Scripted].count, 2u);
    ASSERT_EQ(layer->lists[GameLayer::kList_Enemies].count, 1u) << "the file's chest";
    EXPECT_NE(dynamic_cast<Chest*>(layer->lists[GameLayer::kList_Enemies].head), nullptr);
    ScriptAction finder(level.env.get(), machine.slots[0]);
    ASSERT_NE(finder.FindActor(7), nullptr);
    EXPECT_EQ(finder.FindActor(7)->scriptObjectId, 7);
    EXPECT_EQ(finder.FindActor(9), nullptr);
    EXPECT_TRUE(log.Contains("actor type 206 has no class yet"));
}

// A level whose pending spawns and preloads are recorded.
class PendingLevel : public EnvBase {
public:
    using EnvBase::EnvBase;
    bool AddPendingSpawn(EntityLayer* layer, const LevelObjectRecord& record) override {
        queued.push_back({layer, record.type, record.x, record.y});
        return true;
    }
    struct Queued {
        EntityLayer* layer;
        uint16_t type;
        int16_t x, y;
        bool operator==(const Queued&) const = default;
    };
    std::vector<Queued> queued;
};

// A file's blocks and chests are made at once whatever byte 1 holds (queued too, the camera would make a
// second one); any other record with byte 1 set waits in the pending spawns with its art preloaded, and
// one with byte 1 clear that is no enemy makes nothing.
TEST_F(ScriptMachineTest, FileRecordsAreMadeAtOnceOrQueuedForTheCameraByByteOne) {
    level.env = std::make_unique<PendingLevel>(&level.flags);
    auto& pending = static_cast<PendingLevel&>(*level.env);
    const struct {
        uint16_t type;
        uint8_t byte1;
        bool madeNow, queued;
    } cases[] = {
        {90, 0, true, false},   {91, 3, true, false},   {86, 0, true, false}, {135, 2, true, false},
        {138, 0, true, false},  {34, 1, false, true},   {24, 5, false, true}, {45, 0, false, false},
        {120, 0, false, false}, {206, 4, false, false},
    };
    qzLayerWriter file = FakeLayer({{0, 'n', 1}});
    int16_t x = 10;
    for (const auto& c : cases) file.AddActionRecord(c.type, 0, c.byte1, 0, 0, 0, 0, x += 16, 40);
    level.AddFile("cave_pf_1_s10.lyr", file.Write());
    // Records of the playfield's own layer are never handed on.
    qzLayerWriter main = FakeLayer({{0, 'a', 4, kNoTarget, 0, 10}});
    main.AddActionRecord(34, 0, 1);
    GameLayer* layer = level.AddPlayfield(kMain, main.Write());
    const char* assets[EnvBase::kObjectAssetSlots];
    const uint32_t assetCount = EnvBase::ObjectAssetNames(34, assets);
    ASSERT_GT(assetCount, 0u);
    level.AddFile(assets[0], {1, 2, 3});
    ScriptMachine& machine = level.Start();
    EXPECT_TRUE(pending.queued.empty());
    const uint32_t readsBefore = pending.preloadReads;
    machine.Update();
    std::vector<uint16_t> made;
    for (Entity2D* e = layer->lists[GameLayer::kList_Enemies].head; e; e = e->next)
        made.push_back(static_cast<GameEntity*>(e)->objectType);
    std::sort(made.begin(), made.end());
    std::vector<uint16_t> wantMade;
    std::vector<PendingLevel::Queued> wantQueued;
    x = 10;
    for (const auto& c : cases) {
        x += 16;
        if (c.madeNow) wantMade.push_back(c.type);
        if (c.queued) wantQueued.push_back({layer, c.type, x, 40});
    }
    std::sort(wantMade.begin(), wantMade.end());
    EXPECT_EQ(made, wantMade);
    EXPECT_EQ(pending.queued, wantQueued) << "on the requester's layer, at the record's place";
    EXPECT_GT(pending.preloadReads, readsBefore) << "the queued scarecrow's art is read now";
}

// The world builds the installed manager; without one, the plain stand-in.
TEST_F(ScriptMachineTest, TheWorldBuildsTheInstalledManager) {
    Playfield({{0, 'a', 1}});
    ScriptManager::InstallMaker(nullptr);
    std::unique_ptr<ScriptManager> plain = ScriptManager::Create(nullptr, level.env.get());
    EXPECT_EQ(dynamic_cast<ScriptMachine*>(plain.get()), nullptr);
    ScriptMachine::Install();
    std::unique_ptr<ScriptManager> real = ScriptManager::Create(nullptr, level.env.get());
    ScriptManager::InstallMaker(nullptr);
    ASSERT_NE(dynamic_cast<ScriptMachine*>(real.get()), nullptr);
    EXPECT_EQ(real->ScriptCount(), 1u);
    real->Update();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"a+", "a"}));
}

} // namespace script_machine_test
