/*
 * Runs gems from drop or placement to the gem counter. Colour and size choose the clip, while size
 * alone sets the value and, outside the scripted case, the sound. The constructor enters the first
 * state itself; after that UpdateState handles script events, collecting, attraction, friction and
 * the shine. A scripted gem waits hidden and motionless until its state changes, and a removed one
 * ignores further updates.
 */
#include "game/pickups/Gem.h"

#include <array>

#include "game/core/GameRandom.h"
#include "game/core/GameSoundPlayer.h"
#include "game/gfx/EntityList2D.h"
#include "game/progress/GameData.h"
#include "game/world/EntityFactory.h"
#include "game/world/PlayerFormManager.h"
#include "game/world/ScriptEventHandler.h"

namespace {

// Each colour's block of five frames, shown 6 ticks each, then its first frame again; no loop.
struct GemSteps {
    AnimFrameStep colour[5][7];
};
constexpr GemSteps MakeSteps() {
    GemSteps out{};
    for (int16_t c = 0; c < 5; ++c) {
        // Colour 2, for example, gets pictures 10 to 14 and then rests on 10.
        for (int16_t f = 0; f < 5; ++f) out.colour[c][f] = AnimFrameStep{6, int16_t(5 * c + f)};
        out.colour[c][5] = AnimFrameStep{6, int16_t(5 * c)};
        out.colour[c][6] = AnimFrameStep{kAnimStep_End, 0};
    }
    return out;
}
constexpr GemSteps kGemSteps = MakeSteps();
// Palette row of each colour, indexed like the step blocks.
constexpr uint32_t kRows[5] = {5, 6, 6, 5, 6};

template <size_t N> constexpr AnimSequenceDesc Colour(const char (&name)[N], int c) {
    return MakeAnimSequence(name, kRows[c], kGemSteps.colour[c], 7);
}
template <size_t N> constexpr std::array<AnimSequenceDesc, 5> Colours(const char (&name)[N]) {
    return {Colour(name, 0), Colour(name, 1), Colour(name, 2), Colour(name, 3), Colour(name, 4)};
}

constexpr std::array<AnimSequenceDesc, 5> kSmall = Colours("gem_sm.anm");
constexpr std::array<AnimSequenceDesc, 5> kMedium = Colours("gem_med.anm");
constexpr std::array<AnimSequenceDesc, 5> kLarge = Colours("gem_lg.anm");

constexpr int32_t kShineBase = 60, kShineSpread = 120;
constexpr uint8_t kIdleState = 2;
constexpr int32_t kFrictionStop = 512, kFrictionStep = 32;

} // namespace

Gem::Gem(EntityEnvironment* environment, EntityLayer* layer, int32_t colour, int32_t size,
         const LevelObjectRecord& record, LevelObjectSpawn* spawn)
    : Pickup(environment, layer, record, spawn, kPaletteAsset), colour(colour), size(size) {
    if (objectType == 0) objectType = kDropType;
    depthBias = 4;
    // The marker in byte 1 overrides the colour passed in, and byte 0 then names the script
    // object. Despawning is off so that the gem can wait for its script.
    if (record.params[1] == kScriptedMarker) {
        flags |= kFlag_Hidden;
        this->colour = kColourScripted;
        despawnEnabled = 0;
        scriptObjectId = record.params[0];
        state = kState_HiddenScripted;
    }
    int32_t y = record.y;
    if (record.FlipY()) {
        // Starts at 0, 1 or 2 px per frame downwards, so gems placed this way do not all fall
        // alike.
        velocity.y = (GameRand() % 3) * kFixedOne;
        y += kFlipYDrop;
    }
    position = previousPosition = FixedVec2{FixedFromInt(record.x), FixedFromInt(y)};
    if (ProbeWater()) {
        // Sinks slowly instead of bouncing.
        bounceCount = 4;
        velocity.y = kWaterRise;
        acceleration.y = kWaterSink;
    }
    // Called here so that clip, value and gravity are set from the start; within a constructor
    // this runs Gem's own version. The next line records the state as already entered.
    EnterState();
    enteredState = state;
    // The hidden gem stays exactly where it was placed until its script moves it.
    if (state == kState_HiddenScripted) velocity = acceleration = FixedVec2{};
}

const AnimSequenceDesc* Gem::SequenceOf(int32_t colour, int32_t size) {
    // The large scripted gem borrows the look of colour 3. Only the local copy changes, so
    // OnCollect can still recognise the scripted colour.
    if (size == kSize_Large && colour == kColourScripted) colour = 3;
    // Other colours have no clip and give null, which EnterState checks for before using it.
    if (colour < 0 || colour > 4) return nullptr;
    switch (size) {
    case kSize_Small:
        return &kSmall[size_t(colour)];
    case kSize_Medium:
        return &kMedium[size_t(colour)];
    case kSize_Large:
        return &kLarge[size_t(colour)];
    default:
        return nullptr;
    }
}

