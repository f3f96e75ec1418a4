/*
 * Drives a gull round a cycle of perching, climbing away, gliding down and landing. EnterState
 * starts each state from rest and sets its speeds; UpdateState watches distances and picks the
 * next state. takeOffPoint, stored on entering the climb, is what the later height tests measure
 * from, so gliding and landing rely on a climb before them. Fixed values count 4096 to a pixel,
 * and negative y is up.
 */
#include "game/ambience/AmbientGull.h"

#include <cstdlib>
#include <iterator>

#include "game/core/GameRandom.h"
#include "game/core/GameSoundPlayer.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"

namespace {

constexpr uint8_t kGullRow = 7;
constexpr AnimFrameStep kStanding[] = {{1, 66}, {kAnimStep_End, 0}};
constexpr AnimFrameStep kGliding[] = {{6, 50}, {6, 51}, {6, 52}, {6, 53}, {6, 54}, {kAnimStep_End, 0}};
constexpr AnimFrameStep kFlying[] = {{4, 40}, {4, 41}, {4, 42}, {4, 43}, {kAnimStep_Loop, 0}};
constexpr AnimSequenceDesc kStandingClip =
    MakeAnimSequence("npc_gull.anm", kGullRow, kStanding, std::size(kStanding));
constexpr AnimSequenceDesc kGlidingClip =
    MakeAnimSequence("npc_gull.anm", kGullRow, kGliding, std::size(kGliding));
constexpr AnimSequenceDesc kFlyingClip = MakeAnimSequence("npc_gull.anm", kGullRow, kFlying, std::size(kFlying));

constexpr uint32_t kBlinkFrames = 15;
constexpr Fixed kPerchFall = kFixedOne;
constexpr Fixed kGlideBase = 614;
// The landing falls 2 px and drifts 0.4 px to the left a frame.
constexpr Fixed kLandFall = 8192, kLandDrift = -1638;
// Braking takes about 0.1 px a frame off the fall, down to 0.2 px a frame.
constexpr Fixed kLandBrake = -409, kLandSlowest = 819;
constexpr Fixed kClimbBase = -204, kClimbLimitBase = -5324;
constexpr Fixed kHomeward = 81;
constexpr int32_t kFarFromSpawn = 50, kFarDrift = 60, kNearDrift = 35, kGlideWithin = 50;
constexpr Fixed kLandWithin = 0x3000, kLandedWithin = kFixedOne;
constexpr uint32_t kGullClassSolid = 7, kGullClassFloor = 6;

uint32_t IdlePeriod() {
    return uint32_t(60 + GameRand() % 150);
}

} // namespace

AmbientGull::AmbientGull(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                         LevelObjectSpawn* spawn)
    : GameEntity(environment, layer, kAnimationAsset, kPaletteAsset, spawn) {
    PlaceByRecord(record, 0);
    SetFlipX(record.FlipX());
    scriptObjectId = record.params[0];
    depthBias = kDepthBias;
    SetAnimation(&kStandingClip, true);
    ShowFrame(kStandFrame);
    // Taken after PlaceByRecord has set the position; a later climb uses it to tell whether the
    // gull has strayed.
    spawnPoint = position;
    state = kState_Perch;
}

const GameEntity* AmbientGull::Her() const {
    return environment ? environment->GetPlayerEntity() : nullptr;
}

// shownFrame is kept beside the real frame because the blink logic in UpdateState tests it.
void AmbientGull::ShowFrame(uint32_t frame) {
    shownFrame = frame;
    SetFrame(frame);
}

// Without a player position the old value stays.
void AmbientGull::RememberPlayer() {
    const FixedVec2* at = environment ? environment->GetPlayerPosition() : nullptr;
    if (at) rememberedPlayer = FixedToPixel(*at);
}

// Both distances are strict, so exactly 50 px is not near. The 64-bit differences cannot overflow
// for far apart positions.
bool AmbientGull::PlayerNear() const {
    const GameEntity* her = Her();
    const FixedVec2* at = environment ? environment->GetPlayerPosition() : nullptr;
    if (!her || !at || her->layer != layer) return false;
    return std::abs(int64_t(at->x) - position.x) < kNear && std::abs(int64_t(at->y) - position.y) < kNear;
}

bool AmbientGull::PlayerMoved() const {
    const FixedVec2* at = environment ? environment->GetPlayerPosition() : nullptr;
    return at && FixedToPixel(*at) != rememberedPlayer;
}

bool AmbientGull::OnGround() {
    CollisionBox box;
    GetCollisionBox(box, 0);
    const int32_t bottom = box.y + box.bottom;
    // One supported corner is enough, so a gull half over a ledge still stands.
    for (int32_t x : {box.x + box.left, box.x + box.right}) {
        const uint32_t c = TileClassAt(x, bottom);
        if (c == kGullClassSolid || c == kGullClassFloor) return true;
    }
    return false;
}

