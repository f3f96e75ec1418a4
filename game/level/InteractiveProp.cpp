/*
 * Builds a prop from its kind and record, then runs it as a small state machine. ApplyKind lays
 * down the kind's row from kKinds, adds the kind's own extras and story checks, and, for every
 * kind but the mini squid, lets the record's bytes settle state and visibility. EnterState then
 * prepares a state and UpdateState advances it, ahead of the script mailbox. The states share
 * stepWord, phase and home, which mean different things to a fade, a hop, a prompt and the squid.
 * The kFlag_Hidden bit is also written in several places, and the last writer wins.
 */
#include "game/level/InteractiveProp.h"

#include <cstdlib>
#include <iterator>

#include "game/core/GameRandom.h"
#include "game/effects/PropMagicSparkles.h"
#include "game/ambience/AmbientGull.h"
#include "game/blocks/Blocks.h"
#include "game/progress/GameData.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"

namespace {

template <int16_t Frame> constexpr AnimFrameStep kHold[] = {{1, Frame}, {kAnimStep_End, 0}};
template <int16_t Frame> constexpr AnimFrameStep kLoop[] = {{8, Frame}, {kAnimStep_Loop, 0}};
constexpr AnimFrameStep kBlink[] = {{15, 0}, {15, 1}, {kAnimStep_Loop, 0}};
constexpr AnimFrameStep kSwim[] = {{6, 0}, {6, 1}, {6, 2}, {6, 3}, {kAnimStep_Loop, 0}};
constexpr AnimFrameStep kGrimletA[] = {{6, 0}, {6, 1}, {6, 2}, {6, 3}, {kAnimStep_Loop, 0}};
constexpr AnimFrameStep kGrimletB[] = {{6, 4}, {6, 5}, {6, 6}, {6, 7}, {kAnimStep_End, 0}};
constexpr AnimFrameStep kGrimletC[] = {{6, 8}, {6, 9}, {6, 10}, {6, 11}, {kAnimStep_Loop, 0}};

template <int16_t Frame, size_t N> constexpr AnimSequenceDesc Hold(const char (&name)[N], uint32_t row) {
    return MakeAnimSequence(name, row, kHold<Frame>, std::size(kHold<Frame>));
}
template <int16_t Frame, size_t N> constexpr AnimSequenceDesc Looping(const char (&name)[N], uint32_t row) {
    return MakeAnimSequence(name, row, kLoop<Frame>, std::size(kLoop<Frame>));
}

constexpr AnimSequenceDesc kButtonA = MakeAnimSequence("icon_a_button.anm", 10, kBlink, std::size(kBlink));
constexpr AnimSequenceDesc kButtonB = MakeAnimSequence("icon_b_button.anm", 10, kBlink, std::size(kBlink));
constexpr AnimSequenceDesc kButtonUp = MakeAnimSequence("icon_up_button.anm", 10, kBlink, std::size(kBlink));
constexpr AnimSequenceDesc kCrowd[] = {Hold<0>("npc_crowd.anm", 13), Hold<1>("npc_crowd.anm", 13),
                                       Hold<2>("npc_crowd.anm", 13), Hold<3>("npc_crowd.anm", 13)};
constexpr AnimSequenceDesc kMiniSquid = MakeAnimSequence("mini_squid.anm", 5, kSwim, std::size(kSwim));
constexpr AnimSequenceDesc kGrimlet[] = {
    MakeAnimSequence("grimlet.anm", 15, kGrimletA, std::size(kGrimletA)),
    MakeAnimSequence("grimlet.anm", 15, kGrimletB, std::size(kGrimletB)),
    MakeAnimSequence("grimlet.anm", 15, kGrimletC, std::size(kGrimletC))};
constexpr AnimSequenceDesc kBarracudaBox = Looping<0>("barracuda_box.an4", 0);
constexpr AnimSequenceDesc kFountain = Hold<0>("dancefountain.an4", 3);
constexpr AnimSequenceDesc kDoorwayLight = Hold<0>("doorwaylight.anm", 5);
constexpr AnimSequenceDesc kEgg = Hold<0>("egg.an4", 5);
constexpr AnimSequenceDesc kMask = Hold<0>("expomask.an4", 1);
constexpr AnimSequenceDesc kEyeballStatue = Hold<0>("eyeball_statue.anm", 10);
constexpr AnimSequenceDesc kForestKey = Hold<0>("key_forest.an4", 6);
constexpr AnimSequenceDesc kFurnace = Hold<0>("magicfurnace.an4", 14);
constexpr AnimSequenceDesc kRadio = Looping<0>("radio.an4", 7);
constexpr AnimSequenceDesc kAnchor = Hold<0>("gorvo_anchor_chained.an4", 6);
constexpr AnimSequenceDesc kLamp = Hold<0>("gorvo_lamp.anm", 15);
constexpr AnimSequenceDesc kMelon = Hold<0>("saucemelon.an4", 14);
constexpr AnimSequenceDesc kMeal[] = {Hold<0>("tastymeal.an4", 10), Hold<1>("tastymeal.an4", 10)};
constexpr AnimSequenceDesc kTownBoat = Looping<0>("townboat.an4", 2);
constexpr AnimSequenceDesc kAltar = Hold<0>("warp_altar_sleep.anm", 3);
constexpr AnimSequenceDesc kWeathervane = Hold<0>("weathervane.an4", 6);
// The item icons' frames in "you_got_items.anm".
constexpr AnimSequenceDesc kIcon9 = Hold<9>("you_got_items.anm", 0);
constexpr AnimSequenceDesc kIcon15 = Hold<15>("you_got_items.anm", 0);
constexpr AnimSequenceDesc kIcon17 = Hold<17>("you_got_items.anm", 0);
constexpr AnimSequenceDesc kIcon18 = Hold<18>("you_got_items.anm", 0);
constexpr AnimSequenceDesc kIcon22 = Hold<22>("you_got_items.anm", 0);
constexpr AnimSequenceDesc kIcon23 = Hold<23>("you_got_items.anm", 0);
constexpr AnimSequenceDesc kIcon29 = Hold<29>("you_got_items.anm", 0);

struct KindRow {
    uint16_t kind;
    const AnimSequenceDesc* clip;
    // Signed so that a row can hold -1, which the cast in ApplyKind turns into 65535.
    int16_t depth;
    uint8_t state;
};

constexpr uint16_t kDepth = InteractiveProp::kDefaultDepthBias;
constexpr uint8_t kIdle = GameEntity::kState_Idle;

// The crowd, gull and mini squid pick their clips by record and chance, outside the table.
const KindRow kKinds[] = {
    {14, &kButtonA, 100, InteractiveProp::kState_Prompt},
    {15, &kButtonB, 100, InteractiveProp::kState_Prompt},
    {16, &kButtonUp, 100, InteractiveProp::kState_Prompt},
    {57, nullptr, 100, InteractiveProp::kState_Hop},
    {67, nullptr, 9, kIdle},
    {72, &kMiniSquid, kDepth, InteractiveProp::kState_MiniSquid},
    {80, &kGrimlet[0], -1, kIdle},
    {81, &kBarracudaBox, kDepth, kIdle},
    {92, &kFountain, kDepth, kIdle},
    {94, &kDoorwayLight, 99, kIdle},
    {96, &kEgg, 99, kIdle},
    {99, &kMask, kDepth, kIdle},
    {100, &kEyeballStatue, 1, kIdle},
    {101, &kForestKey, 99, kIdle},
    {108, &kFurnace, 2, InteractiveProp::kState_Spin},
    {109, &kIcon9, 99, kIdle},
    {113, &kIcon18, 99, kIdle},
    {115, &kIcon23, 99, kIdle},
    {117, &kIcon15, 99, kIdle},
    {118, &kRadio, 99, kIdle},
    {119, &kAnchor, 94, kIdle},
    {120, &kLamp, 99, kIdle},
    {121, &kMelon, 99, kIdle},
    {123, &kIcon29, 104, kIdle},
    {127, &kMeal[0], 99, kIdle},
    {129, &kTownBoat, -1, kIdle},
    {130, &kIcon17, 99, kIdle},
    {133, &kAltar, kDepth, kIdle},
    {134, &kWeathervane, kDepth, kIdle},
    {139, &kIcon22, 99, kIdle},
};

const KindRow* FindKind(uint16_t kind) {
    for (const KindRow& row : kKinds)
        if (row.kind == kind) return &row;
    return nullptr;
}

constexpr uint8_t kStoryCrowdGone = 4, kStoryMaskGone = 3, kStoryHideRule5 = 5;
constexpr uint8_t kHideAlways = 1, kHideByStory5 = 5;
constexpr uint8_t kRulePlaceholder = 7;
constexpr uint8_t kHerTalkState = 54;
constexpr uint32_t kShowPlacedOnFrame = 32;
constexpr int32_t kPromptReach = 10; // whole pixels either side
constexpr uint32_t kFloatPeriod = 160;
constexpr uint32_t kSquidResetAfter = 180, kSquidRestAtLeast = 300, kSquidSwimChance = 60;
constexpr Fixed kSquidSpeed = 8192;
constexpr uint8_t kSquidFirstRow = 5, kSquidRows = 4;
constexpr Fixed kRiseStep = 819;
constexpr uint32_t kRiseFrames = 60;
constexpr int32_t kSpinStep = 1024;
constexpr uint16_t kMealSecondDepth = 99;

// Low byte first, and the sign survives the casts: bytes 0xF0, 0xFF make 0xFFF0, which is -16.
int16_t S16At(const uint8_t* bytes) {
    return int16_t(uint16_t(bytes[0] | bytes[1] << 8));
}

} // namespace

