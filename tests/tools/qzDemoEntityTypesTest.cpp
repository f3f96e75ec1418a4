// Every class the entity factory builds is placed in a room of the demo data: a table names, for each,
// the layer file and the room that holds one, and the test reads the written layers to find it there.
// A class registered without a row, a row whose room lacks the class, and a row for a class that is no
// longer registered all fail. The classes that draw fixed sheets find them in the written data, valid
// and holding every frame their clips show, with the palettes they draw in; so does every record that
// names its own sheet.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/core/AssetNameTable.h"
#include "game/core/LayerFile.h"
#include "game/effects/Effects.h"
#include "game/effects/Torch.h"
#include "game/enemies/Archer.h"
#include "game/enemies/Bat.h"
#include "game/bosses/spy/BossSpy.h"
#include "game/enemies/Crab.h"
#include "game/enemies/DragonHead.h"
#include "game/enemies/Druid.h"
#include "game/bestiary/Enemies.h"
#include "game/enemies/Grimlets.h"
#include "game/bosses/double/HeroineDouble.h"
#include "game/enemies/Knight.h"
#include "game/enemies/Mergirl.h"
#include "game/enemies/Mummy.h"
#include "game/enemies/Naga.h"
#include "game/enemies/Orc.h"
#include "game/enemies/Pincer.h"
#include "game/enemies/Scarecrow.h"
#include "game/enemies/Skeleton.h"
#include "game/enemies/Slime.h"
#include "game/enemies/Spider.h"
#include "game/bosses/squid/SquidBoss.h"
#include "game/enemies/VinePot.h"
#include "game/gfx/SpriteSheetNode.h"
#include "game/level/BossClearItem.h"
#include "game/level/DanceSpirit.h"
#include "game/level/Drip.h"
#include "game/doors/EyeballDoorPair.h"
#include "game/doors/EyeballPlatform.h"
#include "game/doors/EyeballSwitch.h"
#include "game/doors/EyeballVariant.h"
#include "game/pickups/FlagItemPickup.h"
#include "game/platforms/Flipper.h"
#include "game/blocks/GolemStatue.h"
#include "game/pickups/HealthPickup.h"
#include "game/level/InteractiveProp.h"
#include "game/level/Jug.h"
#include "game/level/Mine.h"
#include "game/platforms/PositionMarker.h"
#include "game/level/SkullEmitterObject.h"
#include "game/platforms/TopSpike.h"
#include "game/level/UnderwaterZone.h"
#include "game/level/WarpAltar.h"
#include "game/level/LevelObjects.h"
#include "game/level/ZLauncher.h"
#include "game/script/EspressoMachine.h"
#include "game/script/NpcGorvo.h"
#include "game/script/NpcMarroSpider.h"
#include "game/script/NpcMarrowin.h"
#include "game/script/NpcVessa.h"
#include "game/script/QuilloRock.h"
#include "game/script/ScriptedObjects.h"
#include "game/script/StoryNpcs.h"
#include "game/script/Townsfolk.h"
#include "game/world/EntityFactory.h"
#include "game/world/PathFollower.h"
#include "game/world/LevelObjectSpawn.h"
#include "tools/qzDemoBlocks.h"
#include "tools/qzDemoBossRooms.h"
#include "tools/qzDemoBosses.h"
#include "tools/qzDemoChests.h"
#include "tools/qzDemoDoors.h"
#include "tools/qzDemoEffects.h"
#include "tools/qzDemoEnemies.h"
#include "tools/qzDemoEyeballs.h"
#include "tools/qzDemoForms.h"
#include "tools/qzDemoHarbour.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoHud.h"
#include "tools/qzDemoItems.h"
#include "tools/qzDemoJugs.h"
#include "tools/qzDemoLauncher.h"
#include "tools/qzDemoPickups.h"
#include "tools/qzDemoPlacedArt.h"
#include "tools/qzDemoScriptObjects.h"
#include "tools/qzDemoTownsfolk.h"
#include "tools/qzDemoLevel.h"
#include "tools/qzDemoShipArena.h"
#include "tools/qzDemoSpells.h"
#include "tools/qzDemoTown.h"

