/*
 * Checks how a level record becomes an entity: which class its type selects, with which extra
 * arguments, on which list, where and flipped how. The constructors registered here under the
 * class names build plain BoxEntity objects and note what they were given in g_made, which the
 * tests compare with the expected rows. Creation is tried through a spawn, through the spawn's own
 * Update and directly from a record. The registry and g_made are global, so the fixture fills and
 * clears them around each test.
 */
#include "game/world/EntityFactory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/GameEntityTestSupport.h"

namespace entity_factory_test {

using namespace entity_test;

// What a recording constructor was given.
struct Made {
    std::string className;
    int32_t extra0, extra1;
    GameEntity* entity;
};
// In order of construction. The entities belong to the layer's lists, so the pointers here are
// only for looking.
std::vector<Made> g_made;

// With the name as a template argument each class gets its own plain function, although the
// registry passes no name to it. The entity is built at 0, 0, so any other position comes from the
// factory.
template <const char* Name> GameEntity* Record(const EntityConstructArgs& args) {
    auto* entity = new BoxEntity(args.environment, args.layer, 0, 0, args.spawn);
    g_made.push_back({Name, args.extra[0], args.extra[1], entity});
    return entity;
}

// Named arrays, because a string literal can't be a template argument.
constexpr char kGem[] = "Gem";
constexpr char kLoop[] = "AmbientSfxLoop";
constexpr char kPeriodic[] = "AmbientSfxPeriodic";
constexpr char kSkull[] = "SkullEmitterObject";
constexpr char kTownsfolk[] = "TownsfolkNpc";
constexpr char kJug[] = "Jug";

class EntityFactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_made.clear();
        EntityFactory::Register(kGem, &Record<kGem>);
        EntityFactory::Register(kLoop, &Record<kLoop>);
        EntityFactory::Register(kPeriodic, &Record<kPeriodic>);
        EntityFactory::Register(kSkull, &Record<kSkull>);
        EntityFactory::Register(kTownsfolk, &Record<kTownsfolk>);
        EntityFactory::Register(kJug, &Record<kJug>);
    }
    // Otherwise the constructors would stay registered for tests that run later in the same
    // program.
    void TearDown() override { EntityFactory::ClearRegistry(); }

    GameEntity* Create(uint16_t type, uint8_t byte6 = 0, int16_t x = 40, int16_t y = 50) {
        LevelObjectRecord record{};
        record.type = type;
        record.params[6] = byte6;
        record.x = x, record.y = y;
        // The entity keeps a pointer to its spawn. Held by unique_ptr, the spawns stay at their
        // addresses when the vector grows.
        spawns.push_back(std::make_unique<LevelObjectSpawn>(&env, &layer, record));
        return EntityFactory::Create(*spawns.back(), &env, &layer);
    }

    TestEnv env;
    TestLayer layer;
    std::vector<std::unique_ptr<LevelObjectSpawn>> spawns;
};

TEST_F(EntityFactoryTest, TypesMapToClassesArgumentsAndLists) {
    struct Case {
        uint16_t type;
        const char* className;
        int32_t extra0, extra1;
        uint8_t list;
    };
    // The list depends on the type and not on the class: types 1 and 3 both make an
    // AmbientSfxLoop, but one goes to the effects and the other to the NPCs.
    const Case cases[] = {
        {143, kGem, 2, 4, kEntityList_Pickups},     {153, kGem, 2, 2, kEntityList_Pickups},
        {146, kGem, 0, 3, kEntityList_Pickups},     {3, kLoop, 2, 0, kEntityList_Npcs},
        {1, kLoop, 1, 0, kEntityList_Effects},      {7, kLoop, 4, 0, kEntityList_Effects},
        {4, kPeriodic, 1, 90, kEntityList_Effects}, {69, kTownsfolk, 75, 343, kEntityList_Npcs},
        {166, kJug, 2, 0, kEntityList_Enemies},     {167, kJug, 5, 0, kEntityList_Enemies},
    };
    for (const Case& c : cases) {
        g_made.clear();
        GameEntity* entity = Create(c.type);
        ASSERT_NE(entity, nullptr) << c.type;
        ASSERT_EQ(g_made.size(), 1u);
        EXPECT_EQ(g_made[0].className, c.className) << c.type;
        EXPECT_EQ(g_made[0].extra0, c.extra0) << c.type;
        EXPECT_EQ(g_made[0].extra1, c.extra1) << c.type;
        EXPECT_EQ(entity->ownerList, &layer.lists[c.list]) << c.type;
        EXPECT_EQ(entity->objectType, c.type);
        EXPECT_EQ(entity->position, (FixedVec2{FixedFromInt(40), FixedFromInt(50)}));
    }
}

