// The human form's doors, teleports, depth jumps and scripted poses, her mailbox while the level scripts
// hold control, and the costume swap.
#include <cstdlib>
#include <new>

#include "engine/core/qzLog.h"
#include "engine/core/qzReportOnce.h"
#include "engine/core/qzServices.h"
#include "game/core/AssetNameTable.h"
#include "game/core/GameBits.h"
#include "game/core/GameRandom.h"
#include "game/core/PlayerGlobals.h"
#include "game/core/RoomFlagTable.h"
#include "game/core/ScriptEvent.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/gfx/SpriteGraphic.h"
#include "game/player/PlayerHumanForm.h"
#include "game/world/EntityEnvironment.h"

namespace {

// Plays the moves that scripts, doors and teleports impose on her, each keyed by a state number.
// EnterScriptedState sets the clip, speed and sometimes a follow-up state in PlayerEntryCode;
// RunScriptedState then advances the state by its frame count and leaves it through Go.
// HandleScriptedEvent advances poses another way, through RunScriptedPose or
// SettleAfterControlTaken as controlTaken says, and then obeys one message from the room flag
// table. Costume changes go through LoadCostumeLook, which builds a complete look before her own
// sprite and palette are touched.
constexpr int32_t kSoundDeathWindup = 161, kSoundDoorStep = 163, kSoundDepthJump = 170, kSoundTeleport = 202;
constexpr int16_t kSpinStart = 4, kSpinTeleportOut = 5, kSpinTeleportIn = 1;
constexpr uint16_t kDoorStepSpacing = 20, kDoorStepFrames = 100;
constexpr uint32_t kDoorFrame = 38 * 2; // the door-in clip's 38th step
constexpr uint32_t kDepthStep = 2;      // the depth-jump clips' step duration
// A pixel is 4096, so she sinks about 0.6 px a frame; the depth jumps below start upwards at about
// 3.3 and 3 px a frame.
constexpr Fixed kTeleportSink = 2457;
constexpr Fixed kDepthJumpBack = -13517, kDepthJumpForward = -12288;
constexpr uint16_t kDepthBiasBehind = 4, kDepthBiasFront = 96;
constexpr uint16_t kSparklesSpinStart = 90, kSparklesWindup = 60;
constexpr int16_t kRestShownFrameLimit = 406;

// The durations are set through static calls and outlast the state that set them: 40 turns at the
// 4 it finds after 39. Both clips are set together so that passing from the spin to its loop keeps
// the pace.
void SetAllSpinDurations(int16_t duration) {
    PlayerHumanClips::SetSpinDurations(duration);
    PlayerHumanClips::SetSpinLoopDurations(duration);
}

// A costume's palette and a sprite bound to its sheet.
struct CostumeLook {
    ScenePaletteNode* palette = nullptr; // held by the sprite
    std::unique_ptr<SpriteGraphic> sprite;
};

// The wardrobe and every new human form ask again: each costume's fault is said once.
qzReportOnce g_unwearable[kHumanCostumeCount];

// Loads a costume's palette and sheet. False, with one line, when she cannot wear them: a file its
// loader refused (the loader's line names it) or a sheet without every frame set her clips show (she
// would show nothing and stand on no floor box). Without a resource manager nothing is drawn in any
// costume, and any can be worn.
bool LoadCostumeLook(uint8_t costume, CostumeLook& look) {
    const bool summer = costume == SlotBits::kCostumeSummer;
    const char* paletteName = AssetNameTable::Name(summer ? PlayerHumanClips::kPaletteAssetSummer
                                                          : PlayerHumanClips::kPaletteAssetNormal);
    const char* sheetName = AssetNameTable::Name(summer ? PlayerHumanClips::kAnimAssetSummer
                                                        : PlayerHumanClips::kAnimAssetNormal);
    ScenePaletteNode* node = nullptr;
    const bool paletteLoaded = paletteName && AcquirePaletteByName(node, paletteName);
    look.sprite.reset(new (std::nothrow) SpriteGraphic(node));
    // The sprite keeps its own hold on the node, so the one from AcquirePaletteByName is given up
    // here. When the sprite could not be allocated, look.palette may point at a node already let
    // go, so a caller must not use the look after false.
    if (node) node->Drop();
    look.palette = node;
    if (!look.sprite) return false;
    const bool sheetLoaded = sheetName && look.sprite->Load(sheetName, false, 0);
    // Comes before the load results are judged: with no resource manager both loads may fail and
    // she is still dressed, in a sprite that has no sheet.
    if (!qzServices::ResourceManager()) return true;
    qzReportOnce& once = g_unwearable[summer ? 1 : 0];
    const char* refused = !sheetLoaded ? "its sheet" : !paletteLoaded ? "its palette" : nullptr;
    if (refused) {
        if (once.First())
            qzPrintf("PlayerHumanForm(ERROR) : costume %u cannot be worn: %s was refused\n", costume,
                     refused);
        return false;
    }
    const uint32_t shown = PlayerHumanClips::FrameSetsShown(costume);
    const uint32_t held = look.sprite->GetFrameCount();
    if (held < shown) {
        // A sheet of no frame sets is named by the sheet's own check as it loads; a short one only here.
        if (once.First()) {
            if (held == 0)
                qzPrintf(
                    "PlayerHumanForm(ERROR) : costume %u cannot be worn: its sheet holds no frame sets\n",
                    costume);
            else
                qzPrintf("PlayerHumanForm(ERROR) : costume %u cannot be worn: sheet %s holds %u frame sets, "
                         "her clips show %u\n",
                         costume, sheetName, held, shown);
        }
        return false;
    }
    return true;
}

} // namespace