InteractiveProp::InteractiveProp(EntityEnvironment* environment, EntityLayer* layer,
                                 const LevelObjectRecord& record, uint32_t paletteAsset,
                                 LevelObjectSpawn* spawn)
    : ScriptedActor(environment, layer, record, uint32_t(record.params[12] | record.params[13] << 8),
                    paletteAsset, spawn) {
    depthBias = kDefaultDepthBias;
    // Drawn before ApplyKind, which overwrites phase with the rule number for a prompt; the other
    // way round the random value would wipe out the rule.
    phase = uint8_t(GameRand() % 16);
    ApplyKind();
}

// The order matters: the table row first, then the kind's own case, then the record's bytes, each
// free to replace what came before.
void InteractiveProp::ApplyKind() {
    const uint16_t kind = record.type;
    const uint8_t byte9 = record.params[9], byte10 = record.params[10], byte11 = record.params[11];
    if (const KindRow* row = FindKind(kind)) {
        depthBias = uint16_t(row->depth);
        state = row->state;
        if (row->clip) SetAnimation(row->clip, true);
    }
    switch (kind) {
    case 57:
        if (const AnimSequenceDesc* clip = StartClip(kind, byte10)) SetAnimation(clip, true);
        state = GameData::Get().TestList4Bit(kStoryCrowdGone) ? uint8_t(kState_Destroy) : uint8_t(kState_Hop);
        break;
    case 67:
        SetAnimation(&AmbientGull::StandingClip(), true);
        break;
    case 72:
        paletteRowOverride = uint8_t(kSquidFirstRow + GameRand() % kSquidRows);
        SetAnimation(&kMiniSquid, true);
        home = FixedVec2{FixedFromInt(S16At(record.params + 8)), FixedFromInt(S16At(record.params + 10))};
        break;
    case 94:
        // A fade tops out at 31, so this light starts partly faded: kState_FadeIn needs 12 updates
        // to fill it and kState_FadeOut 19 to empty it.
        alpha = 19;
        break;
    case 99:
        Blocks::UseScenePalette(*this, "exporoom_opt_pal.scn");
        if (GameData::Get().TestList4Bit(kStoryMaskGone)) flags |= kFlag_Hidden;
        break;
    case 120:
        Blocks::UseScenePalette(*this, "master_boss_palette_1.scn");
        break;
    case 129:
        flags |= kFlag_Persistent | kFlag_AlwaysDrawn;
        break;
    case 133:
        if (GameData::Get().TestFlag(GameData::kList_Warp, byte9)) flags |= kFlag_Hidden;
        break;
    default:
        break;
    }
    if (IsPromptKind()) {
        // Prompts reuse two shared fields: phase holds the rule and stepWord the always-show
        // switch. Rule 7 counts as retired here, so such a prompt starts hidden but is not
        // destroyed.
        phase = byte10;
        stepWord = byte11;
        if (PromptRetired(phase)) flags |= kFlag_Hidden;
    }
    // The mini squid's bytes 8-11 are its home point, not a state and a hide rule.
    if (kind == 72) return;
    if (byte9 != 0) state = byte9;
    // Value 5 both sets and clears the flag, so it can also show a prop that a case above hid;
    // values other than 1 and 5 leave the flag alone.
    if (byte11 == kHideAlways)
        flags |= kFlag_Hidden;
    else if (byte11 == kHideByStory5)
        flags = GameData::Get().TestList4Bit(kStoryHideRule5) ? flags | kFlag_Hidden : flags & ~kFlag_Hidden;
}

