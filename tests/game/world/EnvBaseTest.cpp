#include "game/world/EnvBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "engine/render/qzDrawWarmup.h"
#include "engine/render/qzTexture.h"
#include "game/core/AssetNameTable.h"
#include "game/core/LevelByteTable.h"
#include "game/gfx/Entity2D.h"
#include "game/gfx/GuiText.h"
#include "game/gfx/SceneFile.h"
#include "game/gfx/ScreenFade.h"
#include "game/gfx/SpriteBatchRenderer.h"
#include "game/progress/GameData.h"
#include "game/world/EntityFactory.h"
#include "game/world/GameEntity.h"
#include "game/world/GameStateStack.h"
#include "game/world/GameTick.h"
#include "game/world/LevelMusic.h"
#include "game/world/SpawnZone.h"
#include "tests/game/world/WorldUnits.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SpriteTestSupport.h"
#include "tests/support/StubSprite.h"
#include "tools/qzTestHeroine.h"
#include "tools/qzLayerWriter.h"
#include "tools/qzSceneWriter.h"
#include "tools/qzTypesetWriter.h"

namespace {

using world_test::kPx;
constexpr const char* kMain = "cave_pf_1.lyr";
constexpr const char* kSecond = "cave_pf_1_s1.lyr";
constexpr const char* kBack = "cave_bg1.lyr";
constexpr uint8_t kLevelState = 21;

uint16_t Asset(const char* name) {
    return uint16_t(AssetNameTable::Find(name));
}

// Doors of the main playfield (pixels): 0 the start marker, 1 to room 2, 2 the arrival in room 2 (back
// to 1), 3 a level exit, 4 an Up door to room 2, 5 an exit whose kind names no level, 6 a marker with
// the Up mode, 7 an enemy spawn zone.
const qzLayerWriter::Rect16 kDoors[] = {
    {96, 192, 111, 207, 1, 0, 0, 0},   {232, 160, 247, 207, 0, 2, 0, 0}, {310, 160, 325, 207, 0, 1, 0, 0},
    {400, 160, 415, 207, 24, 3, 1, 0}, {160, 160, 175, 207, 0, 2, 0, 5}, {440, 160, 455, 207, 23, 0, 0, 0},
    {190, 160, 205, 207, 1, 2, 0, 5},  {460, 0, 500, 100, 2, 0, 0, 0},
};

// Counts the cues the level's music starts and the fades it asks for; its clock never runs out.
class CueRecorder : public MusicPlayer {
public:
    void PlayCue(int32_t cueId) override { cues.push_back(cueId); }
    void FadeOut(int32_t frames) override { fades.push_back(frames); }
    uint32_t Clock() const override { return 0; }
    std::vector<int32_t> cues, fades;
};

// A dialogue that hears every button id.
class ButtonRecorder : public DialogueManager {
public:
    using DialogueManager::DialogueManager;
    bool OnButton(uint32_t id) override {
        ids.push_back(id);
        return false;
    }
    std::vector<uint32_t> ids;
};

Fixed DoorX(uint32_t d) {
    return FixedFromInt((kDoors[d].left + kDoors[d].right + 1) / 2);
}
Fixed DoorY(uint32_t d) {
    return FixedFromInt(kDoors[d].bottom);
}

class EnvBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameData::Get().MakeFresh();
        SetLocation([](GameLocation& l) { l.stateNumber = kLevelState; });
        GameStateStack::Get().Reset();
        ScreenFade::Get().Reset();
        GameTick::Get().newlyPressed = 0;
        PlayerLiveForm = PlayerTargetForm = 0;
        PlayerControlByte = 1;
        // Two rooms with a 44 px gap between them, over a 512 x 256 px level with a floor from y 208.
        qzLayerWriter main(2, 1, qzLayerWriter::kFlag_Attribute5Bits);
        main.SetTileTypeAsset(Asset("types.typ"));
        qzLayerWriter::Block floor{};
        for (int row = 13; row < 16; ++row)
            for (int c = 0; c < 16; ++c) floor[size_t(row * 16 + c)] = main.Word(1, 1);
        main.SetCell(0, 0, main.AddBlock(floor));
        main.SetCell(1, 0, main.AddBlock(floor));
        main.AddRect8({0, 0, 511, 255});
        main.AddRect8({0, 0, 255, 255});
        main.AddRect8({300, 0, 511, 255});
        for (const auto& d : kDoors) main.AddRect16(d);
        // Object records: a bat in room 1 and one in room 2, a script actor, a type past the table, an
        // NPC type, and a bat inside the spawn zone.
        const struct {
            uint16_t type;
            int16_t x, y;
        } objects[] = {{21, 120, 100}, {21, 400, 100}, {29, 50, 50},
                       {300, 60, 60},  {51, 70, 70},   {21, 480, 50}};
        for (const auto& o : objects) {
            std::array<uint8_t, 20> record{};
            record[14] = uint8_t(o.type), record[15] = uint8_t(o.type >> 8);
            record[16] = uint8_t(o.x), record[17] = uint8_t(o.x >> 8);
            record[18] = uint8_t(o.y), record[19] = uint8_t(o.y >> 8);
            main.AddObjectRecord(record);
        }
        Add(kMain, main.Write());
        qzLayerWriter second(1, 1);
        second.AddRect8({0, 0, 255, 255});
        second.AddRect16({10, 10, 20, 20, 1, 0, 0, 0});
        Add(kSecond, second.Write());
        // The background holds the multi-part boss, the interactive prop and a scarecrow.
        qzLayerWriter back(1, 1);
        for (uint16_t type : {uint16_t(8), uint16_t(129), uint16_t(35)}) {
            std::array<uint8_t, 20> record{};
            record[1] = type == 8 ? 1 : 0; // the boss's variant
            record[14] = uint8_t(type);
            record[15] = uint8_t(type >> 8);
            record[16] = uint8_t(40 + type);
            record[18] = 30;
            back.AddObjectRecord(record);
        }
        Add(kBack, back.Write());
        qzTypesetWriter types;
        types.Add(qzTypesetWriter::Solid(7, 7));
        Add("types.typ", types.Write());
    }
    void TearDown() override {
        env.reset();
        EntityFactory::ClearRegistry();
        GameStateStack::Get().Reset();
        ScreenFade::Get().Reset();
    }

    template <typename F> static void SetLocation(F change) {
        GameLocation l = GameData::Get().Location();
        change(l);
        GameData::Get().SetLocation(l);
    }
    void Add(const std::string& name, const std::vector<uint8_t>& bytes) {
        qzResourceHandle* handle = resources.Add(name, bytes);
        handles.push_back(handle);
    }
    void AddScene(const char* name, std::vector<const char*> layerNames) {
        qzSceneWriter scene;
        for (const char* l : layerNames) scene.AddLayer(Asset(l));
        Add(name, scene.Write());
    }
    // The level "lab1_" from its only scene file "lab1_1.scn".
    bool Build(std::vector<const char*> layerNames = {kMain, kSecond, kBack}) {
        AddScene("lab1_1.scn", std::move(layerNames));
        env = std::make_unique<EnvBase>(&flags, &music);
        env->AddScenes("lab1_");
        return env->BuildRoomsAndRegions();
    }
    void MovePlayer(Fixed x, Fixed y, uint32_t contact = 8) {
        env->playerEntity->position = env->playerEntity->previousPosition = FixedVec2{x, y};
        env->playerEntity->tileContacts = uint8_t(contact);
    }
    // Runs the environment until the screens' fades end, with a bound.
    int RunFades() {
        int frames = 0;
        do {
            ScreenFade::Get().UpdateScreen(0);
            ScreenFade::Get().UpdateScreen(1);
            env->Update();
            ++frames;
        } while (env->fadeState != EnvBase::kFade_Idle && frames < 200);
        return frames;
    }

    sprite_test::ResourceService resources;
    std::vector<qzResourceHandle*> handles;
    CueRecorder music;
    LevelWorldFlags flags;
    std::unique_ptr<EnvBase> env;
    TestHeroineScope testForms;
};

