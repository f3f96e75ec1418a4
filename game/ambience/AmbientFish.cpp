/*
 * Runs a fish through two states, swimming and a reversal that lasts one update, while two timers
 * change its pose and turn it at random. EnterState draws the speed, the heading and the reversal
 * period, so it has to run before the first UpdateState. wallTestCooldown links the two methods: a
 * wall sets it to zero, which both pauses the tile test and makes EnterState keep the heading.
 */
#include "game/ambience/AmbientFish.h"

#include <array>
#include <iterator>

#include "game/core/GameRandom.h"
#include "game/world/EntityFactory.h"

namespace {

constexpr uint8_t kRow = 5;
// The pose clips loop, while the two change clips end, which is what lets Ended() finish a change
// in UpdateState.
constexpr AnimFrameStep kPose0[] = {{8, 0}, {8, 1}, {8, 2}, {8, 3}, {kAnimStep_Loop, 0}};
constexpr AnimFrameStep kPose1[] = {{8, 4}, {8, 5}, {8, 6}, {8, 7}, {kAnimStep_Loop, 0}};
constexpr AnimFrameStep kToPose1[] = {{5, 8}, {5, 9}, {5, 10}, {kAnimStep_End, 0}};
constexpr AnimFrameStep kToPose0[] = {{5, 10}, {5, 9}, {5, 8}, {kAnimStep_End, 0}};

template <size_t N> constexpr std::array<AnimSequenceDesc, 4> Clips(const char (&name)[N]) {
    return {MakeAnimSequence(name, kRow, kPose0, std::size(kPose0)),
            MakeAnimSequence(name, kRow, kPose1, std::size(kPose1)),
            MakeAnimSequence(name, kRow, kToPose1, std::size(kToPose1)),
            MakeAnimSequence(name, kRow, kToPose0, std::size(kToPose0))};
}
constexpr std::array<AnimSequenceDesc, 4> kBlue = Clips("npc_fishblue.anm");
constexpr std::array<AnimSequenceDesc, 4> kRed = Clips("npc_fishred.anm");

constexpr uint32_t kClassSolid = 7, kClassFloor = 6;

} // namespace

AmbientFish::AmbientFish(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                         uint32_t animationAsset, LevelObjectSpawn* spawn)
    : GameEntity(environment, layer, animationAsset, kPaletteAsset, spawn) {
    PlaceByRecord(record, 0);
    SetFlipX(record.FlipX());
    scriptObjectId = record.params[0];
    depthBias = kDepthBias;
    velocity = FixedVec2{};
    red = animationAsset != kBlueAsset;
    posePeriod = uint16_t(120 + GameRand() % 60);
    // pose 1 goes with clip 0 and pose 0 with clip 1; UpdateState relies on the same pairing.
    if (GameRand() % 2 == 0) {
        pose = 1;
        SetAnimation(&Clip(red, 0), true);
    } else {
        pose = 0;
        SetAnimation(&Clip(red, 1), true);
    }
    state = kState_Swim;
}

const AnimSequenceDesc& AmbientFish::Clip(bool red, uint32_t n) {
    return (red ? kRed : kBlue)[n & 3];
}

// Multiplying before dividing keeps the fraction: a roll of 0 gives 20 * 4096 / 100 = 819.
Fixed AmbientFish::RandomSpeed() {
    // 0.2 to 0.49 px a frame.
    return Fixed((GameRand() % 30 + 20) * 4096 / 100);
}

void AmbientFish::EnterState() {
    if (state != kState_Swim) return;
    reversalTimer = 0;
    poseTimer = 0;
    reversalPeriod = uint16_t(300 + GameRand() % 300);
    // Straight after a wall the fish keeps the way it turned.
    if (wallTestCooldown < kWallTestEvery) return;
    // The cooldown starts at 99, so the first entry gets here. A reversal by the timer usually
    // does too, and the draw may then give the old heading again.
    const Fixed speed = RandomSpeed();
    const bool left = GameRand() % 2 == 0;
    SetFlipX(left);
    velocity.x = left ? -speed : speed;
}

void AmbientFish::UpdateState() {
    if (state == kState_Reverse) {
        velocity.x = -velocity.x;
        SetFlipX(!(flags & kFlag_FlipX));
        state = kState_Swim;
        return;
    }
    if (state != kState_Swim) return;
    if (wallTestCooldown >= kWallTestEvery) {
        if (WallAhead()) {
            state = kState_Reverse;
            // The next 15 swimming updates skip the tile test, so the fish can leave the wall
            // before it is tested again.
            wallTestCooldown = 0;
        }
    } else {
        ++wallTestCooldown;
    }
    if (!turning) {
        if (++poseTimer > posePeriod) {
            poseTimer = 0;
            posePeriod = uint16_t(120 + GameRand() % 120);
            turning = 1;
            SetAnimation(&Clip(red, pose == 1 ? 2 : 3), true);
            // Flipped when the change starts, so pose already names the target: from 1, clip 2
            // plays, pose becomes 0 and clip 1 follows.
            pose ^= 1;
            const Fixed speed = RandomSpeed();
            velocity.x = (flags & kFlag_FlipX) ? -speed : speed;
        }
    } else if (Ended()) {
        turning = 0;
        SetAnimation(&Clip(red, pose == 1 ? 0 : 1), true);
    }
    if (++reversalTimer > reversalPeriod) {
        reversalTimer = 0;
        if (GameRand() % 2 == 0) state = kState_Reverse;
    }
}

bool AmbientFish::WallAhead() {
    CollisionBox box;
    GetCollisionBox(box, 0);
    const int32_t y = box.y + (box.top + box.bottom) / 2;
    // The flip flag, not the velocity, decides which edge is the front, so the two must change
    // together.
    const int32_t x = box.x + ((flags & kFlag_FlipX) ? box.left : box.right);
    const uint32_t c = TileClassAt(x, y);
    return c == kClassSolid || c == kClassFloor;
}

GameEntity* AmbientFish::Construct(const EntityConstructArgs& args) {
    const uint32_t asset = args.extra[0] ? uint32_t(args.extra[0]) : kBlueAsset;
    return new AmbientFish(args.environment, args.layer, args.record, asset, args.spawn);
}