int32_t Gem::ValueOf(int32_t size) {
    return size == kSize_Small ? 1 : size == kSize_Medium ? 5 : size == kSize_Large ? 10 : 0;
}

int32_t Gem::SoundOf(int32_t size) {
    return size == kSize_Small    ? kSoundSmall
           : size == kSize_Medium ? kSoundMedium
           : size == kSize_Large  ? kSoundLarge
                                  : 0;
}

void Gem::EnterState() {
    if (state == kState_Removed) return;
    const AnimSequenceDesc* sequence = SequenceOf(colour, size);
    // Setting a clip that is already playing would start it over, so it is left alone.
    if (sequence && Sequence() != sequence) SetAnimation(sequence, false);
    value = ValueOf(size);
    // In water the slow sink set by the constructor stays in force.
    if (!ProbeWater()) acceleration.y = kGravity;
    playing = 1;
}

void Gem::UpdateState() {
    if (state == kState_Removed) return;
    HandleScriptEvent(*this);
    if (state == kState_HiddenScripted) {
        velocity = FixedVec2{};
        acceleration = FixedVec2{};
        return;
    }
    UpdateDespawn();
    // A fresh gem has to age before it becomes collectable, so a drop is not taken the moment it
    // appears.
    if (state != kState_Collectable && framesInState > kFramesBeforeCollect) state = kState_Collectable;
    TryCollect();
    // While attraction moves the gem, tile collision, the fall limit and friction are all skipped.
    if (!UpdateAttraction()) {
        CollideWithTiles();
        if (velocity.y > kMaxFall) velocity.y = kMaxFall;
        // Slows the gem by a fixed 32 plus 1/32 of its speed: 4096 becomes 4096 - 32 - 128 = 3936,
        // and -4096 becomes -3936. Below 512 either way it stops dead, so the fixed step cannot
        // push it back and forth around zero.
        if (velocity.x > -kFrictionStop && velocity.x < kFrictionStop)
            velocity.x = 0;
        else
            velocity.x += (velocity.x > 0 ? -kFrictionStep : kFrictionStep) - (velocity.x >> 5);
    }
    if (shineTimer > shineDelay) {
        // True on a single update, when the timer is one past the delay: with a delay of 60 the
        // clip restarts at 61. Later updates wait for its end, then draw a new delay of 60 to 179.
        if (shineTimer - 1 == shineDelay) {
            if (colour >= 0 && colour <= 4) SetAnimation(SequenceOf(colour, size), true);
        } else if (Ended()) {
            shineTimer = 0;
            shineDelay = kShineBase + GameRand() % kShineSpread;
        }
    }
    ++shineTimer;
}

void Gem::OnCollect() {
    if (colour == kColourScripted && size == kSize_Large) {
        // Revealed by a script: taken only once she stands, and her control stays with the script.
        GameEntity* player = Player();
        // Returning here leaves the gem uncounted and in place, so it can still be collected once
        // she has landed.
        if (!player || !(player->tileContacts & kContact_Bottom)) return;
        if (PlayerFormManager* manager = PlayerFormManager::Live()) manager->SetControlEnabled(false);
        player->state = kIdleState;
        PlaySoundEffect(kSoundScripted);
    } else if (const int32_t sound = SoundOf(size)) {
        PlaySoundEffect(sound);
    }
    AddToCounter();
    if (ownerList) ownerList->Remove(this);
    Destroy();
    // Makes later EnterState and UpdateState calls return at once, so the gem is not collected a
    // second time through them.
    state = kState_Removed;
}

void Gem::AddToCounter() {
    GameData& data = GameData::Get();
    // Uses the value that EnterState stored. The sum is cut at the limit: with room for 3 more, a
    // large gem worth 10 adds only 3.
    const int32_t count = int32_t(data.Gems()) + value;
    data.SetGems(uint32_t(count > kMaxGems ? kMaxGems : count));
}

Gem* Gem::CreateDrop(EntityEnvironment* environment, EntityLayer* layer, int colour, int size) {
    const uint16_t asset = size == kSize_Medium ? kAssetMedium : kAssetSmall;
    return new Gem(environment, layer, colour, size, RecordWithAsset(asset), nullptr);
}

GameEntity* Gem::Construct(const EntityConstructArgs& args) {
    // The first extra argument is the colour and the second the size; a record with the scripted
    // marker replaces the colour but keeps the size.
    return new Gem(args.environment, args.layer, args.extra[0], args.extra[1], args.record, args.spawn);
}

void Gem::Install() {
    EntityFactory::Register("Gem", &Gem::Construct);
}