// Returns true when the state is one of its own. On false nothing has been changed, so the caller
// can try another handler.
bool PlayerHumanForm::EnterScriptedState() {
    switch (state) {
    case 39:
        SetAllSpinDurations(kSpinStart);
        SetAnimation(&ClipOf(HumanClip::kSpin), false);
        Host().SpawnSavePointSparkles(position, kSparklesSpinStart);
        return true;
    case 40:
        SetAnimation(&ClipOf(HumanClip::kSpinLoop), false);
        return true;
    case 41:
        SetAllSpinDurations(kSpinTeleportOut);
        SetAnimation(&ClipOf(HumanClip::kSpin), false);
        // PlayerEntryCode gets the number of the state that carries the move on: 44 is the
        // arrival, as 46 and 48 are the ways out of a door and 6 follows a depth jump.
        PlayerEntryCode = 44;
        Host().PlayEffectSound(kSoundTeleport);
        return true;
    case 43:
        Host().PlayEffectSound(kSoundDeathWindup);
        SetAnimation(&ClipOf(HumanClip::kSpin), false);
        Host().SpawnSavePointSparkles(position, kSparklesWindup);
        return true;
    case 44:
        SetAllSpinDurations(kSpinTeleportIn);
        SetAnimation(&ClipOf(HumanClip::kSpinLoop), false);
        return true;
    case 45:
    case 68:
        if (state == 45) {
            depthBias = kDepthBiasBehind;
            PlayerEntryCode = 46;
        }
        velocity.x = 0;
        SetAnimation(&ClipOf(HumanClip::kDoorIn), false);
        return true;
    case 46:
        depthBias = kDepthBiasFront;
        // The door is spent: entering 45 or 68 again without a new door set would have
        // RunScriptedState send her back out at the door frame.
        doorIndex = -1;
        position.y -= kFixedOne;
        SetAnimation(&ClipOf(HumanClip::kDoorOut), false);
        return true;
    case 47:
        depthBias = kDepthBiasBehind;
        PlayerEntryCode = 48;
        velocity.x = 0;
        SetAnimation(&ClipOf(HumanClip::kDoor2In), false);
        return true;
    case 48:
        depthBias = kDepthBiasFront;
        velocity = FixedVec2{};
        SetAnimation(&ClipOf(HumanClip::kDoor2Out), false);
        return true;
    case 49:
    case 60:
        velocity = FixedVec2{};
        PlayerEntryCode = 6;
        SetAnimation(&ClipOf(state == 49 ? HumanClip::kDepthJumpBack : HumanClip::kDepthJumpForward), false);
        return true;
    case 50:
        SetAnimation(&ClipOf(HumanClip::kDepthLandBack), false);
        return true;
    case 61:
        SetAnimation(&ClipOf(HumanClip::kDepthLandForward), false);
        return true;
    case 64: {
        controlTaken = 0;
        velocity.x = 0;
        SetAnimation(&ClipOf(HumanClip::kPoseRest), true);
        const int r = GameRand();
        scriptTimerLimit = uint16_t(20 + r % 20);
        scriptTimer = uint16_t(r / 20);
        return true;
    }
    case 78:
        SetAnimation(&ClipOf(HumanClip::kCollapseShort), false);
        return true;
    default:
        break;
    }
    struct Pose {
        uint8_t state;
        HumanClip clip;
        uint8_t zero; // 0 nothing, 1 vx, 2 velocity
        uint8_t taken;
    };
    // Only 52 sets controlTaken, which makes HandleScriptedEvent call SettleAfterControlTaken; the
    // other rows clear it. 53 keeps her whole speed, and 63 keeps the vertical part.
    static constexpr Pose kPoses[] = {
        {51, HumanClip::kPoseStand, 2, 0}, {52, HumanClip::kPose52, 2, 1},    {63, HumanClip::kPose52, 1, 0},
        {53, HumanClip::kPose53, 0, 0},    {54, HumanClip::kPose54, 2, 0},    {55, HumanClip::kPose55, 2, 0},
        {56, HumanClip::kPose56, 2, 0},    {57, HumanClip::kPoseDizzy, 2, 0}, {58, HumanClip::kPose58, 2, 0},
        {59, HumanClip::kPose59, 2, 0},    {70, HumanClip::kBlinkHold, 2, 0}, {71, HumanClip::kBlink, 2, 0},
        {74, HumanClip::kPose74, 2, 0},    {75, HumanClip::kPose75, 2, 0},    {76, HumanClip::kPose76, 2, 0},
    };
    for (const Pose& p : kPoses) {
        if (p.state != state) continue;
        controlTaken = p.taken;
        if (p.zero == 1) velocity.x = 0;
        if (p.zero == 2) velocity = FixedVec2{};
        if (state == 58) PlayerEntryCode = 64;
        SetAnimation(&ClipOf(p.clip), false);
        return true;
    }
    return false;
}

