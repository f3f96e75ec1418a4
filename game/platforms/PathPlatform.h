// Solids that ride a path of path tiles and carry the heroine: the plain path platform (type 172) and
// the halting one (173) that a hit stops for 300 frames. Also what every path solid shares: the setup
// after the path follower's and the contact rule by which the flipper and the top spike strike her.
#pragma once

#include <cstdint>

#include "game/core/AttackRecord.h"
#include "game/world/PathFollower.h"

struct EntityConstructArgs;

namespace path_solid {

constexpr uint8_t kSolidTileShaped = 2, kSolidBox = 1;
constexpr uint8_t kPaletteRow = 6;
constexpr uint16_t kDepthBias = 2;
constexpr uint32_t kFilterValue = 192;

// The record with its sheet asset replaced: the flipper and the spike draw fixed sheets.
LevelObjectRecord WithArt(LevelObjectRecord record, uint16_t animationAsset);
// Tile probing, depth, gravity and health of a path solid, then onto the solid list and its path.
void SetUp(PathFollower& entity, uint8_t solidMode, bool withHealth);
// Delivers attack to the heroine when the solid holds contact (a solid contact bit), its box 0 meets
// her box 1 and she is not blinking; true when it was offered.
bool StrikeOnContact(GameEntity& solid, uint8_t contact, const AttackRecord& attack);

} // namespace path_solid

class PathPlatform : public PathFollower {
public:
    static constexpr uint16_t kType = 172;

    PathPlatform(EntityEnvironment* environment, EntityLayer* layer, LevelObjectRecord record,
                 LevelObjectSpawn* spawn);

    void UpdateState() override { FollowPath(); }

    static GameEntity* Construct(const EntityConstructArgs& args);
};

class HaltingPathPlatform : public PathFollower {
public:
    static constexpr uint16_t kType = 173;
    static constexpr uint32_t kObjectType = 11;
    static constexpr uint16_t kHaltFrames = 300;

    HaltingPathPlatform(EntityEnvironment* environment, EntityLayer* layer, LevelObjectRecord record,
                        LevelObjectSpawn* spawn);

    void UpdateState() override;
    bool CanBeHit(const AttackRecord&) override { return true; }
    bool CanTakeDamage(const AttackRecord&) override { return true; }
    // The first hit stops it; hits while it stands do not lengthen the halt.
    void TakeHit(AttackRecord& record) override;

    static GameEntity* Construct(const EntityConstructArgs& args);

    uint16_t haltTimer = 0;
};