void AmbientGull::EnterState() {
    velocity = acceleration = FixedVec2{};
    switch (state) {
    case kState_Perch:
        // Her position is taken afresh, so what she walked during the flight does not count as
        // movement on the first perching update.
        RememberPlayer();
        idleCounter = 0;
        idlePeriod = IdlePeriod();
        ShowFrame(kStandFrame);
        break;
    case kState_GlideDown:
        // A glide speed of 614 to 1801, about 0.15 to 0.44 px a frame.
        velocity.y = kGlideBase + (GameRand() % 30) * 4096 / 100;
        SetAnimation(&kGlidingClip, true);
        break;
    case kState_Land:
        velocity = FixedVec2{kLandDrift, kLandFall};
        SetAnimation(&kStandingClip, true);
        break;
    case kState_FlyOff: {
        PlaySoundEffect(kScaredSounds[GameRand() & 1]);
        SetAnimation(&kFlyingClip, true);
        takeOffPoint = position;
        climbHeight = uint16_t(170 + GameRand() % 25);
        acceleration.y = kClimbBase - (GameRand() % 30) * 4096 / 1000;
        // The limit lies between -5324 and -11058, about 1.3 to 2.7 px a frame upwards.
        climbSpeedLimit = kClimbLimitBase - (GameRand() % 15) * 4096 / 10;
        const int64_t fromSpawn = int64_t(position.x) - spawnPoint.x;
        if (std::abs(fromSpawn) > FixedFromInt(kFarFromSpawn)) {
            farFromSpawn = 1;
            // More than 50 px from the spawn point the gull accelerates back towards it; nearer,
            // it drifts to a random side, so repeated flights do not carry it ever further away.
            acceleration.x = fromSpawn > 0 ? -kHomeward : kHomeward;
        } else {
            farFromSpawn = 0;
            const Fixed drift = (GameRand() % 20) * 4096 / 1000;
            acceleration.x = GameRand() % 2 == 0 ? -drift : drift;
        }
        break;
    }
    default:
        break;
    }
}

void AmbientGull::UpdateState() {
    switch (state) {
    case kState_Perch:
        // Being near is not enough: she must also have changed her whole-pixel position since the
        // last perching update, so standing still beside the gull does not scare it.
        if (PlayerNear() && PlayerMoved()) {
            state = kState_FlyOff;
            break;
        }
        // A gull that landed above the ground sinks 1 px a frame until a corner finds a tile.
        velocity.y = OnGround() ? 0 : kPerchFall;
        ++idleCounter;
        if (shownFrame == kStandFrame && idleCounter >= idlePeriod) {
            ShowFrame(kBlinkFrame);
            idleCounter = 0;
        } else if (shownFrame == kBlinkFrame && idleCounter >= kBlinkFrames) {
            ShowFrame(kStandFrame);
            idleCounter = 0;
            idlePeriod = IdlePeriod();
        }
        // Has to follow the PlayerMoved test; stored before it, the position would always match
        // and she could never scare the gull by moving.
        RememberPlayer();
        break;
    case kState_GlideDown:
        // The climb ends at least 170 px up, so the glide sinks freely until 50 px remain. There
        // the gull hangs still until the last gliding frame shows, and only then lands.
        if (std::abs(FixedToInt(position.y) - FixedToInt(takeOffPoint.y)) <= kGlideWithin) {
            if (ShownFrame() == int16_t(kGlideLandingFrame))
                state = kState_Land;
            else
                velocity.y = acceleration.y = 0;
        }
        break;
    case kState_Land: {
        const int64_t dy = std::abs(int64_t(position.y) - takeOffPoint.y);
        if (dy <= kLandWithin) {
            acceleration.y = kLandBrake;
            if (velocity.y <= kLandSlowest) velocity.y = kLandSlowest, acceleration.y = 0;
        }
        // The window reaches 1 px to either side of the take-off height, so a fall of at most 2 px
        // a frame cannot step over it. Ground met earlier ends the landing too.
        if (dy <= kLandedWithin || OnGround()) {
            velocity.y = acceleration.y = 0;
            state = kState_Perch;
        }
        break;
    }
    case kState_FlyOff: {
        // Only the acceleration stops, so the gull keeps climbing at the speed it has reached.
        if (velocity.y < climbSpeedLimit) acceleration.y = 0;
        const int64_t drift = std::abs(int64_t(position.x) - takeOffPoint.x);
        // The sideways motion ends after 60 px on the way home or 35 px otherwise, while the climb
        // goes on.
        if (drift >= FixedFromInt(farFromSpawn ? kFarDrift : kNearDrift)) velocity.x = acceleration.x = 0;
        if (int64_t(takeOffPoint.y) - position.y >= FixedFromInt(climbHeight)) state = kState_GlideDown;
        break;
    }
    default:
        break;
    }
}

void AmbientGull::TakeHit(AttackRecord& record) {
    (void)record;
    // In the air a hit changes nothing, so takeOffPoint is not replaced in mid-flight.
    if (state == kState_Perch) state = kState_FlyOff;
}

const AnimSequenceDesc& AmbientGull::StandingClip() {
    return kStandingClip;
}
const AnimSequenceDesc& AmbientGull::GlidingClip() {
    return kGlidingClip;
}
const AnimSequenceDesc& AmbientGull::FlyingClip() {
    return kFlyingClip;
}

GameEntity* AmbientGull::Construct(const EntityConstructArgs& args) {
    return new AmbientGull(args.environment, args.layer, args.record, args.spawn);
}