bool InteractiveProp::PromptRetired(uint8_t rule) {
    const GameData& d = GameData::Get();
    switch (rule) {
    case 0:
        return d.TestList3Bit(21);
    case 1:
        return d.TestList6Bit(17);
    case 2:
        return d.TestList6Bit(18);
    case 3:
        return d.TestList3Bit(8) || d.TestList1Bit(0);
    case 4:
        // The one inverted rule: the prompt counts as retired until the bit is set.
        return !d.TestList6Bit(33);
    case 5:
        return d.TestList2Bit(12) || (d.TestList6Bit(37) && d.TestList6Bit(38));
    case 6:
        return d.TestList4Bit(4);
    case kRulePlaceholder:
        return true;
    default:
        return false;
    }
}

// Kinds 57 and 67 are answered before the search, since their rows exist but hold a null clip.
const AnimSequenceDesc* InteractiveProp::StartClip(uint16_t kind, uint8_t subKind) {
    if (kind == 57) return subKind < std::size(kCrowd) ? &kCrowd[subKind] : nullptr;
    if (kind == 67) return &AmbientGull::StandingClip();
    const KindRow* row = FindKind(kind);
    return row ? row->clip : nullptr;
}

// A full turn is 65536 angle units and a frame adds 409.6, so frame 40 gives 16384, a quarter turn
// and the full 5 px, and frame 160 is back at 0. The product is taken in 64 bits so that a large
// frame count cannot overflow before the mask.
Fixed InteractiveProp::FloatOffset(uint32_t frames) {
    return FixedMul(FixedFromInt(5), FixedSin(Angle16(uint32_t(uint64_t(frames) * 4096 / 10) & 0xFFFF)));
}