TEST(SceneFileTest, WrittenSlotsReadBackAndShortFilesAreRefused) {
    qzSceneWriter writer;
    writer.AddLayer(7, 0x8000, -0x10000);
    writer.SetLayer(9, 300);
    const std::vector<uint8_t> bytes = writer.Write();
    SceneFile scene;
    ASSERT_TRUE(scene.Open(bytes.data(), uint32_t(bytes.size()), "a.scn"));
    EXPECT_EQ(scene.LayerAsset(0), 7);
    EXPECT_EQ(scene.Horizontal(0), 0x8000);
    EXPECT_EQ(scene.Vertical(0), -0x10000);
    EXPECT_EQ(scene.LayerAsset(1), 0);
    EXPECT_EQ(scene.LayerAsset(9), 300);
    EXPECT_EQ(scene.LayerAsset(10), 0);
    LogCapture log;
    EXPECT_FALSE(scene.Open(bytes.data(), SceneFile::kSize - 1, "cut.scn"));
    EXPECT_FALSE(scene.IsOpen());
    EXPECT_EQ(scene.LayerAsset(0), 0);
    EXPECT_TRUE(log.Contains("cut.scn"));
}

TEST(LevelByteTableTest, ThreeBanksOfZeroesAndOutOfRangeRefused) {
    LevelByteTable table;
    EXPECT_TRUE(table.Set(2, 255, 9));
    EXPECT_EQ(table.Get(2, 255), 9);
    EXPECT_EQ(table.Get(0, 0), 0);
    EXPECT_FALSE(table.Set(3, 0, 1));
    EXPECT_FALSE(table.Set(0, 256, 1));
    EXPECT_EQ(table.Get(1, 0), 0); // index 256 of bank 0 did not spill into bank 1
    table.Clear();
    EXPECT_EQ(table.Get(2, 255), 0);
}

TEST(LayerKindTest, NamesGiveKindsFirstMatchWins) {
    LogCapture log;
    const struct {
        const char* name;
        int32_t kind;
    } cases[] = {{"cave_pf_1.lyr", 0}, {"cave_msk1.lyr", 1}, {"cave_mf1.lyr", 2}, {"x_mg.lyr", 2},
                 {"cave_nbg1.lyr", 3}, {"cave_bg1.lyr", 4},  {"fog.lyr", 5},      {"x_bbd.lyr", 6},
                 {"x_pf_bg.lyr", 0},   {"types.typ", -1}};
    for (const auto& c : cases) EXPECT_EQ(EnvBase::GetLayerKind(c.name), c.kind) << c.name;
    EXPECT_TRUE(log.Contains("Unknown layer type: \"types.typ\""));
}

TEST(DoorKindTest, KindsMapToFirstScenes) {
    const struct {
        int32_t kind;
        uint16_t scene;
    } cases[] = {{5, 188},  {13, 196}, {14, 198}, {22, 206}, {23, 0},
                 {24, 208}, {35, 219}, {3, 0},    {4, 0},    {37, 0}};
    for (const auto& c : cases) EXPECT_EQ(EnvBase::DoorKindToSceneIndex(c.kind - 5), c.scene) << c.kind;
}

TEST_F(EnvBaseTest, SecondSceneFileAloneLoadsTheLayersByKind) {
    LogCapture log;
    ASSERT_TRUE(Build({kMain, kSecond, "types.typ", kBack}));
    ASSERT_EQ(env->layers.count, 3u); // the unknown kind is skipped
    EXPECT_TRUE(log.Contains("Unknown layer type"));
    // Each layer was read whole (its tile set names the palette).
    EXPECT_FALSE(log.Contains("LayerFile(ERROR)"));
    EXPECT_EQ(env->playfieldList, (std::vector<uint8_t>{0, 1}));
    EXPECT_EQ(env->depthList, (std::vector<uint8_t>{0, 1}));
    EXPECT_EQ(GameData::Get().Location().levelIndex, AssetNameTable::Find("lab1_1.scn"));
    const GameLayer* main = env->LayerAt(0);
    const GameLayer* second = env->LayerAt(1);
    const GameLayer* back = env->LayerAt(2);
    EXPECT_EQ(main->parallaxScale, (FixedVec2{kFixedOne, kFixedOne}));
    EXPECT_EQ(second->parallaxScale, (FixedVec2{3686, 3686}));
    EXPECT_EQ(back->parallaxScale, FixedVec2{});
    EXPECT_EQ(int32_t(main->depthOverrideValue), -224 * kPx);
    EXPECT_EQ(int32_t(second->depthOverrideValue), -416 * kPx);
    EXPECT_EQ(int32_t(back->depthOverrideValue), -418 * kPx);
    EXPECT_TRUE(main->collision && !back->collision);
    EXPECT_EQ(env->Rooms(0)->Count(), 3u);
    EXPECT_EQ(env->Doors(1)->Count(), 1u);
    // The player starts on door 0 (the marker), the camera bound to room 1.
    EXPECT_EQ(env->PlayerPosition(), (FixedVec2{DoorX(0), DoorY(0)}));
    EXPECT_EQ(env->currentRoom, 1);
    EXPECT_TRUE(env->camera->clampEnabled);
    EXPECT_EQ(env->camera->bounds.right, 256 * kPx);
}

TEST_F(EnvBaseTest, LayerObjectsBecomeSpawnsZoneRecordsOrNothing) {
    ASSERT_TRUE(Build());
    EXPECT_EQ(env->levelObjectCount, 9u);
    ASSERT_EQ(env->grids.size(), 2u);
    uint32_t spawns = 0;
    const LevelSpawnGrid& grid = *env->grids[0];
    EXPECT_EQ(grid.Width(), 2u);
    for (uint32_t i = 0; i < grid.Width() * grid.Height(); ++i)
        if (const RegionCellList* cell = grid.Cell(i)) spawns += cell->count;
    EXPECT_EQ(spawns, 3u); // two bats and the NPC type
    EXPECT_TRUE(env->npcTypeFlag);
    const SpawnZone* zone = env->LayerAt(0)->FindZone(7);
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->RecordCount(), 1u);
    EXPECT_EQ(zone->records[0].x, 480);
}

