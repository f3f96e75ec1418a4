/*
 * Turns level object records into entities by way of two lookups: a type table giving class name,
 * list and extra arguments, and a registry giving the constructor of a class name. The table is
 * built once, on the first Row call, and is read-only afterwards; the registry changes through
 * Register and ClearRegistry, so the same type can create nothing now and an entity later. Create
 * and CreateAtOnce both end in Build, which checks everything that can refuse before it
 * constructs. They differ in who picks the list: the type's row for a spawn, the caller for a
 * record without one.
 */
#include "game/world/EntityFactory.h"

#include <array>
#include <cstring>
#include <initializer_list>
#include <string>
#include <unordered_map>

#include "game/gfx/EntityList2D.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityLayer.h"
#include "game/world/GameEntity.h"

namespace {

using Table = std::array<EntityFactoryRow, EntityFactory::kMaxType + 1>;

// Fills the row of a type, replacing what an earlier Put left there. The type is not checked, so
// it must not exceed kMaxType. The two flag bytes are not touched here: rows that need
// currentPlayfieldOnly or extraFromPosition have them set directly after their Put.
void Put(Table& t, uint32_t type, const char* name, uint8_t list, int32_t a = 0, int32_t b = 0) {
    t[type].className = name;
    t[type].extra[0] = a;
    t[type].extra[1] = b;
    t[type].list = list;
}

// Gives the listed types the same class, list and first extra; their second extra stays 0.
void PutAll(Table& t, std::initializer_list<uint32_t> types, const char* name, uint8_t list, int32_t a = 0) {
    for (uint32_t type : types) Put(t, type, name, list, a);
}

// Types of one list without extras.
struct Named {
    uint32_t type;
    const char* name;
};
template <size_t N> void PutNamed(Table& t, uint8_t list, const Named (&rows)[N]) {
    for (const Named& r : rows) Put(t, r.type, r.name, list);
}

// Types of one class and list, each with its first extra.
struct WithExtra {
    uint32_t type;
    int32_t extra;
};
void PutExtras(Table& t, const char* name, uint8_t list, std::initializer_list<WithExtra> rows) {
    for (const WithExtra& r : rows) Put(t, r.type, name, list, r.extra);
}

Table BuildTable() {
    Table t{};
    // The two arrays are read in parallel: type 1 gets loop kind 1, type 3 kind 2, type 5 kind 0,
    // type 6 kind 3 and type 7 kind 4. A new type needs an entry in both and a higher loop bound.
    // Type 3 alone goes to the NPC list.
    const uint32_t loops[] = {1, 3, 5, 6, 7};
    const int32_t loopKinds[] = {1, 2, 0, 3, 4};
    for (int i = 0; i < 5; ++i)
        Put(t, loops[i], "AmbientSfxLoop", loops[i] == 3 ? kEntityList_Npcs : kEntityList_Effects,
            loopKinds[i]);
    PutExtras(t, "AmbientSfxPeriodic", kEntityList_Effects, {{2, 0}, {4, 1}});
    // For these two types the second extra in the table stays 0 and is not used: Build replaces it
    // with a number made from the record's position.
    t[2].extraFromPosition = t[4].extraFromPosition = 1;
    const Named creatureTypes[] = {
        {8, "BossShip"},    {9, "BossSpy"}, {10, "SquidBoss"}, {12, "HeroineDouble"}, {19, "Archer"},
        {20, "Archer"},     {21, "Bat"},    {22, "BiterFish"}, {23, "Knight"},        {24, "Crab"},
        {25, "DragonHead"}, {26, "Druid"},  {27, "Knight"},    {28, "Mergirl"},       {30, "Mummy"},
        {31, "Naga"},       {32, "Orc"},    {33, "Pincer"}};
    PutNamed(t, kEntityList_Enemies, creatureTypes);
    const Named moreCreatureTypes[] = {{34, "Scarecrow"}, {35, "Scarecrow"},     {36, "Scarecrow"},
                                       {37, "Skeleton"},  {38, "Skeleton"},      {39, "Slime"},
                                       {40, "Spider"},    {41, "GrimletRunner"}, {42, "GrimletWalker"},
                                       {43, "VinePot"},   {44, "Mine"},          {45, "GolemStatue"},
                                       {61, "NpcPuppy"}};
    PutNamed(t, kEntityList_Enemies, moreCreatureTypes);
    // The rest of the enemy list: blocks, chests, launchers, platforms and switches.
    const Named hazardTypes[] = {
        {82, "BashBlock"},       {83, "BashBlock"},       {90, "Chest"},
        {91, "Chest"},           {105, "ZLauncher"},      {106, "ZLauncher"},
        {114, "FlagItemPickup"}, {126, "PathHazard"},     {173, "HaltingPathPlatform"},
        {176, "Flipper"},        {178, "TopSpike"},       {223, "TwoStateEyeball"},
        {225, "EyeballSwitch"},  {226, "EyeballDoorPair"}};
    PutNamed(t, kEntityList_Enemies, hazardTypes);
    PutAll(t, {85, 86, 87, 135, 136, 137, 138}, "ColourBlock", kEntityList_Enemies);
    PutExtras(t, "Jug", kEntityList_Enemies, {{159, 4}, {160, 3}, {166, 2}, {167, 5}});
    const Named npcTypes[] = {{13, "NpcGorvo"},     {66, "AmbientGull"},    {71, "NpcUncle"},
                              {74, "NpcMarrowin"},  {75, "NpcMarroSpider"}, {78, "NpcVessa"},
                              {79, "SquidBossNpc"}, {93, "DanceSpirit"},    {98, "EspressoMachine"},
                              {110, "QuilloRock"}};
    PutNamed(t, kEntityList_Npcs, npcTypes);
    PutAll(t, {14, 15, 16, 92, 94, 96, 99, 101, 121, 127, 134}, "InteractiveProp", kEntityList_Npcs, 336);
    PutAll(t, {57, 81, 118, 129}, "InteractiveProp", kEntityList_Npcs, 345);
    PutAll(t, {80, 100}, "InteractiveProp", kEntityList_Npcs, 333);
    PutAll(t, {109, 113, 115, 117, 123, 130, 139}, "InteractiveProp", kEntityList_Npcs, 329);
    PutAll(t, {119, 120}, "InteractiveProp", kEntityList_Npcs, 326);
    PutExtras(t, "InteractiveProp", kEntityList_Npcs, {{67, 343}, {72, 328}, {133, 338}});
    // Same class and first extra as type 57, but filed with the effects instead of the NPCs, which
    // is why it is not in the lists above.
    Put(t, 108, "InteractiveProp", kEntityList_Effects, 345);
    // Each row is the type followed by its two extras, so type 46 passes 55 and 343 to its
    // constructor. The table of scripted types below reads the same way.
    const int32_t townsfolk[][3] = {{46, 55, 343}, {54, 63, 341}, {60, 68, 341}, {64, 71, 341},
                                    {68, 74, 341}, {69, 75, 343}, {73, 77, 343}, {76, 81, 341}};
    for (const auto& r : townsfolk) Put(t, uint32_t(r[0]), "TownsfolkNpc", kEntityList_Npcs, r[1], r[2]);
    const int32_t scripted[][3] = {{47, 56, 343}, {48, 57, 343}, {49, 58, 343}, {50, 59, 343},
                                   {51, 60, 343}, {52, 61, 341}, {53, 62, 343}, {56, 65, 343},
                                   {58, 67, 341}, {65, 72, 341}, {70, 76, 343}, {77, 82, 341}};
    for (const auto& r : scripted) Put(t, uint32_t(r[0]), "ScriptedNpc", kEntityList_Npcs, r[1], r[2]);
    const Named pickupTypes[] = {
        {11, "SquidBossRoomPart"}, {88, "UnderwaterZone"},   {124, "MiniSquidSpawner"},
        {131, "WarpSquid"},        {132, "WarpAltar"},       {158, "HeartHolder"},
        {172, "PathPlatform"},     {174, "EyeballPlatform"}, {175, "StaticSprite"},
        {177, "TrackPlatform"},    {224, "EyeballVariant"},  {227, "FloorButton"}};
    PutNamed(t, kEntityList_Pickups, pickupTypes);
    PutAll(t, {89, 102, 103, 104}, "Door", kEntityList_Pickups);
    PutAll(t, {140, 171}, "TransformationPickup", kEntityList_Pickups);
    PutExtras(t, "NpcDwelling", kEntityList_Pickups, {{107, 345}, {111, 349}, {112, 351}});
    PutExtras(t, "HealthPickup", kEntityList_Pickups, {{156, 4}, {157, 2}});
    // Fifteen types come from five colours in three sizes: the first extra is the colour, the
    // second the size. Type 148 is 146 + 2, so it gets colour 2 and size 3.
    for (int32_t colour = 0; colour < 5; ++colour) {
        Put(t, uint32_t(141 + colour), "Gem", kEntityList_Pickups, colour, 4);
        Put(t, uint32_t(146 + colour), "Gem", kEntityList_Pickups, colour, 3);
        Put(t, uint32_t(151 + colour), "Gem", kEntityList_Pickups, colour, 2);
    }
    const Named backgroundTypes[] = {
        {18, "SkullEmitterObject"}, {95, "Drip"}, {122, "BossClearItemToss"}, {128, "Torch"}};
    PutNamed(t, kEntityList_Background, backgroundTypes);
    // Has to follow the PutNamed above only in meaning, as Put leaves the flag alone. Build then
    // refuses type 18 on a layer other than the current playfield.
    t[18].currentPlayfieldOnly = 1;
    PutExtras(t, "AmbientFish", kEntityList_Background, {{62, 69}, {63, 70}});
    const Named scriptedTypes[] = {{17, "CameraBoxActor"}, {84, "BossClearItem"}};
    PutNamed(t, kEntityList_Scripted, scriptedTypes);
    Put(t, 116, "PositionMarkerTwin", kEntityList_Effects);
    return t;
}

// The table is built on the first call, so it is ready even for a caller that runs during static
// initialisation.
const Table& TheTable() {
    static const Table table = BuildTable();
    return table;
}

// A function-local map, so that a class may register itself from a static initialiser in another
// source file without depending on the order in which files are initialised.
std::unordered_map<std::string, EntityConstructor>& Registry() {
    static std::unordered_map<std::string, EntityConstructor> registry;
    return registry;
}

} // namespace

