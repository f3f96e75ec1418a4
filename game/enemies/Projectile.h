// What enemies throw and fire at the heroine: a game entity with one attack record of its own for its
// whole life, an optional afterimage trail, a hit test against the heroine's body every frame, tile
// stops (a wall ends it only when its leading side stays against it for a second frame) and removal
// far outside the view. Shooters place it and file it on their layer's projectile list; shot classes
// replace its update, draw or expiry and call the pieces below.
#pragma once

#include <cstdint>
#include <memory>

#include "game/core/AnimSequenceDesc.h"
#include "game/core/AttackRecord.h"
#include "game/world/GameEntity.h"

class AfterimageTrail;
class EntityList2D;

class Projectile : public GameEntity {
public:
    static constexpr uint32_t kFireAsset = 36;
    static constexpr uint32_t kBoneAsset = 46;
    // Classes 6, 7 and 8: thin floors, solids and water all stop a shot.
    static constexpr uint32_t kTileClasses = 0x1C0;
    static constexpr uint16_t kDepthBias = 99;
    static constexpr Fixed kAttackKnockStrength = 16;
    static constexpr int32_t kStepHeight = 3;
    static constexpr Fixed kViewMargin = 409600; // 100 px
    // A fire shot keeps passing solid bodies while it has been this many frames in its state or fewer.
    static constexpr uint32_t kFirePassFrames = 30;
    static constexpr int32_t kSoundFireWall = 53;
    static constexpr int32_t kSoundBoneImpact = 68;
    static constexpr uint32_t kFlameImpactAsset = 15;
    static constexpr int32_t kFlameImpactRise = 15; // px above the shot

    // The clip starts at once with paletteRow (16: the clip's own row). Creators set position, speed,
    // facing and depth afterwards and file the shot.
    Projectile(EntityEnvironment* environment, EntityLayer* layer, uint32_t animationAsset,
               uint32_t paletteAsset, const AnimSequenceDesc* clip, uint8_t paletteRow, bool diesOnAnyTile);
    ~Projectile() override;
    Projectile(const Projectile&) = delete;
    Projectile& operator=(const Projectile&) = delete;

    // A trail of imageCount images interval frames apart, drawn with the shot's colours; once, right
    // after construction.
    void AttachTrail(uint16_t imageCount, uint16_t interval, uint32_t colour);

    // The shot's frame: trail, heroine, tiles, then the view check.
    void UpdateState() override;
    // The shot, then its trail over it.
    void Draw(const FixedVec2& camera) override;
    uint32_t CollideWithTiles() override;
    // Queued for deletion once, however many reasons the frame gives.
    void Destroy() override;

    // True when the attack box met the heroine's body and the record was offered, whether or not she
    // took it; the shot stays.
    virtual bool HitPlayer();
    // Ends the shot: fire splashes, bones clack, others just go.
    virtual void Expire();

    // The projectile list of the shooter's layer; none without one.
    static EntityList2D* ShotList(GameEntity& shooter);
    // Places shot ahead px in front of the shooter (by its facing) and above px up, one depth nearer,
    // flipped like it, and files it in list.
    static Projectile* Launch(GameEntity& shooter, Projectile* shot, int32_t ahead, int32_t above,
                              EntityList2D& list);

    uint8_t previousTileContacts = 0;
    uint8_t isFire = 0;
    uint8_t isBone = 0;
    uint8_t hitsPlayer = 1;
    uint8_t diesOnAnyTile = 0;
    std::unique_ptr<AttackRecord> attack;
    std::unique_ptr<AfterimageTrail> trail;

private:
    bool m_destroyed = false;
};