TEST_F(EnvBaseTest, BadLocationsFallBack) {
    struct Case {
        const char* what;
        uint8_t room, playfield;
        int32_t x, y;
        uint8_t wantPlayfield;
        Fixed wantX, wantY;
    } cases[] = {
        {"room past the doors", 9, 0, GameData::kUnsetCoordinate, GameData::kUnsetCoordinate, 0, DoorX(0),
         DoorY(0)},
        {"playfield past the list", 3, 7, GameData::kUnsetCoordinate, GameData::kUnsetCoordinate, 0, DoorX(3),
         DoorY(3)},
        {"outside room 0", 1, 0, 600 * kPx, 20 * kPx, 0, DoorX(1), DoorY(1)},
        {"a good place", 1, 1, 30 * kPx, 40 * kPx, 1, 30 * kPx, 40 * kPx},
    };
    AddScene("lab1_1.scn", {kMain, kSecond, kBack});
    for (const Case& c : cases) {
        LogCapture log;
        SetLocation([&](GameLocation& l) {
            l.room = c.room;
            l.playfield = c.playfield;
            l.x = c.x;
            l.y = c.y;
        });
        env = std::make_unique<EnvBase>(&flags);
        env->AddScenes("lab1_");
        ASSERT_TRUE(env->BuildRoomsAndRegions()) << c.what;
        EXPECT_EQ(env->currentPlayfield, c.wantPlayfield) << c.what;
        EXPECT_EQ(env->PlayerPosition(), (FixedVec2{c.wantX, c.wantY})) << c.what;
        EXPECT_EQ(GameData::Get().Location().x, c.wantX) << c.what;
        EXPECT_EQ(log.Contains("EnvBase(ERROR)"), c.wantX != 30 * kPx) << c.what;
    }
}

// The drop table's "both full" row compares the slot with her form's maximum health and the magic the
// level began with, not with what she has now.
TEST_F(EnvBaseTest, TheDropTableComparesWithHerMaximumHealthAndTheMagicTheLevelBeganWith) {
    ASSERT_TRUE(Build());
    ASSERT_NE(env->playerEntity, nullptr);
    env->playerEntity->maxHealth = 16;
    env->player->magicAtStart = 40;
    env->player->magic = 7;
    EXPECT_EQ(env->PlayerMaxHealth(), 16);
    EXPECT_EQ(env->PlayerMaxMagic(), 40);
}

TEST_F(EnvBaseTest, LevelWithoutPlayfieldBuildsNothingAndNonScenesAreRefused) {
    LogCapture log;
    EXPECT_FALSE(Build({kBack}));
    EXPECT_FALSE(env->player);
    EXPECT_FALSE(env->camera);
    EXPECT_TRUE(log.Contains("void EnvBase::AddScenes()"));
    EXPECT_FALSE(env->LoadLevelByAssetIndex(uint32_t(AssetNameTable::Find(kMain))));
    EXPECT_FALSE(env->LoadLevelByAssetIndex(5000));
    qzDrawWarmup::Reset(); // what other tests' loads queued
    EXPECT_TRUE(env->LoadLevelByAssetIndex(uint32_t(AssetNameTable::Find("lab1_1.scn"))));
    EXPECT_TRUE(log.Contains("level to load is: lab1_"));
    // The sprites' draws (one for each kind of texture they sample) are queued for the render thread to
    // make ready before the level shows: the load queues just what the sprite renderer asks for.
    const uint32_t queued = qzDrawWarmup::PendingCount();
    EXPECT_GT(queued, 1u);
    EXPECT_FALSE(qzDrawWarmup::IsReady(SpriteBatchRenderer::DrawCombination()));
    // Among them a talk's box and portraits: 32-bit pictures of any shape whose sampler words are none of
    // their own, so the first talk shows without a stall.
    constexpr uint8_t kPow2 = qzDrawSampling::kShape_WidthPow2 | qzDrawSampling::kShape_HeightPow2;
    for (uint8_t shape = 0; shape <= kPow2; ++shape) {
        qzDrawSampling picture;
        picture.format = uint32_t(TextureFormatTable[QZ_ARGB].deviceFormat);
        picture.shape = shape;
        qzDrawWarmup::Request(SpriteBatchRenderer::DrawCombination(picture));
        EXPECT_EQ(qzDrawWarmup::PendingCount(), queued) << "shape " << int(shape);
    }
    qzDrawWarmup::Reset();
    SpriteBatchRenderer::RequestDrawWarmup();
    EXPECT_EQ(qzDrawWarmup::PendingCount(), queued);
    qzDrawWarmup::Reset();
}

TEST_F(EnvBaseTest, DespawnUsesFarAndNearRectanglesAndStopsAtTheFirstInside) {
    ASSERT_TRUE(Build());
    GameLayer* layer = env->LayerAt(0);
    env->UpdateActivation();
    const FixedVec2 view = env->camera->position;
    auto put = [&](GameLayer::List list, int32_t pixelsLeft, bool persistent = false) {
        auto* e = new Entity2D(env.get());
        e->position = FixedVec2{view.x - pixelsLeft * kPx, view.y};
        if (persistent) e->flags |= Entity2D::kFlag_Persistent;
        layer->lists[list].Append(e);
        return e;
    };
    put(GameLayer::kList_Enemies, 251);
    Entity2D* kept = put(GameLayer::kList_Enemies, 1000, true);
    Entity2D* inside = put(GameLayer::kList_Enemies, 249);
    Entity2D* behind = put(GameLayer::kList_Enemies, 400); // the walk stopped before it
    put(GameLayer::kList_Background, 65);
    Entity2D* near = put(GameLayer::kList_Background, 63);
    Entity2D* effect = put(GameLayer::kList_Effects, 1000);
    put(GameLayer::kList_Projectiles, 300);
    env->DespawnOutside();
    env->ProcessDeleteQueue();
    auto listed = [](const EntityList2D& list) {
        std::vector<Entity2D*> out;
        for (Entity2D* e = list.head; e; e = e->next) out.push_back(e);
        return out;
    };
    EXPECT_EQ(listed(layer->lists[GameLayer::kList_Enemies]), (std::vector<Entity2D*>{kept, inside, behind}));
    EXPECT_EQ(listed(layer->lists[GameLayer::kList_Background]), (std::vector<Entity2D*>{near}));
    EXPECT_EQ(listed(layer->lists[GameLayer::kList_Effects]), (std::vector<Entity2D*>{effect}));
    EXPECT_EQ(layer->lists[GameLayer::kList_Projectiles].count, 0);
}