bool PlayerHumanForm::RunScriptedState() {
    const uint32_t frame = framesInState;
    auto collideAndStand = [&] {
        CollideWithTiles();
        // Overwritten after the collision, last frame's solid contacts included, so that the pose
        // counts as standing whatever the tiles gave. Done before it, the collision could replace
        // them.
        solidContacts = solidContactsPrevious = kContact_Bottom;
        tileContacts = kContact_Bottom;
    };
    switch (state) {
    case 39:
    case 40:
    case 41:
    case 43:
    case 78:
        acceleration = velocity = FixedVec2{};
        return true;
    case 44:
        if (frame == 35) Host().PlayEffectSound(kSoundTeleport);
        CollideWithTiles();
        acceleration = FixedVec2{};
        velocity = frame <= 30 ? FixedVec2{} : FixedVec2{0, kTeleportSink};
        if (tileContacts & kContact_Bottom) Go(2);
        return true;
    case 45:
    case 68:
    case 46:
        if (frame < kDoorStepFrames && frame % kDoorStepSpacing == 0) Host().PlayEffectSound(kSoundDoorStep);
        CollideWithTiles();
        if (state == 46) {
            if (Ended()) {
                depthBias = kDepthBiasFront;
                Go(2);
            }
            return true;
        }
        velocity.y = 0;
        // Frame 76. The -1 test comes first so that UseDoor is not called without a door, and the
        // Magic button is not looked at on this frame.
        if (frame == kDoorFrame) {
            // The environment switches rooms while she stays in the state; a door it does not know sends
            // her back out.
            if (doorIndex == -1 || !Host().UseDoor(doorIndex)) Go(46);
        } else if (Pressed(kButton_Magic) && Host().MagicDrain() != 0) {
            StopSpells();
        }
        return true;
    case 47:
        CollideWithTiles();
        if (Ended())
            Go(48);
        else if (Pressed(kButton_Magic) && Host().MagicDrain() != 0)
            StopSpells();
        return true;
    case 48:
    case 50:
    case 61:
        CollideWithTiles();
        if (Ended()) Go(2);
        return true;
    case 49:
    case 60: {
        const bool back = state == 49;
        // The back jump takes off at frame 18 and asks for the other playfield at 22; the forward
        // one does so at 14 and 18.
        const uint32_t jumpAt = (back ? 9 : 7) * kDepthStep, changeAt = (back ? 11 : 9) * kDepthStep;
        if (frame < jumpAt) {
            velocity = FixedVec2{};
        } else if (frame == jumpAt) {
            Host().PlayEffectSound(kSoundDepthJump);
            velocity.y = back ? kDepthJumpBack : kDepthJumpForward;
        } else if (frame >= 31) {
            // Collision is left out through frame 30, so the floor she jumps from cannot count as
            // a landing. From 31 a tile or a solid below ends the jump.
            CollideWithTiles();
            if (tileContacts & kContact_Bottom || solidContacts & kContact_Bottom) Go(back ? 50 : 61);
        }
        if (frame == changeAt) Host().RequestPlayfieldChange(back);
        return true;
    }
    case 51:
        acceleration = velocity = FixedVec2{};
        Go(2);
        return true;
    case 52:
    case 63:
        collideAndStand();
        acceleration = velocity = FixedVec2{};
        return true;
    case 53:
    case 54:
        collideAndStand();
        if (state == 53) {
            Go(54);
        } else {
            acceleration = velocity = FixedVec2{};
            if (Ended()) Go(2);
        }
        return true;
    case 58:
    case 64:
        CollideWithTiles();
        if (frame > 60) Go(2);
        return true;
    case 55:
    case 56:
    case 57:
    case 59:
    case 70:
    case 71:
    case 74:
    case 75:
    case 76:
        // Run from here, these poses give way to 2 on their first frame. RunScriptedPose is where
        // they last, some until the clip ends, others with no such limit.
        acceleration = velocity = FixedVec2{};
        Go(2);
        return true;
    default:
        // The collision has already run when false comes back, so the caller finds this frame's
        // contacts in place.
        CollideWithTiles();
        return false;
    }
}

