#include "tools/qzDemoBossRooms.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/core/AssetNameTable.h"
#include "game/core/LayerFile.h"
#include "game/bosses/spy/BossSpy.h"
#include "game/bosses/double/HeroineDouble.h"
#include "game/bosses/squid/SquidBoss.h"
#include "game/bosses/squid/SquidBossRoom.h"
#include "game/platforms/PositionMarker.h"
#include "game/flow/StandardEnv.h"
#include "game/gfx/SceneFile.h"
#include "game/world/LevelObjectSpawn.h"
#include "tools/qzDemoForms.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoLevel.h"

namespace demo_boss_rooms_test {

using namespace demo_boss_rooms;

struct BossRoomsTest : ::testing::Test {
    void SetUp() override {
        for (auto& [name, bytes] : demo_boss_rooms::Files()) files[name] = bytes;
        const std::vector<uint8_t>& bytes = files[kLayerName];
        ASSERT_TRUE(layer.Open(bytes.data(), uint32_t(bytes.size()), kLayerName));
    }
    // The tile type at a pixel of the layer.
    uint8_t TypeAt(int x, int y) const {
        return layer.Attribute(layer.BlockAt(x / 256, y / 256), uint32_t(y % 256 / 16), uint32_t(x % 256 / 16));
    }
    std::vector<LevelObjectRecord> OfType(uint16_t type) const {
        std::vector<LevelObjectRecord> found;
        for (uint32_t i = 0; i < layer.ObjectCount(); ++i) {
            const LevelObjectRecord r = ReadLevelObjectRecord(layer.ObjectRecord(i));
            if (r.type == type) found.push_back(r);
        }
        return found;
    }
    LayerRect RectOf(uint32_t index) const {
        LayerRect rect{};
        EXPECT_TRUE(layer.Rect16(index, &rect)) << index;
        return rect;
    }
    static bool Inside(const LayerRect& r, int32_t x, int32_t y) {
        return r.Contains(FixedFromInt(x), FixedFromInt(y));
    }
    // Built on her arrival by the room's left wall: not beyond the view the camera opens with.
    static bool InFirstView(const LayerRect& room, int32_t x) {
        return x >= FixedToInt(room.left) && x < FixedToInt(room.left) + kViewWidth;
    }
    std::map<std::string, std::vector<uint8_t>> files;
    LayerFile layer;
};

// The layer's key-frame actions of a type (records read as the script machine reads them).
std::vector<LevelObjectRecord> Actions(const LayerFile& layer, uint16_t type) {
    std::vector<LevelObjectRecord> found;
    for (uint32_t i = 0; i < layer.ObjectCount(); ++i) {
        const LevelObjectRecord r = ReadLevelObjectRecord(layer.ObjectRecord(i));
        if (r.type == type) found.push_back(r);
    }
    return found;
}

// The save's area starts in this scene's levels, and the scene lists the layer as its playfield 0.
TEST_F(BossRoomsTest, TheSceneIsTheAreasAndListsTheLayer) {
    const StandardEnv::Area* area = StandardEnv::AreaStart(kArea);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(std::string(kSceneName).rfind(area->prefix, 0), 0u) << area->prefix;
    ASSERT_GE(AssetNameTable::Find(kSceneName), 0);
    ASSERT_GE(AssetNameTable::Find(kLayerName), 0);
    SceneFile scene;
    const std::vector<uint8_t>& bytes = files[kSceneName];
    ASSERT_TRUE(scene.Open(bytes.data(), uint32_t(bytes.size()), kSceneName));
    EXPECT_EQ(scene.LayerAsset(0), uint16_t(AssetNameTable::Find(kLayerName)));
    EXPECT_EQ(scene.LayerAsset(1), 0);
    EXPECT_EQ(layer.Width(), kBlocksWide);
    EXPECT_EQ(layer.Height(), kBlocksHigh);
    EXPECT_EQ(layer.TileSetAsset(), demo_level::AssetIndex("cave_pf.ts4"));
}

// Every place the double's constants name lies in open air over the floor, inside the walls, in the
// arena's room: the perches on the floor line, the climbing walls' rows beside solid wall, the drop's
// start above each perch.
TEST_F(BossRoomsTest, TheDoublesArenaIsWhereItsConstantsPutIt) {
    using D = HeroineDouble;
    LayerRect room{};
    ASSERT_TRUE(layer.Rect8(kDoubleRoom, &room));
    for (uint16_t x : D::kPerchX) {
        EXPECT_EQ(TypeAt(x, D::kFloorY), demo_level::kOpen) << x;
        EXPECT_EQ(TypeAt(x, D::kFloorY + 2), demo_level::kSolid) << x << " stands on the floor";
        EXPECT_EQ(TypeAt(x, D::kDropStartY), demo_level::kOpen) << x;
        for (int y = D::kDropStartY; y <= D::kFloorY; y += 8) EXPECT_EQ(TypeAt(x, y), demo_level::kOpen) << y;
        EXPECT_TRUE(room.Contains(FixedFromInt(x), FixedFromInt(D::kFloorY))) << x;
    }
    // Her box is 12 px wide: the wall stands within a few pixels of where she clings. The walls are
    // climbing rock, whose tile id ends its leap and its charge.
    const struct {
        int32_t cling, wall;
    } walls[] = {{D::kLeftWallX, D::kLeftWallX - 10}, {D::kRightWallX, D::kRightWallX + 10}};
    for (const auto& w : walls)
        for (int row = 0; row < 3; ++row) {
            const int y = D::kFloorY - D::kRowHeight * row;
            EXPECT_EQ(TypeAt(w.cling, y), demo_level::kOpen) << w.cling << " row " << row;
            EXPECT_EQ(TypeAt(w.wall, y), demo_level::kClimbWall) << w.wall << " row " << row;
        }
    // The room is one screen wide: the camera holds still over the fight.
    EXPECT_EQ(FixedToInt(room.right) - FixedToInt(room.left), 256);
}

// Door 0 is her arrival on the floor between the perches; the double's record is type 12 on the right
// perch, byte 1 zero so that it starts its fight at once.
TEST_F(BossRoomsTest, SheArrivesOnTheArenaFloorAndTheDoubleWaitsOnItsPerch) {
    LayerRect start{};
    ASSERT_TRUE(layer.Rect16(kDoubleStart, &start));
    EXPECT_EQ(start.kind, demo_level::kDoorMarker);
    EXPECT_EQ(TypeAt(FixedToInt(start.left), FixedToInt(start.bottom) + 1), demo_level::kSolid);
    EXPECT_GT(FixedToInt(start.left), HeroineDouble::kPerchX[0]);
    EXPECT_LT(FixedToInt(start.right), HeroineDouble::kPerchX[HeroineDouble::kPerches - 1]);
    const std::vector<LevelObjectRecord> doubles = OfType(HeroineDouble::kType);
    ASSERT_EQ(doubles.size(), 1u);
    EXPECT_EQ(doubles[0].x, HeroineDouble::kPerchX[HeroineDouble::kPerches - 1]);
    EXPECT_EQ(doubles[0].y, HeroineDouble::kFloorY);
    EXPECT_EQ(doubles[0].params[1], 0);
}

// Each boss room's arrival lies on its floor inside its room and inside the rect whose entry starts its
// script; the script sets the boss, by its script object id, into the state that ends its wait.
TEST_F(BossRoomsTest, ArrivingInTheSpysOrTheSquidsRoomStartsItsFight) {
    const struct {
        uint32_t room;
        uint8_t start, rect, script, id;
        uint16_t type;
        const char* scriptName;
    } rooms[] = {{kSpyRoom, kSpyStart, kSpyRect, kSpyScript, kSpyId, BossSpy::kType, kSpyScriptName},
                 {kSquidRoom, kSquidStart, kSquidRect, kSquidScript, kSquidId, SquidBoss::kType, kSquidScriptName}};
    const std::vector<LevelObjectRecord> starts = Actions(layer, 210);
    for (const auto& r : rooms) {
        LayerRect room{};
        ASSERT_TRUE(layer.Rect8(r.room, &room));
        const LayerRect start = RectOf(r.start), area = RectOf(r.rect);
        const int32_t x = FixedToInt(start.left) + 8, y = FixedToInt(start.bottom);
        EXPECT_TRUE(Inside(room, x, y)) << r.room;
        EXPECT_TRUE(Inside(area, x, y)) << r.room;
        EXPECT_EQ(TypeAt(x, y + 1), demo_level::kSolid) << r.room;
        size_t starting = 0;
        for (const LevelObjectRecord& a : starts)
            if (a.params[1] == r.rect) {
                EXPECT_EQ(a.params[2], r.script);
                ++starting;
            }
        EXPECT_EQ(starting, 1u) << r.room;
        const std::vector<LevelObjectRecord> bosses = OfType(r.type);
        ASSERT_EQ(bosses.size(), 1u) << r.room;
        EXPECT_EQ(bosses[0].params[0], r.id);
        EXPECT_TRUE(Inside(room, bosses[0].x, bosses[0].y)) << r.room;
        LayerFile script;
        const std::vector<uint8_t>& bytes = files[r.scriptName];
        ASSERT_TRUE(script.Open(bytes.data(), uint32_t(bytes.size()), r.scriptName));
        // Key frame 0 frees the boss; the squid's script then waits and has it call its mini squids, and
        // once it no longer answers pings (it has leapt off, beaten), waits and lets it fall back.
        const std::vector<LevelObjectRecord> sets = Actions(script, 195);
        const bool calls = r.type == SquidBoss::kType;
        ASSERT_EQ(sets.size(), calls ? 3u : 1u);
        EXPECT_EQ(sets[0].params[0], 0);
        EXPECT_EQ(sets[0].params[1], r.id);
        EXPECT_EQ(sets[0].params[2], kFightState);
        if (!calls) {
            EXPECT_TRUE(Actions(script, 218).empty());
            continue;
        }
        const std::vector<LevelObjectRecord> waits = Actions(script, 221);
        ASSERT_EQ(waits.size(), 2u);
        EXPECT_EQ(waits[0].params[0], 1);
        EXPECT_EQ(waits[0].params[4] | waits[0].params[5] << 8, kCallAfter);
        EXPECT_EQ(sets[1].params[0], 2);
        EXPECT_EQ(sets[1].params[1], r.id);
        EXPECT_EQ(sets[1].params[2], SquidBoss::kState_CallMiniSquids);
        const std::vector<LevelObjectRecord> pings = Actions(script, 218);
        ASSERT_EQ(pings.size(), 1u);
        EXPECT_EQ(pings[0].params[0], 3);
        EXPECT_EQ(pings[0].params[1], r.id);
        EXPECT_EQ(waits[1].params[0], 4);
        EXPECT_EQ(waits[1].params[4] | waits[1].params[5] << 8, kFallBackAfter);
        EXPECT_EQ(sets[2].params[0], 5);
        EXPECT_EQ(sets[2].params[1], r.id);
        EXPECT_EQ(sets[2].params[2], SquidBoss::kState_FallBack);
    }
}

// One marker answers each place the spy asks for, inside its room's first view and in open air.
TEST_F(BossRoomsTest, TheSpysPlacesEachHaveOneMarker) {
    const std::vector<uint8_t> asked = {BossSpy::kPlaceFirst, BossSpy::kPlaceFirst + 1, BossSpy::kPlaceFirst + 2,
                                        BossSpy::kPlaceFirst + 3, BossSpy::kAimPlace, BossSpy::kHighPlaceFirst,
                                        BossSpy::kThrowPlace, BossSpy::kFinalPlace};
    LayerRect room{};
    ASSERT_TRUE(layer.Rect8(kSpyRoom, &room));
    const std::vector<LevelObjectRecord> markers = OfType(PositionMarkerTwin::kType);
    ASSERT_EQ(markers.size(), asked.size());
    for (uint8_t entry : asked) {
        size_t found = 0;
        for (const LevelObjectRecord& m : markers)
            if (m.params[1] == entry) {
                ++found;
                EXPECT_TRUE(Inside(room, m.x, m.y)) << int(entry);
                EXPECT_TRUE(InFirstView(room, m.x)) << int(entry);
                EXPECT_EQ(TypeAt(m.x, m.y), demo_level::kOpen) << int(entry);
            }
        EXPECT_EQ(found, 1u) << int(entry);
    }
}

// Room parts 11-14 on the squid's floor, spawners 1-8 in its room with every mini squid's drop point
// (25 px a value lower) above the floor, all in the room's first view; each names the sheet it shows.
TEST_F(BossRoomsTest, TheSquidsPartsAndSpawnersAreEachThereOnce) {
    LayerRect room{};
    ASSERT_TRUE(layer.Rect8(kSquidRoom, &room));
    const struct {
        uint16_t type;
        uint8_t first, count;
        int32_t lowest; // px below the record the objects it makes reach
        const char* sheet;
    } kinds[] = {{SquidBossRoomPart::kType, kFirstPart, kParts, 0, "boss_squid.anm"},
                 {MiniSquidSpawner::kType, 1, SquidBoss::kSpawners,
                  MiniSquidSpawner::kRowStep * (SquidBoss::kValuesPerSpawner - 1), "mini_squid.anm"}};
    for (const auto& k : kinds) {
        const std::vector<LevelObjectRecord> found = OfType(k.type);
        ASSERT_EQ(found.size(), k.count) << k.type;
        for (uint8_t id = k.first; id < k.first + k.count; ++id) {
            size_t n = 0;
            for (const LevelObjectRecord& r : found)
                if (r.params[1] == id) {
                    ++n;
                    EXPECT_TRUE(Inside(room, r.x, r.y)) << k.type << " " << int(id);
                    EXPECT_TRUE(InFirstView(room, r.x)) << k.type << " " << int(id);
                    EXPECT_EQ(TypeAt(r.x, r.y + k.lowest), demo_level::kOpen) << k.type << " " << int(id);
                    EXPECT_EQ(RecordAssetWord(r), AssetNameTable::Find(k.sheet)) << k.type << " " << int(id);
                }
            EXPECT_EQ(n, 1u) << k.type << " " << int(id);
        }
    }
}

// Every frame a state of the double shows lies in the sheet its clip names: the heroine's for her own
// shape, the forms' for theirs.
TEST(DemoDoubleSheets, EveryFrameTheDoubleShowsIsInItsSheet) {
    uint32_t heroineFrames = 0, formFrames = 0;
    for (uint8_t state = HeroineDouble::kState_Stand; state <= HeroineDouble::kState_SpawnIn; ++state) {
        const AnimSequenceDesc& clip = HeroineDouble::ClipOf(state);
        const std::string name = clip.fileName;
        const demo_forms::SheetInfo* form = demo_forms::FindSheet(name);
        ASSERT_TRUE(form || name == "tavinka.anm") << name;
        const uint32_t frames = form ? form->frames : demo_heroine::FrameCount(0);
        for (uint32_t s = 0; s < clip.stepCount; ++s) {
            if (clip.steps[s].code < 0) continue;
            EXPECT_LT(uint32_t(clip.steps[s].value), frames) << name << " state " << int(state);
            ++(form ? formFrames : heroineFrames);
        }
    }
    EXPECT_GT(heroineFrames, 0u);
    EXPECT_GT(formFrames, 0u);
}

} // namespace demo_boss_rooms_test