TEST_F(EnvBaseTest, RoomLookupsReachThreePixels) {
    ASSERT_TRUE(Build());
    const struct {
        int32_t x, y;
        int32_t room;
        uint8_t horizontal;
    } cases[] = {
        {298, 100, 2, 1}, {296, 100, -1, 255}, {100, 100, 1, 255}, {514, 100, 2, 0}, {258, 100, 1, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(env->FindRoomAt(c.x * kPx, c.y * kPx), c.room) << c.x;
        EXPECT_EQ(env->FindHorizontalRoomEdge(c.x * kPx, c.y * kPx), c.horizontal) << c.x;
    }
    EXPECT_EQ(env->FindVerticalRoomEdge(100 * kPx, 258 * kPx), 0);
    EXPECT_EQ(env->FindVerticalRoomEdge(100 * kPx, 100 * kPx), 255);
}

TEST_F(EnvBaseTest, RoomDoorSwitchesThroughTheFadeAndDoorsWaitUntilLeft) {
    ASSERT_TRUE(Build());
    RunFades(); // the level's own fade-in
    env->CheckDoors();
    EXPECT_TRUE(env->player->doorReady); // the start marker is no door
    MovePlayer(DoorX(1), DoorY(1));
    LogCapture log;
    env->Update();
    EXPECT_TRUE(log.Contains("Switching to room: 2"));
    EXPECT_EQ(env->fadeState, EnvBase::kFade_RoomToBlack);
    EXPECT_EQ(env->player->form->state, PlayerFormManager::kStateRoomTransition);
    EXPECT_EQ(GameData::Get().Location().room, 2);
    EXPECT_EQ(env->spawnPoint, (FixedVec2{DoorX(2), DoorY(2)}));
    // Black for the fade's length, then placed and fading back in.
    int frames = 0;
    while (env->fadeState == EnvBase::kFade_RoomToBlack && frames < 100) {
        ScreenFade::Get().UpdateScreen(0);
        ScreenFade::Get().UpdateScreen(1);
        env->Update();
        ++frames;
    }
    EXPECT_EQ(frames, ScreenFade::kStandardFrames + 1);
    EXPECT_EQ(env->fadeState, EnvBase::kFade_InFromBlack);
    EXPECT_EQ(env->PlayerPosition(), env->spawnPoint);
    EXPECT_EQ(env->currentRoom, 2);
    RunFades();
    // Standing in the arrival door does nothing until the player has left every door.
    for (int i = 0; i < 3; ++i) env->Update();
    EXPECT_EQ(env->fadeState, EnvBase::kFade_Idle);
    EXPECT_FALSE(env->player->doorReady);
    MovePlayer(DoorX(2) + 40 * kPx, DoorY(2));
    env->Update();
    EXPECT_TRUE(env->player->doorReady);
    MovePlayer(DoorX(2), DoorY(2));
    env->Update();
    EXPECT_EQ(env->fadeState, EnvBase::kFade_RoomToBlack);
    EXPECT_EQ(GameData::Get().Location().room, 1);
}

// A room door notes the side she enters it from, whatever an earlier door left, so that her transition
// walk carries her on through it; a script's room switch and a restart keep the way she faces.
TEST_F(EnvBaseTest, ARoomDoorNotesTheSideSheEntersFromAndSwitchesKeepHerFacing) {
    ASSERT_TRUE(Build());
    RunFades();
    const struct {
        const char* what;
        int32_t dx; // from door 1's centre
        uint8_t fromLeft;
    } entries[] = {{"from the left", -7, 1}, {"from the right", 6, 0}, {"just left of the centre", -1, 1}};
    for (const auto& e : entries) {
        SCOPED_TRACE(e.what);
        MovePlayer(0, 0);
        env->CheckDoors(); // outside every door: armed
        ASSERT_TRUE(env->player->doorReady);
        env->player->doorEnteredFromLeft = e.fromLeft ? 0 : 1; // what an earlier door left
        MovePlayer(DoorX(1) + e.dx * kPx, DoorY(1));
        env->CheckDoors();
        EXPECT_EQ(env->fadeState, EnvBase::kFade_RoomToBlack);
        EXPECT_EQ(env->player->form->state, PlayerFormManager::kStateRoomTransition);
        EXPECT_EQ(env->player->doorEnteredFromLeft, e.fromLeft);
        RunFades();
    }
    for (bool facingLeft : {true, false}) {
        SCOPED_TRACE(facingLeft ? "facing left" : "facing right");
        for (int restart = 0; restart < 2; ++restart) {
            env->player->form->SetFlipX(facingLeft);
            env->player->doorEnteredFromLeft = facingLeft ? 1 : 0;
            if (restart)
                env->RestartAtCheckpoint();
            else
                env->SwitchRoom(2, false);
            EXPECT_EQ(env->player->doorEnteredFromLeft, facingLeft ? 0 : 1)
                << (restart ? "restart" : "switch");
            RunFades();
        }
    }
}

// A door is refused (false, so a walk into it turns back) past the list and when it is no room door; a
// transition already running counts as taken.
TEST_F(EnvBaseTest, UseDoorSaysWhetherTheDoorIsTaken) {
    ASSERT_TRUE(Build());
    RunFades();
    EXPECT_FALSE(env->UseDoor(99, false, false));
    EXPECT_FALSE(env->UseDoor(6, false, false)); // a marker
    EXPECT_FALSE(env->UseDoor(0, false, false)); // the start
    EXPECT_EQ(env->fadeState, EnvBase::kFade_Idle);
    EXPECT_TRUE(env->UseDoor(1, false, false));
    EXPECT_EQ(env->fadeState, EnvBase::kFade_RoomToBlack);
    EXPECT_TRUE(env->UseDoor(99, false, false));
}

TEST_F(EnvBaseTest, MarkersAreNeverUsedAndUpDoorsNeedUpUntilTheLatch) {
    ASSERT_TRUE(Build());
    RunFades();
    env->CheckDoors();
    ASSERT_TRUE(env->player->doorReady);
    // Door 6 is a marker with the Up mode: never taken, Up or not.
    for (uint16_t up : {uint16_t(0), uint16_t(kButton_Up)}) {
        GameTick::Get().newlyPressed = up;
        MovePlayer(DoorX(6), DoorY(6));
        env->CheckDoors();
        EXPECT_EQ(env->fadeState, EnvBase::kFade_Idle);
    }
    const struct {
        uint16_t pressed;
        uint32_t contact;
        bool taken;
    } steps[] = {{0, 8, false}, {kButton_Up, 0, false}, {kButton_Up, 8, true}};
    for (const auto& s : steps) {
        GameTick::Get().newlyPressed = s.pressed;
        MovePlayer(DoorX(4), DoorY(4), s.contact);
        env->CheckDoors();
        EXPECT_EQ(env->fadeState == EnvBase::kFade_RoomToBlack, s.taken) << s.pressed << " " << s.contact;
    }
    EXPECT_TRUE(env->doorLatch);
    RunFades();
    MovePlayer(0, 0);
    env->CheckDoors(); // leaves every door
    GameTick::Get().newlyPressed = 0;
    MovePlayer(DoorX(4), DoorY(4));
    env->CheckDoors();
    EXPECT_EQ(env->fadeState, EnvBase::kFade_RoomToBlack); // the latch stands in for Up
}

TEST_F(EnvBaseTest, LevelExitsWriteTheLocationAndReplaceTheTop) {
    ASSERT_TRUE(Build());
    RunFades();
    env->CheckDoors();
    LogCapture log;
    MovePlayer(DoorX(5), DoorY(5)); // kind 23 names no level
    env->CheckDoors();
    EXPECT_TRUE(log.Contains("door kind 23 leads to no level"));
    EXPECT_EQ(env->fadeState, EnvBase::kFade_Idle);
    EXPECT_FALSE(GameStateStack::Get().busy);

    MovePlayer(DoorX(3), DoorY(3));
    env->CheckDoors();
    const GameLocation l = GameData::Get().Location();
    EXPECT_EQ(l.levelIndex, 208);
    EXPECT_EQ(l.room, 3);
    EXPECT_EQ(l.playfield, 1);
    EXPECT_EQ(l.x, GameData::kUnsetCoordinate);
    EXPECT_EQ(env->fadeState, EnvBase::kFade_LevelExit);
    EXPECT_EQ(GameStateStack::Get().Top(), kLevelState);
    EXPECT_TRUE(GameStateStack::Get().fadeOutPending);
    // While leaving only the player runs.
    const uint32_t before = env->player->updates, frame = env->frameCounter;
    env->Update();
    EXPECT_EQ(env->player->updates, before + 1);
    EXPECT_EQ(env->frameCounter, frame);
}

// A conversation the test opens and closes.
class OpenDialogue : public DialogueManager {
public:
    using DialogueManager::DialogueManager;
    bool IsIdle() const override { return !open; }
    bool open = true;
};

TEST_F(EnvBaseTest, DialogueTakesControlAndGivesItBack) {
    ASSERT_TRUE(Build());
    RunFades();
    auto* dialogue = new OpenDialogue(env.get());
    env->dialogue.reset(dialogue);
    env->Update();
    EXPECT_FALSE(env->player->IsControlEnabled());
    EXPECT_EQ(PlayerControlByte, 0);
    EXPECT_TRUE(flags.frozen);
    EXPECT_TRUE(dialogue->tookControl);
    // The room flags are not swept while the world is frozen.
    ASSERT_TRUE(env->roomFlags.PostValue(1, 5, 9));
    env->Update();
    EXPECT_EQ(env->roomFlags.GetVisible(1, 5), nullptr);
    dialogue->open = false;
    env->Update();
    ASSERT_NE(env->roomFlags.GetVisible(1, 5), nullptr);
    EXPECT_TRUE(env->player->IsControlEnabled());
    EXPECT_EQ(PlayerControlByte, 1);
    EXPECT_FALSE(flags.frozen);
}

} // namespace