const AnimSequenceDesc& InteractiveProp::AlternateClip(uint32_t n) {
    return n < std::size(kGrimlet) ? kGrimlet[n] : kMeal[1];
}

GameEntity* InteractiveProp::Her() const {
    return environment ? environment->GetPlayerEntity() : nullptr;
}

// Falls back in steps: her entity, then the environment's position, then the prop's own. With the
// last, the distance in UpdatePrompt is 0 and the prompt shows.
FixedVec2 InteractiveProp::HerPosition() const {
    if (const GameEntity* her = Her()) return her->position;
    const FixedVec2* at = environment ? environment->GetPlayerPosition() : nullptr;
    return at ? *at : position;
}

void InteractiveProp::PlaceBesideHer() {
    const GameEntity* her = Her();
    const FixedVec2 at = HerPosition();
    const bool left = her && (her->flags & kFlag_FlipX);
    // 10 px to the side picked by her flip flag and 36 px up, since y grows downward.
    // previousPosition is set as well, so the jump leaves no gap between the two.
    position = previousPosition =
        FixedVec2{at.x + FixedFromInt(left ? -10 : 10), FixedWrapSub(at.y, FixedFromInt(36))};
}

void InteractiveProp::EnterState() {
    switch (state) {
    case kState_Place:
        flags |= kFlag_Hidden;
        PlaceBesideHer();
        break;
    case kState_FadeOut:
        stepWord = -kFadeStep;
        break;
    case kState_FadeIn:
        stepWord = kFadeStep;
        break;
    case kState_Float:
        home = position;
        break;
    case kState_Alternate:
        flags &= ~kFlag_Hidden;
        // Compared by address: from clip B or C the grimlet goes to C, otherwise to A, so after B
        // this state does not lead back to A.
        if (record.type == 80)
            SetAnimation(
                Sequence() == &kGrimlet[1] || Sequence() == &kGrimlet[2] ? &kGrimlet[2] : &kGrimlet[0], true);
        else if (record.type == 127) {
            depthBias = kMealSecondDepth;
            SetAnimation(&kMeal[1], true);
        }
        break;
    case kState_Second:
        if (record.type == 80) SetAnimation(&kGrimlet[1], true);
        if (record.type == 120) flags |= kFlag_Hidden;
        break;
    case kState_Sparkles:
        if (layer) {
            auto* sparkles = new PropMagicSparkles(environment, layer);
            sparkles->SetPosition(FixedVec2{position.x, FixedWrapSub(position.y, FixedFromInt(5))});
        }
        break;
    case kState_Hop:
        // A start of 0 to 59 frames, on top of the random phase, puts members of a crowd at
        // different points of the bob.
        pendingFrames = uint32_t(GameRand() % 60);
        hasPendingFrames = true;
        home = position;
        break;
    case kState_Prompt:
        // The guard leaves out rule 7, which PromptRetired always reports as true and which would
        // otherwise destroy the prompt on entry.
        if (phase < kRulePlaceholder && PromptRetired(phase)) state = kState_Destroy;
        break;
    case kState_Rise:
        position = previousPosition =
            FixedVec2{HerPosition().x, FixedWrapSub(HerPosition().y, FixedFromInt(32))};
        flags &= ~kFlag_Hidden;
        break;
    case kState_Spin:
        stepWord = 0;
        angle = 0;
        break;
    default:
        break;
    }
}