namespace demo_entity_types_test {

constexpr const char* kCave = "cave_pf_1.lyr";
constexpr const char* kTown = demo_town::kLayerName;
constexpr const char* kBossRooms = demo_boss_rooms::kLayerName;
constexpr const char* kShipArena = demo_ship_arena::kLayerName;

struct Placement {
    const char* className;
    const char* layer;
    uint32_t room;
};

// Rooms of the test level: 1-4 the route, 6 and 7 the arenas, 8 the regulars, 9 the spawn room (its zone
// makes the crabs and bats), 11-14 the rooms past the end room.
constexpr Placement kPlacements[] = {
    {"AmbientFish", kTown, 0},
    {"AmbientGull", kTown, 1},
    {"AmbientSfxLoop", kTown, 4},
    {"AmbientSfxPeriodic", kTown, 4},
    {"Archer", kCave, 8},
    {"BashBlock", kCave, 11},
    {"Bat", kCave, 6},
    {"BiterFish", kCave, 7},
    {"BossClearItem", kTown, 4},
    {"BossClearItemToss", kCave, 12},
    {"BossShip", kShipArena, 1},
    {"BossSpy", kBossRooms, 2},
    {"CameraBoxActor", kTown, 1},
    {"Chest", kTown, 2},
    {"ColourBlock", kTown, 2},
    {"Crab", kCave, 9},
    {"DanceSpirit", kCave, 13},
    {"Door", kTown, 2},
    {"DragonHead", kCave, 8},
    {"Drip", kTown, 1},
    {"Druid", kCave, 6},
    {"EspressoMachine", kCave, 13},
    {"EyeballDoorPair", kCave, 11},
    {"EyeballPlatform", kCave, 11},
    {"EyeballSwitch", kCave, 11},
    {"EyeballVariant", kCave, 11},
    {"FlagItemPickup", kCave, 12},
    {"Flipper", kCave, 14},
    {"FloorButton", kTown, 4},
    {"Gem", kCave, 1},
    {"GolemStatue", kCave, 11},
    {"GrimletRunner", kCave, 8},
    {"GrimletWalker", kCave, 8},
    {"HaltingPathPlatform", kCave, 14},
    {"HealthPickup", kCave, 2},
    {"HeartHolder", kCave, 13},
    {"HeroineDouble", kBossRooms, 1},
    {"InteractiveProp", kTown, 1},
    {"Jug", kTown, 2},
    {"Knight", kCave, 6},
    {"Mergirl", kCave, 6},
    {"Mine", kTown, 4},
    {"MiniSquidSpawner", kBossRooms, 3},
    {"Mummy", kCave, 6},
    {"Naga", kCave, 6},
    {"NpcDwelling", kCave, 13},
    {"NpcGorvo", kCave, 13},
    {"NpcMarroSpider", kCave, 13},
    {"NpcMarrowin", kCave, 13},
    {"NpcPuppy", kTown, 1},
    {"NpcUncle", kTown, 1},
    {"NpcVessa", kCave, 13},
    {"Orc", kCave, 7},
    {"PathHazard", kTown, 4},
    {"PathPlatform", kTown, 4},
    {"Pincer", kCave, 7},
    {"PositionMarkerTwin", kBossRooms, 2},
    {"QuilloRock", kCave, 13},
    {"Scarecrow", kCave, 7},
    {"ScriptedNpc", kCave, 2},
    {"Skeleton", kCave, 7},
    {"SkullEmitterObject", kCave, 14},
    {"Slime", kCave, 7},
    {"Spider", kCave, 8},
    {"SquidBoss", kBossRooms, 3},
    {"SquidBossNpc", kCave, 13},
    {"SquidBossRoomPart", kBossRooms, 3},
    {"StaticSprite", kCave, 1},
    {"TopSpike", kCave, 14},
    {"Torch", kCave, 1},
    {"TownsfolkNpc", kTown, 1},
    {"TrackPlatform", kShipArena, 1},
    {"TransformationPickup", kCave, 12},
    {"TwoStateEyeball", kCave, 11},
    {"UnderwaterZone", kCave, 14},
    {"VinePot", kCave, 8},
    {"WarpAltar", kCave, 12},
    {"WarpSquid", kCave, 12},
    {"ZLauncher", kCave, 4},
};

// The written levels, by file name.
std::map<std::string, std::vector<uint8_t>> LevelFiles() {
    std::map<std::string, std::vector<uint8_t>> files;
    for (auto* maker :
         {&demo_level::Files, &demo_town::Files, &demo_boss_rooms::Files, &demo_ship_arena::Files})
        for (auto& [name, bytes] : maker()) files[name] = std::move(bytes);
    return files;
}

// The room of a record: the last room rect that holds it (room 0, the whole level, comes first).
int RoomOf(const LayerFile& layer, const LevelObjectRecord& record) {
    int room = -1;
    for (uint32_t i = 0; i < layer.Rect8Count(); ++i) {
        LayerRect rect;
        if (layer.Rect8(i, &rect) && rect.Contains(FixedFromInt(record.x), FixedFromInt(record.y)))
            room = int(i);
    }
    return room;
}

class DemoEntityTypesTest : public testing::Test {
protected:
    // The classes the program registers, as it registers them.
    void SetUp() override {
        Effects::Install();
        LevelObjects::Install();
        Enemies::Install();
        ScriptedObjects::Install();
        StoryNpcs::Install();
        Townsfolk::Install();
    }
    void TearDown() override { EntityFactory::ClearRegistry(); }