namespace {

TEST_F(EnvBaseTest, PlayfieldChangeScalesAndFadesTheLayersThenSettles) {
    ASSERT_TRUE(Build());
    GameLayer* front = env->LayerAt(0);
    GameLayer* rear = env->LayerAt(1);
    env->UpdateRoomsAndDoors(); // the first layout, at once
    EXPECT_EQ(front->scale, kFixedOne);
    EXPECT_EQ(rear->scale, 3686);
    EXPECT_EQ(rear->alpha, 31u);
    env->NotePlayfieldChange(rear);
    EXPECT_EQ(env->requestedPlayfieldChange, 1);
    int frames = 0;
    do {
        env->UpdateRoomsAndDoors();
        ++frames;
    } while (env->requestedPlayfieldChange != 0 && frames < 100);
    EXPECT_EQ(frames, 42); // the scale tween's 41 steps, then the settle
    EXPECT_EQ(env->currentPlayfield, 1);
    EXPECT_EQ(env->GetCurrentPlayfield(), rear);
    EXPECT_EQ(rear->scale, kFixedOne);
    EXPECT_EQ(front->scale, EnvBase::PlayfieldScale(-1));
    EXPECT_EQ(front->alpha, 0u); // layers in front of the playfield are hidden
    EXPECT_EQ(rear->parallaxScale.x, kFixedOne);
    // While a change is applied another is not noted; once settled it is.
    env->NotePlayfieldChange(front);
    EXPECT_EQ(env->requestedPlayfieldChange, 0);
    env->UpdateRoomsAndDoors();
    env->NotePlayfieldChange(front);
    EXPECT_EQ(env->requestedPlayfieldChange, 2);
}

// Whichever playfield the level starts on, the layers attach with the scales of the scene (the second
// playfield at 0.9), and the starting playfield scrolls one to one with the camera from the first layout
// on, however far down the camera was when the layers were attached to it.
TEST_F(EnvBaseTest, TheStartingPlayfieldScrollsOneToOneWithTheCamera) {
    AddScene("lab1_1.scn", {kMain, kSecond, kBack});
    for (uint8_t playfield : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(int(playfield));
        SetLocation([&](GameLocation& l) {
            l.playfield = playfield;
            l.x = 200 * kPx;
            l.y = 250 * kPx;
        });
        env = std::make_unique<EnvBase>(&flags);
        env->AddScenes("lab1_");
        ASSERT_TRUE(env->BuildRoomsAndRegions());
        ASSERT_EQ(env->currentPlayfield, playfield);
        ASSERT_NE(env->camera->position.y, 0);
        EXPECT_EQ(env->LayerAt(0)->parallaxScale, (FixedVec2{kFixedOne, kFixedOne}));
        EXPECT_EQ(env->LayerAt(1)->parallaxScale, (FixedVec2{3686, 3686}));
        GameLayer* current = env->GetCurrentPlayfield();
        env->UpdateRoomsAndDoors(); // the first layout, at once
        EXPECT_EQ(current->scale, kFixedOne);
        EXPECT_EQ(current->scroll, env->camera->position);
        env->camera->position = FixedVec2{0, 0};
        env->UpdateRoomsAndDoors();
        EXPECT_EQ(current->scroll, (FixedVec2{0, 0}));
    }
}

TEST_F(EnvBaseTest, NearBackgroundAndFogBlendAndTheCurrentPlayfieldTakesItsDrawModes) {
    Add("cave_nbg1.lyr", qzLayerWriter(1, 1).Write());
    Add("fog.lyr", qzLayerWriter(1, 1).Write());
    ASSERT_TRUE(Build({kMain, kSecond, "cave_nbg1.lyr", "fog.lyr", kBack}));
    using Four = std::array<uint8_t, 4>;
    auto four = [](const uint8_t* v) { return Four{v[0], v[1], v[2], v[3]}; };
    EXPECT_EQ(four(env->LayerAt(2)->tileLayer.blend), (Four{2, 3, 2, 4}));
    EXPECT_EQ(four(env->LayerAt(3)->tileLayer.blend), (Four{2, 1, 2, 1}));
    EXPECT_EQ(four(env->LayerAt(0)->tileLayer.blend), (Four{0, 0, 0, 0}));
    EXPECT_EQ(env->fogLayer, env->LayerAt(3));

    env->UpdateRoomsAndDoors(); // the first layout
    EXPECT_EQ(four(env->LayerAt(0)->tileLayer.drawModes), (Four{3, 3, 3, 2}));
    EXPECT_EQ(four(env->LayerAt(1)->tileLayer.drawModes), (Four{1, 1, 1, 1}));
    EXPECT_EQ(four(env->LayerAt(2)->tileLayer.drawModes), (Four{0, 0, 0, 0})); // not laid out
    env->NotePlayfieldChange(env->LayerAt(1));
    env->UpdateRoomsAndDoors();
    EXPECT_EQ(four(env->LayerAt(0)->tileLayer.drawModes), (Four{1, 1, 1, 1}));
    EXPECT_EQ(four(env->LayerAt(1)->tileLayer.drawModes), (Four{3, 3, 3, 2}));
}

TEST(PlayfieldScaleTest, NinetyPercentPerStep) {
    const struct {
        int32_t n;
        Fixed scale;
    } cases[] = {{0, 4096}, {1, 3686}, {2, 3317}, {-1, 4551}, {-2, 5057}};
    for (const auto& c : cases) EXPECT_EQ(EnvBase::PlayfieldScale(c.n), c.scale) << c.n;
}

TEST_F(EnvBaseTest, PlayTimeCountsWhileRunningAndAPausedLevelWaits) {
    ASSERT_TRUE(Build());
    RunFades();
    const uint32_t played = GameData::Get().PlayTime();
    for (int i = 0; i < 5; ++i) env->Update();
    EXPECT_EQ(GameData::Get().PlayTime(), played + 5);
    EXPECT_TRUE(env->pauseIcon->flags & Entity2D::kFlag_Hidden);
    EXPECT_EQ(env->pauseIcon->position, (FixedVec2{128 * kPx, 80 * kPx}));
    // Data without the icon's sheet or the two palette scenes: nothing of them is asked for.
    EXPECT_FALSE(env->pauseIcon->sprite);
    EXPECT_EQ(env->whitePalette, nullptr);
    EXPECT_EQ(env->hudPaletteScene.Handle(), nullptr);

    flags.pauseMode = 2;
    const uint32_t dialogueUpdates = env->dialogue->updates, icons = env->topHud.iconUpdates;
    env->pauseIcon->flags &= ~Entity2D::kFlag_Hidden;
    env->Update();
    EXPECT_EQ(GameData::Get().PlayTime(), played + 5);
    EXPECT_EQ(env->dialogue->updates, dialogueUpdates);
    EXPECT_EQ(env->topHud.iconUpdates, icons);
    EXPECT_EQ(env->topHud.childUpdates, 1u);
    EXPECT_TRUE(env->pauseIcon->flags & Entity2D::kFlag_Hidden); // hidden again at the frame's end
}

TEST_F(EnvBaseTest, MusicRunsInEveryFadeStateAndALeavingLevelRunsNothingElse) {
    ASSERT_TRUE(Build());
    RunFades();
    env->SetAreaMusic(4);
    env->Update();
    EXPECT_EQ(music.cues, (std::vector<int32_t>{230}));
    music.playingAreaMusic = 4;
    env->PlayJingle(10);
    EXPECT_EQ(music.fades, (std::vector<int32_t>{10}));

    // Leaving the level: the music still steps, the layers, letterbox and dialogue do not.
    env->fadeState = EnvBase::kFade_LevelExit;
    const uint32_t letterbox = env->letterbox.updates, dialogue = env->dialogue->updates;
    for (int i = 0; i < 11; ++i) env->Update();
    EXPECT_EQ(music.cues, (std::vector<int32_t>{230, 247})); // the jingle after its 10-frame fade
    EXPECT_EQ(env->letterbox.updates, letterbox);
    EXPECT_EQ(env->dialogue->updates, dialogue);

    // A fade state past the table logs every frame and keeps the music going.
    LogCapture log;
    env->fadeState = 9;
    env->SetAreaMusic(0);
    env->Update();
    EXPECT_TRUE(log.Contains("what fade state do you think you are in? 9?"));
    // Silence during a jingle ends it on that frame's music step.
    EXPECT_EQ(music.fades, (std::vector<int32_t>{10, 30, 0}));
}

TEST_F(EnvBaseTest, TheTintStepsEachFrameAndStaysWhereItEnds) {
    ASSERT_TRUE(Build());
    RunFades();
    env->screenEffects.StartTint(0x000000, 31, 31);
    for (int i = 0; i < 30; ++i) env->Update();
    EXPECT_EQ(env->screenEffects.alpha, 30);
    env->Update();
    EXPECT_EQ(env->screenEffects.alpha, 31);
    EXPECT_EQ(env->screenEffects.step, 0);
    EXPECT_EQ(env->screenEffects.drawnColour, 0u);
    env->Update();
    EXPECT_EQ(env->screenEffects.alpha, 31);
}

TEST_F(EnvBaseTest, WaterGoesToTheKindsOfTheMaskAndFadingLayersTakeTheLine) {
    ASSERT_TRUE(Build());
    GameLayer* front = env->LayerAt(0);
    GameLayer* back = env->LayerAt(2);
    back->distanceFade = 1;
    back->fadeTarget = 20;
    back->alpha = 3;
    {
        LogCapture log;
        env->SetWaterEffect(2, 99 * kPx, 40 * kPx, 0x80 | 1u << EnvBase::kKind_Playfield);
        EXPECT_TRUE(log.Contains(" Turing -= ON =- water for layer type:0  Layer Index:1"));
        EXPECT_TRUE(log.Contains(" Turing -= OFF =- water for layer type:4  Layer Index:2"));
    }
    ASSERT_TRUE(front->ripple);
    EXPECT_EQ(front->ripple->amount, 2);
    EXPECT_EQ(front->ripple->wave.start, 100 * kPx);
    EXPECT_EQ(front->ripple->wave.end, 140 * kPx);
    EXPECT_EQ(front->ripple->rateX, GameLayer::kRippleRateX);
    EXPECT_EQ(front->ripple->rateY, 0);
    EXPECT_FALSE(back->ripple);
    EXPECT_EQ(back->fadeThreshold, 100 * kPx);
    EXPECT_EQ(back->alpha, 20u);

    // The next call turns the playfields' water off and the background's on.
    env->SetWaterEffect(1, 9 * kPx, 8 * kPx, 1u << EnvBase::kKind_Background);
    EXPECT_EQ(front->ripple->amount, 0);
    EXPECT_FALSE(front->ripple->wave.enabled);
    ASSERT_TRUE(back->ripple);
    EXPECT_TRUE(back->ripple->wave.enabled);
    EXPECT_EQ(back->fadeThreshold, 10 * kPx);

    // A line of exactly 1 px leaves the fading layers alone.
    back->alpha = 7;
    env->SetWaterEffect(1, 0, 8 * kPx, 0);
    EXPECT_EQ(back->fadeThreshold, 10 * kPx);
    EXPECT_EQ(back->alpha, 7u);
    env->SetLayerAlpha(50 * kPx);
    EXPECT_EQ(back->fadeThreshold, 50 * kPx);
    EXPECT_EQ(back->alpha, 20u);
    EXPECT_EQ(front->fadeThreshold, GameLayer::kDefaultFadeThreshold); // not a fading layer
}

// A layer appended after the scenes without a kind (as a script's test level or a tool builds one) is
// passed by: the water reaches the loaded layers and never reads a kind the layer was not given.
TEST_F(EnvBaseTest, WaterPassesByALayerAppendedWithoutAKind) {
    for (bool loaded : {false, true}) {
        SCOPED_TRACE(loaded);
        if (loaded)
            ASSERT_TRUE(Build({kMain, kSecond}));
        else
            env = std::make_unique<EnvBase>(&flags);
        const uint32_t kinds = env->layers.count;
        auto* bare = new GameLayer(kMain, nullptr, false);
        env->layers.Append(bare);
        env->SetWaterEffect(2, 99 * kPx, 40 * kPx, ~0u);
        EXPECT_FALSE(bare->ripple);
        for (uint32_t n = 0; n < kinds; ++n) {
            ASSERT_TRUE(env->LayerAt(n)->ripple) << n;
            EXPECT_EQ(env->LayerAt(n)->ripple->amount, 2) << n;
        }
    }
}

TEST_F(EnvBaseTest, GuiEventsAnswerAnOpenShopAndReachTheDialogue) {
    ASSERT_TRUE(Build());
    auto recorder = std::make_unique<ButtonRecorder>(env.get());
    ButtonRecorder* dialogue = recorder.get();
    env->dialogue = std::move(recorder);
    EXPECT_EQ(GuiManager::Current(), &env->gui);

    env->OnGuiEvent(Shop::kBuyId); // no shop
    env->shop = std::make_unique<Shop>();
    env->OnGuiEvent(Shop::kBuyId); // a closed shop hears nothing
    EXPECT_EQ(env->shop->answer, 0u);
    env->shop->open = 1;
    env->gui.Post(Shop::kLeaveId); // through the manager's callback
    EXPECT_EQ(env->shop->answer, Shop::kLeaveId);
    env->gui.Post(1001);
    EXPECT_EQ(env->shop->answer, Shop::kLeaveId);
    EXPECT_EQ(dialogue->ids, (std::vector<uint32_t>{777, 777, 778, 1001}));

    RunFades();
    const uint32_t updates = env->shop->updates;
    env->Update();
    EXPECT_EQ(env->shop->updates, updates + 1);
    LogCapture log;
    env.reset();
    EXPECT_TRUE(log.Contains("deleting Shop"));
    EXPECT_EQ(GuiManager::Current(), nullptr);
}

TEST_F(EnvBaseTest, TheBannerShowsInTheLevelsGuiForAHundredFrames) {
    ASSERT_TRUE(Build());
    RunFades();
    env->ShowBanner("Gave the EGG!");
    auto text = [&] { return dynamic_cast<GuiText*>(env->gui.Element(AchievementPopup::kTextId)); };
    ASSERT_NE(text(), nullptr);
    EXPECT_EQ(text()->Text(), "Gave the EGG!");
    for (int i = 0; i < 50; ++i) env->Update();
    env->ShowBanner("Gave the PUPPY!"); // the text changes, the frames run on
    ASSERT_NE(text(), nullptr);
    EXPECT_EQ(text()->Text(), "Gave the PUPPY!");
    EXPECT_EQ(env->banner->framesLeft, 50);
    for (int i = 0; i < 50; ++i) env->Update();
    EXPECT_NE(env->gui.Element(AchievementPopup::kImageId), nullptr);
    env->Update();
    EXPECT_EQ(env->gui.Element(AchievementPopup::kTextId), nullptr);
    EXPECT_EQ(env->gui.Element(AchievementPopup::kImageId), nullptr);
}

TEST_F(EnvBaseTest, TheCountdownRunsWithTheLevelAndStopsWhilePaused) {
    ASSERT_TRUE(Build());
    RunFades();
    env->countdown = std::make_unique<CountdownTimer>(env.get(), 3, 170 * kPx, 15 * kPx);
    env->Update();
    EXPECT_EQ(env->countdown->framesLeft, 2u);
    flags.pauseMode = 1;
    env->Update();
    EXPECT_EQ(env->countdown->framesLeft, 2u);
    flags.pauseMode = 0;
    for (int i = 0; i < 4; ++i) env->Update();
    EXPECT_EQ(env->countdown->framesLeft, 0u);

    // Drawn with the level's sprites, at the same screen places wherever the camera is.
    std::vector<FixedVec2> draws, want;
    for (auto& sprite : env->countdown->sprites)
        sprite->sprite = std::make_unique<entity_test::StubSprite>(12, &draws);
    for (uint32_t i = 0; i < CountdownTimer::kDigitCount; ++i)
        want.push_back(env->countdown->DigitPosition(i));
    ASSERT_NE(env->camera, nullptr);
    for (const FixedVec2 camera : {FixedVec2{}, FixedVec2{200 * kPx, 48 * kPx}}) {
        env->camera->position = camera;
        draws.clear();
        env->DrawSprites();
        EXPECT_EQ(draws, want);
    }
}

TEST_F(EnvBaseTest, ObjectFilesAndScenePalettesArePreloaded) {
    const struct {
        uint32_t type;
        uint32_t count;
        const char* first;
    } cases[] = {{8, 4, "grimlet.anm"},      {21, 1, "bat.anm"},
                 {34, 1, "scarecrow.anm"},   {36, 1, "scarecrow.anm"},
                 {90, 1, "chest_large.anm"}, {158, 1, "heart_holder.anm"},
                 {29, 0, nullptr},           {0, 0, nullptr},
                 {228, 0, nullptr}};
    for (const auto& c : cases) {
        const char* names[EnvBase::kObjectAssetSlots];
        EXPECT_EQ(EnvBase::ObjectAssetNames(c.type, names), c.count) << c.type;
        if (c.first) {
            EXPECT_STREQ(names[0], c.first) << c.type;
        }
        for (uint32_t i = c.count; i < EnvBase::kObjectAssetSlots; ++i) EXPECT_EQ(names[i], nullptr);
        // Every file the table names is one the game knows.
        for (uint32_t i = 0; i < c.count; ++i) EXPECT_GT(AssetNameTable::Find(names[i]), 0) << names[i];
    }

    // The three bat records read "bat.anm"; one common file is there too.
    Add("bat.anm", {1, 2, 3});
    Add("key.anm", {1});
    const std::vector<uint8_t> palettes(1024, 0x11);
    Add("hud_pal.scn", qzSceneWriter(palettes).Write());
    Add("white.scn", qzSceneWriter(palettes).Write());
    ASSERT_TRUE(Build());
    EXPECT_EQ(env->preloadReads, 4u);
    EXPECT_NE(env->hudPalette, nullptr);
    EXPECT_NE(env->whitePalette, nullptr);
    EXPECT_EQ(env->hudPaletteScene.Handle() != nullptr, true);
    EXPECT_EQ(EnvBase::PreloadScenePalettes(), 2u);
}

TEST_F(EnvBaseTest, TheBossAndThePropAreBuiltAtLoadOnAnyLayerAndScarecrowsTouchTheirSheet) {
    static std::vector<uint32_t> built;
    built.clear();
    const EntityConstructor record = [](const EntityConstructArgs& args) -> GameEntity* {
        built.push_back(args.record.type);
        EXPECT_EQ(args.spawn, nullptr);
        return new GameEntity(args.environment, args.layer);
    };
    EntityFactory::Register("BossShip", record);
    EntityFactory::Register("InteractiveProp", record);
    EntityFactory::Register("Scarecrow", record);
    Add("scarecrow.anm", {1});
    LogCapture log;
    ASSERT_TRUE(Build());
    EXPECT_EQ(built, (std::vector<uint32_t>{8, 129})); // the scarecrow waits for a spawn
    const GameLayer* back = env->LayerAt(2);
    const Entity2D* boss = back->lists[GameLayer::kList_Enemies].head;
    const Entity2D* prop = back->lists[GameLayer::kList_Scripted].head;
    ASSERT_TRUE(boss && prop);
    EXPECT_EQ(boss->position, (FixedVec2{48 * kPx, 30 * kPx}));
    EXPECT_EQ(static_cast<const GameEntity*>(prop)->objectType, 129u);
    EXPECT_EQ(back->lists[GameLayer::kList_Npcs].count, 0u); // not the prop's spawned list
    // The scarecrow on a layer without playfield is logged and spawns nothing, yet its sheet is read
    // twice: touched, then preloaded.
    EXPECT_TRUE(log.Contains("WTF!!!! -1 pf????"));
    EXPECT_TRUE(log.Contains("LAYER: cave_bg1.lyr"));
    EXPECT_EQ(env->preloadReads, 2u);
    // Built things stay: the near rectangle does not reach the boss's list.
    for (int i = 0; i < 3; ++i) env->Update();
    EXPECT_EQ(back->lists[GameLayer::kList_Enemies].head, boss);
}

} // namespace