void InteractiveProp::UpdateState() {
    switch (state) {
    case kState_Place: {
        // Tested for equality, so this shows the prop on one frame only. The check below wins on
        // that frame, and if it hides the prop later, nothing in this state shows it again.
        if (framesInState == kShowPlacedOnFrame) flags &= ~kFlag_Hidden;
        const GameEntity* her = Her();
        if (her && her->state == kHerTalkState) flags |= kFlag_Hidden;
        break;
    }
    case kState_FadeOut: {
        // Truncated toward zero, so each frame takes a whole unit off.
        const int32_t next = (int32_t(alpha) * 4096 + stepWord) / 4096;
        // From alpha 31 the sum is 126271, which divides to 30; from alpha 1 it is 3391, which
        // divides to 0 and ends the fade.
        if (next <= 0) {
            alpha = 0;
            state = kState_Idle;
        } else {
            alpha = uint8_t(next);
        }
        break;
    }
    case kState_FadeIn: {
        // The mirror of the fade-out: rounded away from zero, a whole unit a frame.
        const int32_t next = (int32_t(alpha) * 4096 + stepWord + 4095) / 4096;
        // From alpha 0 the sum is 4800, which divides to 1; from 30 it is 127680, which gives 31.
        // The cap is for a fade that starts at 31, where next would be 32.
        alpha = uint8_t(next >= 31 ? 31 : next);
        if (alpha == 31) state = kState_Idle;
        break;
    }
    case kState_Float:
        if (framesInState % kFloatPeriod == 0) framesInState = 0;
        // A home of exactly (0, 0) stands for not set, and the prop then stays where it is.
        if (home.x != 0 || home.y != 0) position = FixedVec2{home.x, home.y + FloatOffset(framesInState)};
        break;
    case kState_Sink:
        position.y = FixedWrapAdd(position.y, kFixedOne);
        break;
    case kState_Hop:
        if (hasPendingFrames) framesInState = pendingFrames, hasPendingFrames = false;
        if (home.x != 0 || home.y != 0) {
            // Each frame adds 1024 units, and the mask keeps the angle in the first half turn,
            // where the sine is never negative. So the prop dips below home and returns every 32
            // frames, reaching 2 px when phase and frames add up to 16.
            const auto a = Angle16(uint32_t((phase + framesInState) * 4096 / 4) & 0x7FFF);
            position = FixedVec2{home.x, home.y + FixedMul(FixedFromInt(2), FixedSin(a))};
        }
        break;
    case kState_Prompt:
        UpdatePrompt();
        break;
    case kState_MiniSquid:
        UpdateMiniSquid();
        break;
    case kState_Rise:
        position.y = FixedWrapSub(position.y, kRiseStep);
        if (framesInState > kRiseFrames) Destroy();
        break;
    case kState_Spin:
        stepWord += kSpinStep;
        // The cast keeps the low 16 bits, so the angle comes round to 0 after 64 updates of 1024.
        angle = uint16_t(stepWord);
        break;
    default:
        break;
    }
    HandleScriptEvent();
    ApplyGravity();
    UpdateAnimation();
    PostUpdate();
}

