/*
 * Runs a rideable platform through a cycle of waiting at home, flying straight and hiding.
 * UpdateState turns the state into a velocity, then looks at tile contacts and the rider to decide
 * on a launch or on Vanish. Being solid goes with being visible: the constructor and the return
 * add it to the layer's solids, and Vanish takes it off.
 */
#include "game/doors/EyeballPlatform.h"

#include <iterator>

#include "engine/core/qzLog.h"
#include "game/core/GameRandom.h"
#include "game/effects/LandingDust.h"
#include "game/doors/LabEyeball.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"
#include "game/world/PlayerFormManager.h"

namespace {
constexpr AnimSequenceDesc kSequence = MakeAnimSequence("eyeball_platform.anm", EyeballPlatform::kPaletteRow,
                                                        kLabEyeSteps, std::size(kLabEyeSteps));
constexpr uint8_t kAllSides = GameEntity::kContact_Left | GameEntity::kContact_Right |
                              GameEntity::kContact_Top | GameEntity::kContact_Bottom;
} // namespace

EyeballPlatform::EyeballPlatform(EntityEnvironment* environment, EntityLayer* layer,
                                 const LevelObjectRecord& record, LevelObjectSpawn* spawn)
    : GameEntity(environment, layer, kAnimationAsset, kPaletteAsset, spawn) {
    objectType = record.type;
    position = previousPosition = record.Position();
    SetUpLabEyeEntity(*this, kSequence, 192, 6);
    state = kState_Home;
    if (layer) layer->AddSolid(this, kSolidFloor);
    homeX = position.x;
    homeY = position.y;
    // The speed spans two bytes, low one first: 44 and 1 make 300, which is 3 px per frame.
    speed = SpeedOf(uint16_t(record.params[4] | record.params[5] << 8));
}

Fixed EyeballPlatform::SpeedOf(uint16_t hundredths) {
    // Multiplying before dividing keeps the fraction: 150 gives 150 * 4096 / 100 = 6144, one and a
    // half pixels. Even 65535 fits 32 bits here.
    return hundredths == 0 ? kFixedOne : Fixed(uint32_t(hundredths) * uint32_t(kFixedOne) / 100);
}

void EyeballPlatform::EnterState() {
    // Flying right, down and left show frames 1 to 3; flying up, home and gone show 0, in the same
    // order as `direction`.
    SetFrame(state >= kState_FlyRight && state <= kState_FlyLeft ? uint32_t(state - kState_FlyUp) : 0);
}

void EyeballPlatform::UpdateState() {
    switch (state) {
    case kState_FlyUp:
        velocity = FixedVec2{0, -speed};
        break;
    case kState_FlyRight:
        velocity = FixedVec2{speed, 0};
        break;
    case kState_FlyDown:
        velocity = FixedVec2{0, speed};
        break;
    case kState_FlyLeft:
        velocity = FixedVec2{-speed, 0};
        break;
    case kState_Home:
        velocity = FixedVec2{};
        // The turn comes before the rider test below, so a launch in this same frame takes the new
        // direction.
        if (framesInState % kTurnFrames == 0) {
            direction = uint8_t((direction + 1) & 3);
            SetFrame(direction);
        }
        break;
    case kState_Gone:
        // Hidden at home, it meets nothing until it is back.
        if (framesInState <= kGoneFrames) return;
        // Undoes what Vanish did. The case then falls out to the contact checks below, so the
        // platform is tested against the tiles in the frame it returns.
        flags &= ~kFlag_Hidden;
        if (layer) layer->AddSolid(this, kSolidFloor);
        DustBurst();
        PlaySoundEffect(kSoundReappear);
        state = kState_Home;
        break;
    default:
        break;
    }
    CollideWithTiles();
    PlayerFormManager* manager = PlayerFormManager::Live();
    const bool ridden = (solidContacts & kContact_Top) != 0;
    if (ridden) {
        // One launch for each time she steps on: `armed` comes back only once nobody rides.
        // Landing again in mid-flight keeps the course, since `direction` turns only at home. The
        // velocity follows on the next update.
        if (armed) {
            armed = 0;
            state = uint8_t(kState_FlyUp + direction);
        }
        // A rider walking into a door counts as a hit on every side, which makes the platform
        // vanish under her.
        if (manager && manager->form && manager->form->state == kDoorWalkState)
            tileContacts = uint8_t(tileContacts | kAllSides);
    } else {
        armed = 1;
    }
    const bool squeezing = ridden && manager && manager->squeezed;
    if ((tileContacts & kAllSides) == 0 && !squeezing) return;
    qzPrintf("BAM!! hit something\n");
    // The squeeze is used up here, so it cannot set off a second vanish later.
    if (squeezing) manager->squeezed = 0;
    Vanish();
}

void EyeballPlatform::Vanish() {
    // Must come before the position is reset, or the puffs would appear at home and not where it
    // hit.
    DustBurst();
    PlaySoundEffect(kSoundVanish);
    velocity = FixedVec2{};
    position = previousPosition = FixedVec2{homeX, homeY};
    flags |= kFlag_Hidden;
    direction = 0;
    if (layer) layer->RemoveSolid(this);
    state = kState_Gone;
    // Back home inside a wall, it vanishes in the frame it came back: the state is 23 again by the next
    // frame's check, which would keep its count and bring it back (and burst) every frame from then on.
    forceEnter = 1;
}

void EyeballPlatform::DustBurst() {
    if (!layer) return;
    for (uint32_t i = 0; i < kDustPuffs; ++i) {
        const bool right = (GameRand() & 1) != 0;
        auto* dust = new LandingDust(environment, layer, "landing_dust.anm", kDustRow, right, 3, 0);
        // For draws of 0 or more, dx runs from -15 to 16 and dy from -31 to 0, so the puffs lie
        // level with the position or above it.
        const int32_t dx = 16 - GameRand() % 32;
        const int32_t dy = -(GameRand() % 32);
        dust->SetPosition(FixedVec2{position.x + FixedFromInt(dx), position.y + FixedFromInt(dy)});
        dust->previousPosition = dust->position;
    }
}

GameEntity* EyeballPlatform::Construct(const EntityConstructArgs& args) {
    return new EyeballPlatform(args.environment, args.layer, args.record, args.spawn);
}