// The pose advances before the mailbox is read, so a state set by a message replaces whatever the
// pose chose this frame. At most one entry is taken per call.
void PlayerHumanForm::HandleScriptedEvent() {
    CollideWithTiles();
    if (controlTaken)
        SettleAfterControlTaken();
    else
        RunScriptedPose();
    RoomFlagTable* table = environment ? environment->GetRoomFlagTable() : nullptr;
    RoomFlag* entry = ScriptEvent::TakeFrom(table, scriptObjectId, scriptEventSweep);
    if (!entry) return;
    const ScriptEvent event = ScriptEvent::From(*entry);
    const uint64_t wordA = entry->GeneralWord(0), wordB = entry->GeneralWord(1);
    switch (event.type) {
    case kScriptEvent_MoveTo: {
        // With a speed of 4096 she has arrived within 2 px sideways and at most 4 px below the
        // point. Arrival is tested only when a MoveTo is taken, and the reply, with both general
        // words unchanged, is posted only on arrival or at speed 0; otherwise she is steered
        // afresh.
        const Fixed s = event.speed;
        controlTaken = 0;
        state = event.state;
        if (s == 0) {
            SetFlipX(event.facing != 0);
            table->Post(ScriptEvent::kReplyBank, scriptObjectId, wordA, wordB);
            position = event.point;
            velocity = FixedVec2{};
        } else if (std::abs(int64_t(position.x) - event.point.x) <= 2 * int64_t(s) &&
                   int64_t(position.y) - event.point.y <= 4 * int64_t(s)) {
            // Only below the point does the height count: from above she arrives at once.
            table->Post(ScriptEvent::kReplyBank, scriptObjectId, wordA, wordB);
            position = event.point;
            acceleration = velocity = FixedVec2{};
        } else {
            FixedVec2 direction;
            NormalizeFixed(FixedVec2{event.point.x - position.x, event.point.y - position.y}, direction);
            ScaleFixed(direction, s, velocity);
            // Here facing is relative to her course: 0 looks the way she goes, anything else has
            // her move backwards. With no sideways speed she is treated as going left.
            SetFlipX(velocity.x > 0 ? event.facing != 0 : event.facing == 0);
        }
        break;
    }
    case kScriptEvent_SetState:
        state = event.state;
        controlTaken = 0;
        // A forced entry still pending is dropped. A facing of 2 or more leaves her turned as she
        // is.
        forceEnter = 0;
        if (event.facing < 2) SetFlipX(event.facing != 0);
        break;
    case kScriptEvent_Show:
        if (event.show)
            flags &= ~kFlag_Hidden;
        else
            flags |= kFlag_Hidden;
        break;
    default:
        qzPrintf("\n====Entity TAVINKA Message Not Handled  SOID:%d, Scripted Event Type:%d====\n\n",
                 scriptObjectId, event.type);
        break;
    }
}

// Brings an ordinary move to its end without reading a button. A jump passes from 5 to 6 and, on
// the ground, to 25; a state not listed waits for its clip and goes to 2.
void PlayerHumanForm::SettleAfterControlTaken() {
    const bool grounded = ((tileContacts | solidContacts) & kContact_Bottom) != 0;
    switch (state) {
    case 3:
        Go(20);
        break;
    case 4:
        Go(21);
        break;
    case 5: {
        const AnimSequenceDesc* peak = &ClipOf(HumanClip::kJumpPeak);
        // Reached again on later frames; passing false lets a peak clip already playing carry on,
        // so that it can end.
        if (velocity.y >= kJumpCut) SetAnimation(peak, false);
        if ((Sequence() == peak && Ended()) || velocity.y >= 0) Go(6);
        break;
    }
    case 6:
        if (grounded) Go(25);
        break;
    case 38:
        Go(2);
        break;
    default:
        if (Ended()) Go(2);
        break;
    }
}

