/*
 * Turns level object records into live entities. A table built on first use maps type numbers to a
 * class name, an entity list and two extra arguments, and a separate registry maps class names to
 * constructor functions. Create, CreateFromSpawn and CreateAtOnce all end in one private builder,
 * which looks up the row, finds the constructor, checks the layer and its list, constructs,
 * appends and then applies the record's flips. A class must be registered before a record of its
 * type arrives; until then the result is null.
 */
#include "game/framework/EntityFactory.h"

#include <array>
#include <cstring>
#include <initializer_list>
#include <string>
#include <unordered_map>

#include "game/framework/EntityEnvironment.h"
#include "game/framework/EntityLayer.h"
#include "game/framework/EntityList2D.h"
#include "game/framework/GameEntity.h"

namespace {

using Table = std::array<EntityFactoryRow, EntityFactory::kMaxType + 1>;

// Writes into the row without a range check, so type must not exceed kMaxType. The flags
// extraFromPosition and currentPlayfieldOnly are not touched here and have to be set separately.
// The name is kept as a pointer, so it must outlive the table, as the string literals below do.
void Put(Table& t, uint32_t type, const char* name, uint8_t list, int32_t a = 0, int32_t b = 0) {
    t[type].className = name;
    t[type].extra[0] = a;
    t[type].extra[1] = b;
    t[type].list = list;
}

// Gives several types the same row. There is no second extra here, so extra[1] is 0 for all of
// them.
void PutAll(Table& t, std::initializer_list<uint32_t> types, const char* name, uint8_t list, int32_t a = 0) {
    for (uint32_t type : types) Put(t, type, name, list, a);
}

// Types without a line here, such as 0, 29 and 179 to 222, keep the default row. A second Put for
// the same type would silently replace the first, so a type belongs in one place only.
Table BuildTable() {
    Table t{};
    // The two arrays run in parallel: type 5 at index 2 gets 0 in extra[0], type 6 gets 3. Type 3
    // goes to the Npcs list, the other four to Effects.
    const uint32_t loops[] = {1, 3, 5, 6, 7};
    const int32_t loopKinds[] = {1, 2, 0, 3, 4};
    for (int i = 0; i < 5; ++i)
        Put(t, loops[i], "AmbientSfxLoop", loops[i] == 3 ? kEntityList_Npcs : kEntityList_Effects,
            loopKinds[i]);
    Put(t, 2, "AmbientSfxPeriodic", kEntityList_Effects, 0);
    Put(t, 4, "AmbientSfxPeriodic", kEntityList_Effects, 1);
    // With this flag the builder ignores extra[1] and passes a value made from the record's x and
    // y instead; extra[0] still tells type 2 from type 4.
    t[2].extraFromPosition = t[4].extraFromPosition = 1;
    Put(t, 8, "BossShip", kEntityList_Enemies);
    Put(t, 9, "BossSpy", kEntityList_Enemies);
    Put(t, 10, "SquidBoss", kEntityList_Enemies);
    Put(t, 11, "SquidBossRoomPart", kEntityList_Pickups);
    Put(t, 12, "HeroineDouble", kEntityList_Enemies);
    Put(t, 13, "NpcGorvo", kEntityList_Npcs);
    // One class serves many types, told apart by extra[0]. The list can differ as well: 108 has
    // the same 345 as 57 but goes to Effects instead of Npcs.
    PutAll(t, {14, 15, 16, 92, 94, 96, 99, 101, 121, 127, 134}, "InteractiveProp", kEntityList_Npcs, 336);
    PutAll(t, {57, 81, 118, 129}, "InteractiveProp", kEntityList_Npcs, 345);
    Put(t, 108, "InteractiveProp", kEntityList_Effects, 345);
    Put(t, 67, "InteractiveProp", kEntityList_Npcs, 343);
    Put(t, 72, "InteractiveProp", kEntityList_Npcs, 328);
    PutAll(t, {80, 100}, "InteractiveProp", kEntityList_Npcs, 333);
    PutAll(t, {109, 113, 115, 117, 123, 130, 139}, "InteractiveProp", kEntityList_Npcs, 329);
    PutAll(t, {119, 120}, "InteractiveProp", kEntityList_Npcs, 326);
    Put(t, 133, "InteractiveProp", kEntityList_Npcs, 338);
    Put(t, 17, "CameraBoxActor", kEntityList_Scripted);
    Put(t, 18, "SkullEmitterObject", kEntityList_Background);
    // The builder then makes this type only in the layer that is the environment's current
    // playfield, and returns null for other layers or without an environment.
    t[18].currentPlayfieldOnly = 1;
    PutAll(t, {19, 20}, "Archer", kEntityList_Enemies);
    Put(t, 21, "Bat", kEntityList_Enemies);
    Put(t, 22, "BiterFish", kEntityList_Enemies);
    PutAll(t, {23, 27}, "Knight", kEntityList_Enemies);
    Put(t, 24, "Crab", kEntityList_Enemies);
    Put(t, 25, "DragonHead", kEntityList_Enemies);
    Put(t, 26, "Druid", kEntityList_Enemies);
    Put(t, 28, "Mergirl", kEntityList_Enemies);
    Put(t, 30, "Mummy", kEntityList_Enemies);
    Put(t, 31, "Naga", kEntityList_Enemies);
    Put(t, 32, "Orc", kEntityList_Enemies);
    Put(t, 33, "Pincer", kEntityList_Enemies);
    PutAll(t, {34, 35, 36}, "Scarecrow", kEntityList_Enemies);
    PutAll(t, {37, 38}, "Skeleton", kEntityList_Enemies);
    Put(t, 39, "Slime", kEntityList_Enemies);
    Put(t, 40, "Spider", kEntityList_Enemies);
    Put(t, 41, "GrimletRunner", kEntityList_Enemies);
    Put(t, 42, "GrimletWalker", kEntityList_Enemies);
    Put(t, 43, "VinePot", kEntityList_Enemies);
    Put(t, 44, "Mine", kEntityList_Enemies);
    Put(t, 45, "GolemStatue", kEntityList_Enemies);
    // The columns are type, extra[0] and extra[1], so type 46 gets 55 and 343. The distance from
    // type to extra[0] varies (46 to 55, but 60 to 68), so it cannot be computed and is spelled
    // out.
    const int32_t townsfolk[][3] = {{46, 55, 343}, {54, 63, 341}, {60, 68, 341}, {64, 71, 341},
                                    {68, 74, 341}, {69, 75, 343}, {73, 77, 343}, {76, 81, 341}};
    for (const auto& r : townsfolk) Put(t, uint32_t(r[0]), "TownsfolkNpc", kEntityList_Npcs, r[1], r[2]);
    // Same columns as above. These types lie between the townsfolk ones; a type entered in both
    // arrays would end up as a ScriptedNpc, because this loop runs later.
    const int32_t scripted[][3] = {{47, 56, 343}, {48, 57, 343}, {49, 58, 343}, {50, 59, 343},
                                   {51, 60, 343}, {52, 61, 341}, {53, 62, 343}, {56, 65, 343},
                                   {58, 67, 341}, {65, 72, 341}, {70, 76, 343}, {77, 82, 341}};
    for (const auto& r : scripted) Put(t, uint32_t(r[0]), "ScriptedNpc", kEntityList_Npcs, r[1], r[2]);
    Put(t, 61, "NpcPuppy", kEntityList_Enemies);
    Put(t, 62, "AmbientFish", kEntityList_Background, 69);
    Put(t, 63, "AmbientFish", kEntityList_Background, 70);
    Put(t, 66, "AmbientGull", kEntityList_Npcs);
    Put(t, 71, "NpcUncle", kEntityList_Npcs);
    Put(t, 74, "NpcMarrowin", kEntityList_Npcs);
    Put(t, 75, "NpcMarroSpider", kEntityList_Npcs);
    Put(t, 78, "NpcVessa", kEntityList_Npcs);
    Put(t, 79, "SquidBossNpc", kEntityList_Npcs);
    PutAll(t, {82, 83}, "BashBlock", kEntityList_Enemies);
    Put(t, 84, "BossClearItem", kEntityList_Scripted);
    PutAll(t, {85, 86, 87, 135, 136, 137, 138}, "ColourBlock", kEntityList_Enemies);
    Put(t, 88, "UnderwaterZone", kEntityList_Pickups);
    PutAll(t, {89, 102, 103, 104}, "Door", kEntityList_Pickups);
    PutAll(t, {90, 91}, "Chest", kEntityList_Enemies);
    Put(t, 93, "DanceSpirit", kEntityList_Npcs);
    Put(t, 95, "Drip", kEntityList_Background);
    Put(t, 98, "EspressoMachine", kEntityList_Npcs);
    PutAll(t, {105, 106}, "ZLauncher", kEntityList_Enemies);
    Put(t, 107, "NpcDwelling", kEntityList_Pickups, 345);
    Put(t, 111, "NpcDwelling", kEntityList_Pickups, 349);
    Put(t, 112, "NpcDwelling", kEntityList_Pickups, 351);
    Put(t, 110, "QuilloRock", kEntityList_Npcs);
    Put(t, 114, "FlagItemPickup", kEntityList_Enemies);
    Put(t, 116, "PositionMarkerTwin", kEntityList_Effects);
    Put(t, 122, "BossClearItemToss", kEntityList_Background);
    Put(t, 124, "MiniSquidSpawner", kEntityList_Pickups);
    Put(t, 126, "PathHazard", kEntityList_Enemies);
    Put(t, 128, "Torch", kEntityList_Background);
    Put(t, 131, "WarpSquid", kEntityList_Pickups);
    Put(t, 132, "WarpAltar", kEntityList_Pickups);
    PutAll(t, {140, 171}, "TransformationPickup", kEntityList_Pickups);
    // Three ranges of five colours, 141 to 145, 146 to 150 and 151 to 155, with extra[1] at 4, 3
    // and 2. Type 148 is colour 2 with 3. A sixth colour would spill into the next range.
    for (int32_t colour = 0; colour < 5; ++colour) {
        Put(t, uint32_t(141 + colour), "Gem", kEntityList_Pickups, colour, 4);
        Put(t, uint32_t(146 + colour), "Gem", kEntityList_Pickups, colour, 3);
        Put(t, uint32_t(151 + colour), "Gem", kEntityList_Pickups, colour, 2);
    }
    Put(t, 156, "HealthPickup", kEntityList_Pickups, 4);
    Put(t, 157, "HealthPickup", kEntityList_Pickups, 2);
    Put(t, 158, "HeartHolder", kEntityList_Pickups);
    Put(t, 159, "Jug", kEntityList_Enemies, 4);
    Put(t, 160, "Jug", kEntityList_Enemies, 3);
    Put(t, 166, "Jug", kEntityList_Enemies, 2);
    Put(t, 167, "Jug", kEntityList_Enemies, 5);
    Put(t, 172, "PathPlatform", kEntityList_Pickups);
    Put(t, 173, "HaltingPathPlatform", kEntityList_Enemies);
    Put(t, 174, "EyeballPlatform", kEntityList_Pickups);
    Put(t, 175, "StaticSprite", kEntityList_Pickups);
    Put(t, 176, "Flipper", kEntityList_Enemies);
    Put(t, 177, "TrackPlatform", kEntityList_Pickups);
    Put(t, 178, "TopSpike", kEntityList_Enemies);
    Put(t, 223, "TwoStateEyeball", kEntityList_Enemies);
    Put(t, 224, "EyeballVariant", kEntityList_Pickups);
    Put(t, 225, "EyeballSwitch", kEntityList_Enemies);
    Put(t, 226, "EyeballDoorPair", kEntityList_Enemies);
    Put(t, 227, "FloorButton", kEntityList_Pickups);
    return t;
}

// Built once on the first call and constant afterwards, so references handed out by Row stay good
// for the rest of the run.
const Table& TheTable() {
    static const Table table = BuildTable();
    return table;
}

// A function-local static exists from its first use, so classes can be registered from static
// initialisers in other files, whatever order those run in.
std::unordered_map<std::string, EntityConstructor>& Registry() {
    static std::unordered_map<std::string, EntityConstructor> registry;
    return registry;
}

} // namespace