namespace {

uint8_t& SlotHealth() {
    GameData& data = GameData::Get();
    return data.Block()[GameData::kHealthOffset + data.CurrentSlot()];
}

// Where no door leads on she can walk out of a room: the room she walks into bounds the camera; in
// the gap between rooms the last one stays.
TEST_F(EnvBaseTest, WalkingIntoAnotherRoomMovesTheCameraThere) {
    ASSERT_TRUE(Build());
    RunFades();
    ASSERT_EQ(env->currentRoom, 1);
    const struct {
        int32_t x;
        int32_t room;
        Fixed boundsLeft, boundsRight;
    } steps[] = {
        {340, 2, 300 * kPx, 512 * kPx}, // into room 2
        {280, 2, 300 * kPx, 512 * kPx}, // the gap: room 2 stays
        {60, 1, 0, 256 * kPx},          // back into room 1
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.x);
        MovePlayer(s.x * kPx, 207 * kPx);
        env->Update();
        EXPECT_EQ(env->currentRoom, s.room);
        EXPECT_TRUE(env->camera->clampEnabled);
        EXPECT_EQ(env->camera->bounds.left, s.boundsLeft);
        EXPECT_EQ(env->camera->bounds.right, s.boundsRight);
        // The view lies on the room's left edge the same frame (room 2 is narrower than the screen).
        EXPECT_EQ(env->camera->position.x, s.boundsLeft);
    }
    EXPECT_EQ(env->fadeState, EnvBase::kFade_Idle); // no door was taken
}