void PlayerHumanForm::RunScriptedPose() {
    auto still = [&] { acceleration = velocity = FixedVec2{}; };
    switch (state) {
    case 39:
        still();
        if (Ended()) Go(40);
        break;
    case 40:
        still();
        if (Pressed(kButton_Interact) && Host().TestList3Bit(3)) Host().SetConfirmByte(scriptObjectId);
        break;
    case 41:
    case 43:
        // Frame 0 is left out so that the first pace gets its full 15 frames. From the 5 set on
        // entering 41, steps last 4 at frame 15, 3 at 30, 2 at 45 and 1 from 60.
        if (framesInState != 0 && framesInState % 15 == 0) {
            // The spin speeds up: every step one frame shorter, down to one.
            int16_t d = PlayerHumanClips::Get(HumanClip::kSpin, costume).steps[0].code;
            if (d > 1) --d;
            SetAllSpinDurations(d);
        }
        if (Ended()) SetAnimation(&ClipOf(HumanClip::kSpinLoop), false);
        break;
    case 44:
        if (framesInState == 5) Host().PlayEffectSound(kSoundTeleport);
        CollideWithTiles();
        acceleration = FixedVec2{};
        velocity = framesInState <= 30 ? FixedVec2{} : FixedVec2{0, kTeleportSink};
        if (tileContacts & kContact_Bottom) Go(2);
        break;
    case 51:
    case 57:
    case 76:
        still();
        break;
    case 52:
    case 63:
    case 80:
        CollideWithTiles();
        break;
    case 54:
        if (Ended()) Go(2);
        break;
    case 55:
    case 59:
        still();
        if (Ended()) Go(57);
        break;
    case 56:
    case 75:
        still();
        if (Ended()) Go(2);
        break;
    case 64: {
        restFlag = ShownFrame() < kRestShownFrameLimit ? 1 : 0;
        // The timer counts only frames on which the clip stands ended. With a limit of 30 the clip
        // starts over on the 31st of them, and a new limit is drawn.
        if (!Ended()) {
            scriptTimer = 0;
            break;
        }
        if (++scriptTimer > scriptTimerLimit) {
            SetAnimation(&ClipOf(HumanClip::kPoseRest), true);
            scriptTimer = 0;
            scriptTimerLimit = uint16_t(30 + GameRand() % 50);
        }
        break;
    }
    case 70:
        still();
        if (Ended()) {
            // A hold of 0 frames would never end: it lasts one.
            PlayerHumanClips::SetBlinkHoldDuration(int16_t((GameRand() % 360 + 94) % 256));
            Go(71);
        }
        break;
    case 71:
        still();
        if (Ended()) Go(70);
        break;
    case 74:
        still();
        if (Ended()) Go(76);
        break;
    default:
        break;
    }
}

bool PlayerHumanForm::CanWear(uint8_t costume) {
    CostumeLook look;
    return LoadCostumeLook(costume, look);
}

bool PlayerHumanForm::SetCostumePalette(uint8_t wear) {
    CostumeLook look;
    if (!LoadCostumeLook(wear, look)) return false;
    paletteNode = look.palette;
    // Read before the move below empties look.sprite. Without a sheet, possible when there is no
    // resource manager, no frame is set.
    const bool shown = look.sprite->sheet != nullptr;
    sprite = std::move(look.sprite);
    if (shown) SetFrame(0);
    return true;
}

bool PlayerHumanForm::SetCostume(uint8_t newCostume) {
    if (newCostume == costume) return true;
    // A costume whose files cannot be worn is not put on: she, her slot and her clip stay as they are.
    if (!SetCostumePalette(newCostume)) return false;
    // Stored before EnterState because clips are looked up by costume. Running the current state's
    // entry again brings in the new clip, but also repeats that entry's other effects, such as its
    // sounds.
    costume = newCostume;
    Host().SetSlotCostume(costume);
    Host().SendAnalytics("Player", "CostumeSwap", costume == SlotBits::kCostumeSummer ? "Summer" : "Normal");
    EnterState();
    return true;
}