// Types past kMaxType get a shared default row instead of a read beyond the table, so callers can
// use the reference without a check.
const EntityFactoryRow& EntityFactory::Row(uint32_t type) {
    static const EntityFactoryRow kNone{};
    return type <= kMaxType ? TheTable()[type] : kNone;
}

// Registering a name again replaces its constructor, and a null constructor removes the name. A
// null name is ignored.
void EntityFactory::Register(const char* className, EntityConstructor constructor) {
    if (!className) return;
    if (constructor)
        Registry()[className] = constructor;
    else
        Registry().erase(className);
}

// The builder passes a row's name on unchecked, so null has to be accepted here. Looking up with
// find rather than [] keeps unknown names from being added as empty entries.
EntityConstructor EntityFactory::Find(const char* className) {
    if (!className) return nullptr;
    const auto it = Registry().find(className);
    return it == Registry().end() ? nullptr : it->second;
}

// Leaves the type table alone, but nothing can be built until classes are registered again.
void EntityFactory::ClearRegistry() {
    Registry().clear();
}

namespace {

// The shared path behind the public calls; spawn may be null, and role picks the list. The class,
// layer, playfield and list are checked before the constructor runs, so a refusal at those points
// leaves no entity behind.
GameEntity* Build(const LevelObjectRecord& record, LevelObjectSpawn* spawn, EntityEnvironment* environment,
                  EntityLayer* layer, uint8_t role) {
    const EntityFactoryRow& row = EntityFactory::Row(record.type);
    const EntityConstructor construct = EntityFactory::Find(row.className);
    if (!construct || !layer) return nullptr;
    if (row.currentPlayfieldOnly && (!environment || environment->GetCurrentPlayfield() != layer))
        return nullptr;
    EntityList2D* list = layer->GetList(role);
    if (!list) return nullptr;
    EntityConstructArgs args;
    args.environment = environment;
    args.layer = layer;
    args.record = record;
    args.spawn = spawn;
    args.extra[0] = row.extra[0];
    // Keeps the low 16 bits of the sum, so the argument lies in 0..65535; x 300 and y 200 give
    // 500.
    args.extra[1] = row.extraFromPosition ? int32_t(uint16_t(record.x + record.y)) : row.extra[1];
    GameEntity* entity = construct(args);
    if (!entity) return nullptr;
    if (!spawn) {
        // Without a spawn the record still places the entity, as a spawn would.
        entity->objectType = record.type;
        entity->position = entity->previousPosition = record.Position();
    }
    list->Append(entity);
    // Applied after construction, so the record has the last word on both flips.
    entity->SetFlipX(record.FlipX());
    entity->SetFlipY(record.FlipY());
    return entity;
}

} // namespace

// The list comes from the type's row, and the constructor is handed the spawn as well as its
// record.
GameEntity* EntityFactory::Create(LevelObjectSpawn& spawn, EntityEnvironment* environment,
                                  EntityLayer* layer) {
    return Build(spawn.record, &spawn, environment, layer, Row(spawn.record.type).list);
}

// The caller's role replaces the row's list; the class, the extras and the current-playfield check
// still come from the row. The constructor sees a null spawn.
GameEntity* EntityFactory::CreateAtOnce(const LevelObjectRecord& record, EntityEnvironment* environment,
                                        EntityLayer* layer, uint8_t role) {
    return Build(record, nullptr, environment, layer, role);
}

bool EntityFactory::CreateFromSpawn(LevelObjectSpawn& spawn, EntityEnvironment* environment,
                                    EntityLayer* layer) {
    return Create(spawn, environment, layer) != nullptr;
}