// Below the level's bottom nothing holds her up: it takes her like a pit, two health and the restart
// through the fade; on the floor nothing happens.
TEST_F(EnvBaseTest, FallingBelowTheLevelTakesHerBackLikeAPit) {
    SlotHealth() = 12;
    ASSERT_TRUE(Build());
    RunFades();
    const uint8_t health = SlotHealth();
    ASSERT_EQ(health, 12);
    MovePlayer(60 * kPx, 207 * kPx); // on the floor
    env->Update();
    EXPECT_EQ(SlotHealth(), health);
    EXPECT_EQ(env->fadeState, EnvBase::kFade_Idle);
    MovePlayer(60 * kPx, 300 * kPx, 0);
    env->Update();
    EXPECT_EQ(SlotHealth(), health - 2);
    int frames = 0;
    while (env->fadeState != EnvBase::kFade_RoomToBlack && frames < 100) {
        ScreenFade::Get().UpdateScreen(0);
        ScreenFade::Get().UpdateScreen(1);
        env->Update();
        ++frames;
    }
    EXPECT_EQ(env->fadeState, EnvBase::kFade_RoomToBlack) << "the restart";
    RunFades();
    EXPECT_EQ(SlotHealth(), health - 2) << "taken once";
    EXPECT_LE(env->PlayerPosition().y, 256 * kPx);
}