// A type above 227 gets the shared empty row instead of reading past the table. Type 0 and the
// gaps have a null class name from the table's zero initialisation, which Find answers with no
// constructor.
const EntityFactoryRow& EntityFactory::Row(uint32_t type) {
    static const EntityFactoryRow kNone{};
    return type <= kMaxType ? TheTable()[type] : kNone;
}

// Passing no constructor erases the entry, so the map never holds a null one. The name is copied
// into the key, so the caller's string need not outlive the call.
void EntityFactory::Register(const char* className, EntityConstructor constructor) {
    if (!className) return;
    if (constructor)
        Registry()[className] = constructor;
    else
        Registry().erase(className);
}

EntityConstructor EntityFactory::Find(const char* className) {
    if (!className) return nullptr;
    const auto it = Registry().find(className);
    return it == Registry().end() ? nullptr : it->second;
}

void EntityFactory::ClearRegistry() {
    Registry().clear();
}

namespace {

GameEntity* Build(const LevelObjectRecord& record, LevelObjectSpawn* spawn, EntityEnvironment* environment,
                  EntityLayer* layer, uint8_t role) {
    const EntityFactoryRow& row = EntityFactory::Row(record.type);
    const EntityConstructor construct = EntityFactory::Find(row.className);
    if (!construct || !layer) return nullptr;
    if (row.currentPlayfieldOnly && (!environment || environment->GetCurrentPlayfield() != layer))
        return nullptr;
    // The list is looked up before construction: a layer without it refuses here, when there is no
    // entity yet that would be left without an owner.
    EntityList2D* list = layer->GetList(role);
    if (!list) return nullptr;
    EntityConstructArgs args;
    args.environment = environment;
    args.layer = layer;
    args.record = record;
    args.spawn = spawn;
    args.extra[0] = row.extra[0];
    // Only the low 16 bits of the sum are kept, so a sum of 70000 is passed as 4464.
    args.extra[1] = row.extraFromPosition ? int32_t(uint16_t(record.x + record.y)) : row.extra[1];
    // Without a spawn the record still places the entity, as a spawn would.
    if (!spawn) GameEntity::s_placingRecord = &record;
    GameEntity* entity = construct(args);
    // Cleared whether or not the constructor succeeded. The pointer refers to the caller's record,
    // and an entity made later must not be placed by it.
    GameEntity::s_placingRecord = nullptr;
    if (!entity) return nullptr;
    list->Append(entity);
    entity->SetFlipX(record.FlipX());
    entity->SetFlipY(record.FlipY());
    return entity;
}

} // namespace

GameEntity* EntityFactory::Create(LevelObjectSpawn& spawn, EntityEnvironment* environment,
                                  EntityLayer* layer) {
    return Build(spawn.record, &spawn, environment, layer, Row(spawn.record.type).list);
}

// The caller's role wins over the list in the type's row; the row still supplies the class, the
// extras and the playfield condition.
GameEntity* EntityFactory::CreateAtOnce(const LevelObjectRecord& record, EntityEnvironment* environment,
                                        EntityLayer* layer, uint8_t role) {
    return Build(record, nullptr, environment, layer, role);
}

bool EntityFactory::CreateFromSpawn(LevelObjectSpawn& spawn, EntityEnvironment* environment,
                                    EntityLayer* layer) {
    return Create(spawn, environment, layer) != nullptr;
}