TEST_F(EntityFactoryTest, FlipBitsAndTypesThatMakeNothing) {
    GameEntity* flipped = Create(150, 0x30);
    ASSERT_NE(flipped, nullptr);
    // Bits 0x10 and 0x20 of the byte become flag bits 0 and 1, so 0x30 gives 3 and 0x10 gives 1.
    EXPECT_EQ(flipped->flags & 3u, 3u);
    GameEntity* plain = Create(150, 0x10);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->flags & 3u, 1u);

    for (uint16_t type : {0, 29, 97, 179, 222, 228, 0xFFFF}) EXPECT_EQ(Create(type), nullptr) << type;
    EXPECT_EQ(Create(21), nullptr) << "the class is not registered yet";
    // The table does have a row for type 21, so it is the missing constructor that made the
    // creation fail.
    EXPECT_EQ(EntityFactory::Row(21).className, std::string("Bat"));

    EXPECT_EQ(Create(18), nullptr) << "type 18 only on the current playfield";
    env.current = &layer;
    GameEntity* skull = Create(18);
    ASSERT_NE(skull, nullptr);
    EXPECT_EQ(skull->ownerList, &layer.lists[kEntityList_Background]);
    size_t total = 0;
    for (const EntityList2D& list : layer.lists) total += list.count;
    // Two of type 150 and one of type 18 were made, so both sides are 3; a refused type that had
    // been built or linked would add to one of them.
    EXPECT_EQ(total, g_made.size()) << "refused types leave nothing behind";
}

TEST_F(EntityFactoryTest, SpawnsCallTheFactory) {
    LevelObjectRecord record{};
    record.type = 151;
    LevelObjectSpawn spawn(&env, &layer, record);
    spawn.Update();
    EXPECT_EQ(spawn.spawned, 1);
    EXPECT_EQ(spawn.alive, 1);
    ASSERT_EQ(g_made.size(), 1u);
    EXPECT_EQ(g_made[0].entity->spawn, &spawn);
    record.type = 21;
    LevelObjectSpawn unbuilt(&env, &layer, record);
    // No constructor is registered for type 21, so the factory returns null and the spawn must not
    // count as used.
    unbuilt.Update();
    EXPECT_EQ(unbuilt.spawned, 0) << "stays ready to try again";
}

// A class that settles 31 px below its record and makes a helper entity of its own while constructing.
std::unique_ptr<GameEntity> g_child;
GameEntity* Settling(const EntityConstructArgs& args) {
    auto* entity = new BoxEntity(args.environment, args.layer, 0, 0, args.spawn);
    // The shift is relative, so it ends at 50 + 31 only if the record's position is already set
    // when this runs. A factory that placed the entity after its constructor would overwrite it
    // with 50.
    entity->position.y += 31 * 4096;
    // Built while the factory is still creating the outer entity, so a placement meant for that
    // one could reach this one by mistake.
    g_child = std::make_unique<BoxEntity>(args.environment, args.layer, 0, 0, nullptr);
    return entity;
}

TEST_F(EntityFactoryTest, MadeAtOnceTheRecordPlacesItBeforeItsConstructorMovesIt) {
    // Replaces the recording constructor from SetUp; type 151 is built by this class.
    EntityFactory::Register(kGem, &Settling);
    LevelObjectRecord record{};
    record.type = 151;
    record.x = 40, record.y = 50;
    for (bool fromSpawn : {true, false}) {
        SCOPED_TRACE(fromSpawn ? "from a spawn" : "at once");
        LevelObjectSpawn spawn(&env, &layer, record);
        GameEntity* made = fromSpawn ? EntityFactory::Create(spawn, &env, &layer)
                                     : EntityFactory::CreateAtOnce(record, &env, &layer, 0);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->position.x, 40 * 4096);
        EXPECT_EQ(made->position.y, (50 + 31) * 4096);
        EXPECT_EQ(made->objectType, 151);
        ASSERT_NE(g_child, nullptr);
        EXPECT_EQ(g_child->position.x, 0) << "the class's own helper is not placed by the record";
        EXPECT_EQ(g_child->objectType, 0);
        // Emptied in each round, so the null check proves that the next creation made its own
        // helper, and the last helper is gone before the layer and environment are.
        g_child.reset();
    }
}

} // namespace entity_factory_test