// With no form factory installed the level builds no heroine and says so once, however many levels
// start; it still runs its rooms, doors and fades and draws; a factory installed again lets it speak
// again.
TEST_F(EnvBaseTest, WithoutAFormFactoryTheLevelRunsWithNoHeroineAndSaysSoOnce) {
    PlayerFormManager::InstallFactory(nullptr);
    AddScene("lab1_1.scn", {kMain, kSecond, kBack});
    const auto told = [](const LogCapture& log) {
        const std::vector<std::string> lines = log.Lines();
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("no form factory installed") != std::string::npos;
        });
    };
    {
        LogCapture log;
        for (int level = 0; level < 2; ++level) {
            env = std::make_unique<EnvBase>(&flags, &music);
            env->AddScenes("lab1_");
            ASSERT_TRUE(env->BuildRoomsAndRegions()) << level;
            ASSERT_NE(env->player, nullptr);
            EXPECT_EQ(env->player->form, nullptr) << level;
            EXPECT_EQ(env->playerEntity, nullptr) << level;
            for (int frame = 0; frame < 90; ++frame) {
                GameTick::Get().newlyPressed = frame % 2 ? kButton_Up : 0;
                ScreenFade::Get().UpdateScreen(0);
                ScreenFade::Get().UpdateScreen(1);
                env->Update();
                env->player->PostUpdate();
                env->DrawSprites();
            }
            EXPECT_EQ(env->player->form, nullptr) << level;
            EXPECT_FALSE(env->player->StartTransformation(1)) << level;
            EXPECT_TRUE(env->player->IsControlEnabled()) << level;
        }
        EXPECT_EQ(told(log), 1);
    }
    LogCapture log;
    PlayerFormManager::InstallFactory(&testForms.forms);
    PlayerFormManager::InstallFactory(nullptr);
    env = std::make_unique<EnvBase>(&flags, &music);
    env->AddScenes("lab1_");
    ASSERT_TRUE(env->BuildRoomsAndRegions());
    EXPECT_EQ(told(log), 1);
}

} // namespace