void InteractiveProp::UpdatePrompt() {
    // Only the horizontal distance counts. The division drops the fraction, so 9.9 px gives 9 and
    // shows the prompt, while 10 px does not.
    const int32_t away = std::abs(FixedWrapSub(HerPosition().x, position.x)) / 4096;
    if (away < kPromptReach || stepWord != 0)
        flags &= ~kFlag_Hidden;
    else
        flags |= kFlag_Hidden;
    if (phase < kRulePlaceholder) {
        if (PromptRetired(phase)) state = kState_Destroy;
    } else if (phase == kRulePlaceholder && !GameData::Get().TestList3Bit(3)) {
        // Comes after the distance test and overrides it: a rule 7 prompt stays hidden until the
        // bit is set, then follows the test above. Rules from 8 up skip both branches and depend
        // on that test alone.
        flags |= kFlag_Hidden;
    }
}

// A nonzero velocity.x is the only mark that the squid is swimming. framesInState restarts at each
// change, so both time limits count from it.
void InteractiveProp::UpdateMiniSquid() {
    if (velocity.x != 0) {
        if (!IsPointOnScreen(position.x, position.y, 0, 0) && framesInState > kSquidResetAfter) {
            framesInState = 0;
            position = previousPosition = home;
            velocity.x = 0;
        }
        return;
    }
    // The frame test comes first, so no random number is drawn during the rest; past frame 300
    // each update has a 1 in 60 chance of starting a swim at 2 px per frame.
    if (framesInState <= kSquidRestAtLeast || GameRand() % kSquidSwimChance != 0) return;
    paletteRowOverride = uint8_t(kSquidFirstRow + GameRand() % kSquidRows);
    paletteRow = paletteRowOverride;
    velocity = FixedVec2{(flags & kFlag_FlipX) ? -kSquidSpeed : kSquidSpeed, 0};
    framesInState = 0;
}

GameEntity* InteractiveProp::Construct(const EntityConstructArgs& args) {
    return new InteractiveProp(args.environment, args.layer, args.record, uint32_t(args.extra[0]),
                               args.spawn);
}
