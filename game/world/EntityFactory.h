// Turns a level's object records into entities: the record's type picks a class by name, the class's
// constructor (registered by the code that builds it) makes the entity, which goes into the layer list
// of the type's row and takes the record's flip bits. A class not yet registered creates nothing.
#pragma once

#include <cstdint>

#include "game/world/LevelObjectSpawn.h"

class EntityEnvironment;
class EntityLayer;
class GameEntity;

// The eight layer lists by role.
enum EntityListRole : uint8_t {
    kEntityList_None = 0,
    kEntityList_Enemies = 1,
    kEntityList_Effects = 2,
    kEntityList_Pickups = 3,
    kEntityList_Background = 4,
    kEntityList_Scripted = 5,
    kEntityList_Npcs = 6,
    kEntityList_Projectiles = 7,
    kEntityList_ItemGet = 8,
};

struct EntityConstructArgs {
    EntityEnvironment* environment = nullptr;
    EntityLayer* layer = nullptr;
    LevelObjectRecord record{};
    LevelObjectSpawn* spawn = nullptr;
    int32_t extra[2] = {}; // the row's extra arguments (sub-kind, asset indices, colour and size, ...)
};

using EntityConstructor = GameEntity* (*)(const EntityConstructArgs& args);

struct EntityFactoryRow {
    const char* className = nullptr; // none: the type makes no entity
    int32_t extra[2] = {};
    uint8_t list = kEntityList_None;
    uint8_t currentPlayfieldOnly = 0;
    uint8_t extraFromPosition = 0; // extra[1] = the record's x + y (16 bits)
};

class EntityFactory {
public:
    static constexpr uint32_t kMaxType = 227;

    // The row of a type; one without a class for types 0, above 227 and those that make no entity.
    static const EntityFactoryRow& Row(uint32_t type);

    // The constructor of a class (replacing an earlier one); none unregisters it.
    static void Register(const char* className, EntityConstructor constructor);
    static EntityConstructor Find(const char* className);
    static void ClearRegistry();

    // The entity of the spawn's record, filed into its list and flipped; none when the type makes no
    // entity, its class is not registered, the constructor fails or (type 18) the layer is not the
    // current playfield.
    static GameEntity* Create(LevelObjectSpawn& spawn, EntityEnvironment* environment, EntityLayer* layer);
    // The entity of a record that the level builds as it loads, without a spawn, into the list of
    // role; none as for Create.
    static GameEntity* CreateAtOnce(const LevelObjectRecord& record, EntityEnvironment* environment,
                                    EntityLayer* layer, uint8_t role);
    // The spawn's creation callback.
    static bool CreateFromSpawn(LevelObjectSpawn& spawn, EntityEnvironment* environment, EntityLayer* layer);
};