    // Every class a record type names that has a constructor.
    static std::set<std::string> Registered() {
        std::set<std::string> classes;
        for (uint32_t type = 1; type <= EntityFactory::kMaxType; ++type) {
            const char* name = EntityFactory::Row(type).className;
            if (name && EntityFactory::Find(name)) classes.insert(name);
        }
        return classes;
    }
};

TEST_F(DemoEntityTypesTest, EveryRegisteredClassHasARow) {
    const std::set<std::string> registered = Registered();
    ASSERT_FALSE(registered.empty());
    std::set<std::string> listed;
    for (const Placement& p : kPlacements)
        EXPECT_TRUE(listed.insert(p.className).second) << p.className << " twice";
    for (const std::string& name : registered) EXPECT_TRUE(listed.count(name)) << name << " has no room";
    for (const std::string& name : listed)
        EXPECT_TRUE(registered.count(name)) << name << " is not registered";
}

TEST_F(DemoEntityTypesTest, EachRowsRoomHoldsItsClass) {
    const auto files = LevelFiles();
    std::map<std::string, LayerFile> layers;
    for (const auto& [name, bytes] : files)
        if (name.ends_with(".lyr")) layers[name].Open(bytes.data(), uint32_t(bytes.size()), name.c_str());
    for (const Placement& p : kPlacements) {
        SCOPED_TRACE(std::string(p.className) + " in " + p.layer + " room " + std::to_string(p.room));
        const auto found = layers.find(p.layer);
        ASSERT_NE(found, layers.end());
        const LayerFile& layer = found->second;
        ASSERT_TRUE(layer.IsOpen());
        ASSERT_LT(p.room, layer.Rect8Count());
        int held = 0;
        for (uint32_t i = 0; i < layer.ObjectCount(); ++i) {
            const LevelObjectRecord record = ReadLevelObjectRecord(layer.ObjectRecord(i));
            const char* name = EntityFactory::Row(record.type).className;
            held += name && p.className == std::string(name) && RoomOf(layer, record) == int(p.room);
        }
        EXPECT_GT(held, 0);
    }
}

// The sheets and palettes of the written data that classes draw with, by name. Where two makers write a
// name the first one's file is kept, as the data builder keeps the enemies' sheets over the scripted
// objects' stand-ins.
std::map<std::string, std::vector<uint8_t>> ArtFiles() {
    using Maker = std::vector<std::pair<std::string, std::vector<uint8_t>>> (*)();
    constexpr Maker kMakers[] = {
        demo_enemies::Files,   demo_bosses::Files,   demo_heroine::Files,   demo_effects::Files,
        demo_spells::Files,    demo_pickups::Files,  demo_forms::Files,     demo_script_objects::Files,
        demo_items::Files,     demo_items::Palettes, demo_jugs::Files,      demo_chests::Files,
        demo_doors::Files,     demo_eyeballs::Files, demo_blocks::Files,    demo_harbour::Files,
        demo_townsfolk::Files, demo_hud::Files,      demo_placed_art::Files};
    std::map<std::string, std::vector<uint8_t>> files;
    for (Maker maker : kMakers)
        for (auto& [name, bytes] : maker()) files.emplace(name, std::move(bytes));
    files.emplace("launcher.anm", demo_launcher::MakeSheet());
    return files;
}

// Frame sets of a written sheet; -1 for bytes the sheet reader refuses.
int FrameSets(const std::vector<uint8_t>& bytes, const std::string& name) {
    if (!SpriteSheetNode::Validate(bytes.data(), uint32_t(bytes.size()), name.c_str())) return -1;
    return bytes[sprite_sheet::kFrameSetCountOffset] | bytes[sprite_sheet::kFrameSetCountOffset + 1] << 8;
}

// The furthest frame a clip shows; -1 for none.
int LastFrame(const AnimSequenceDesc* clip) {
    int last = -1;
    for (uint32_t i = 0; clip && i < clip->stepCount; ++i)
        if (clip->steps[i].code >= 0) last = std::max<int>(last, clip->steps[i].value);
    return last;
}

// Every clip a state accessor gives, for any state.
template <class Accessor> std::vector<const AnimSequenceDesc*> AllStates(Accessor sequenceOf) {
    std::vector<const AnimSequenceDesc*> clips;
    for (uint32_t state = 0; state < 256; ++state)
        if (const AnimSequenceDesc* clip = sequenceOf(uint8_t(state))) clips.push_back(clip);
    return clips;
}

// A class that draws fixed sheets: the clips it shows (the sheet each names), or the sheet whose first
// frame it shows still, and the palette it draws in.
struct DrawnClass {
    const char* className;
    std::vector<const AnimSequenceDesc*> clips;
    uint32_t paletteAsset;
    const char* still = nullptr;
};

// A class that loads the sheet its animation asset names (its clips may name more, read elsewhere).
template <class Class> DrawnClass Still(const char* className) {
    return {className, {}, 0, AssetNameTable::Name(Class::kAnimationAsset)};
}

std::vector<DrawnClass> DrawnClasses() {
    std::vector<const AnimSequenceDesc*> gorvo;
    for (int c = 0; c < NpcGorvo::kClipCount; ++c) gorvo.push_back(&NpcGorvo::ClipOf(NpcGorvo::Clip(c)));
    return {
        {"DanceSpirit", {&DanceSpirit::Clip()}, DanceSpirit::kPaletteAsset},
        {"EspressoMachine", AllStates(EspressoMachine::SequenceOf), StoryNpcs::kUncommonPalette},
        // The egg that room 13's script fills with magic.
        {"InteractiveProp",
         {InteractiveProp::StartClip(demo_level::kEggType, 0)},
         uint32_t(EntityFactory::Row(demo_level::kEggType).extra[0])},
        {"Flipper", {}, PathFollower::kPaletteAsset, AssetNameTable::Name(Flipper::kAnimationAsset)},
        {"NpcGorvo", gorvo, NpcGorvo::kPaletteAsset},
        {"NpcMarroSpider", AllStates(NpcMarroSpider::SequenceOf), StoryNpcs::kUncommonPalette},
        {"NpcMarrowin", AllStates(NpcMarrowin::SequenceOf), StoryNpcs::kNpcPalette},
        {"NpcVessa", AllStates(NpcVessa::SequenceOf), StoryNpcs::kNpcPalette},
        {"PositionMarkerTwin", {&PositionMarker::Sequence()}, PositionMarkerIds::kPaletteAsset},
        {"QuilloRock", AllStates(QuilloRock::SequenceOf), StoryNpcs::kUncommonPalette},
        {"TopSpike", {}, PathFollower::kPaletteAsset, AssetNameTable::Name(TopSpike::kAnimationAsset)},
        {"WarpAltar", {&WarpAltar::Clip()}, WarpAltar::kPaletteAsset},
        Still<Archer>("Archer"),
        Still<Bat>("Bat"),
        Still<BossClearItem>("BossClearItem"),
        Still<BossSpy>("BossSpy"),
        Still<Crab>("Crab"),
        Still<DragonHead>("DragonHead"),
        Still<Drip>("Drip"),
        Still<Druid>("Druid"),
        Still<EyeballDoorPair>("EyeballDoorPair"),
        Still<EyeballPlatform>("EyeballPlatform"),
        Still<EyeballSwitch>("EyeballSwitch"),
        Still<EyeballVariant>("EyeballVariant"),
        Still<FlagItemPickup>("FlagItemPickup"),
        Still<GolemStatue>("GolemStatue"),
        Still<GrimletRunner>("GrimletRunner"),
        Still<GrimletWalker>("GrimletWalker"),
        Still<HealthPickup>("HealthPickup"),
        Still<HeroineDouble>("HeroineDouble"),
        Still<Jug>("Jug"),
        Still<Knight>("Knight"),
        Still<Mergirl>("Mergirl"),
        {"Mine", {&Mine::Sequence()}, Mine::kPaletteAsset, AssetNameTable::Name(Mine::kAnimationAsset)},
        Still<Mummy>("Mummy"),
        Still<Naga>("Naga"),
        Still<Orc>("Orc"),
        Still<Pincer>("Pincer"),
        Still<Scarecrow>("Scarecrow"),
        Still<Skeleton>("Skeleton"),
        Still<SkullEmitterObject>("SkullEmitterObject"),
        Still<Slime>("Slime"),
        Still<Spider>("Spider"),
        Still<SquidBoss>("SquidBoss"),
        Still<Torch>("Torch"),
        Still<UnderwaterZone>("UnderwaterZone"),
        Still<VinePot>("VinePot"),
        Still<ZLauncher>("ZLauncher"),
    };
}

TEST_F(DemoEntityTypesTest, ClassesFindTheSheetsAndPalettesTheyDrawWith) {
    const auto files = ArtFiles();
    const std::set<std::string> registered = Registered();
    for (const DrawnClass& drawn : DrawnClasses()) {
        SCOPED_TRACE(drawn.className);
        EXPECT_TRUE(registered.count(drawn.className));
        ASSERT_TRUE(!drawn.clips.empty() || drawn.still);
        if (drawn.paletteAsset) {
            const char* palette = AssetNameTable::Name(drawn.paletteAsset);
            ASSERT_NE(palette, nullptr);
            EXPECT_TRUE(files.count(palette)) << palette << " is missing";
        }
        for (const AnimSequenceDesc* clip : drawn.clips) {
            const auto sheet = files.find(clip->fileName);
            ASSERT_NE(sheet, files.end()) << clip->fileName << " is missing";
            EXPECT_GT(FrameSets(sheet->second, sheet->first), LastFrame(clip)) << clip->fileName;
        }
        if (drawn.still) {
            const auto sheet = files.find(drawn.still);
            ASSERT_NE(sheet, files.end()) << drawn.still << " is missing";
            EXPECT_GT(FrameSets(sheet->second, sheet->first), 0) << drawn.still;
        }
    }
}

// A record that names its sheet (bytes 12 and 13) finds it in the written data, in every level.
TEST_F(DemoEntityTypesTest, RecordsThatNameTheirSheetFindIt) {
    const auto files = ArtFiles();
    const auto levels = LevelFiles();
    int named = 0;
    for (const auto& [name, bytes] : levels) {
        if (!name.ends_with(".lyr")) continue;
        LayerFile layer;
        layer.Open(bytes.data(), uint32_t(bytes.size()), name.c_str());
        for (uint32_t i = 0; i < layer.ObjectCount(); ++i) {
            const LevelObjectRecord record = ReadLevelObjectRecord(layer.ObjectRecord(i));
            const uint32_t asset = record.params[12] | record.params[13] << 8;
            if (!asset || !EntityFactory::Row(record.type).className) continue;
            const char* sheet = AssetNameTable::Name(asset);
            SCOPED_TRACE(name + " type " + std::to_string(record.type));
            ASSERT_NE(sheet, nullptr);
            const auto found = files.find(sheet);
            ASSERT_NE(found, files.end()) << sheet << " is missing";
            EXPECT_GT(FrameSets(found->second, found->first), 0) << sheet;
            ++named;
        }
    }
    EXPECT_GE(named, 5);
}

} // namespace demo_entity_types_test
