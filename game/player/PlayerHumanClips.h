// The human form's animation clips in both costumes, and the step tables that states rewrite while
// they run: the spin durations of the teleport states and the random hold of the blink.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"

enum class HumanClip : uint8_t {
    kIdle,
    kIdleFull,
    kIdleWeak,
    kIdleSpecial,
    kWalk,
    kRun,
    kWalkStop,
    kRunStop,
    kCrouch,
    kStandUp,
    kCrouchHold,
    kCrawl,
    kJump,
    kJumpPeak,
    kFall,
    kLand,
    kHang,
    kClimbSlow,
    kClimbFast,
    kClimbDown,
    kDash,
    kDashEnd,
    kWhipAir,
    kWhipAirFast,
    kWhipStand,
    kWhipStandFast,
    kWhipCrouch,
    kWhipCrouchFast,
    kCastStand,
    kCastAir,
    kHurtAir,
    kHurtGround,
    kCrouchHurt,
    kKnockBack,
    kKnockBackLand,
    kCollapse,
    kCollapseShort,
    kFloat,
    kSwim,
    kDive,
    kDance,
    kTransform,
    kDrink,
    kSpin,
    kSpinLoop,
    kDoorIn,
    kDoorOut,
    kDoor2In,
    kDoor2Out,
    kDepthJumpBack,
    kDepthLandBack,
    kDepthJumpForward,
    kDepthLandForward,
    kPoseStand,
    kPose52,
    kPose53,
    kPose54,
    kPose55,
    kPose56,
    kPoseDizzy,
    kPose58,
    kPose59,
    kPoseRest,
    kBlinkHold,
    kBlink,
    kPose74,
    kPose75,
    kPose76,
    kCount,
};

constexpr uint32_t kHumanClipCount = static_cast<uint32_t>(HumanClip::kCount);
constexpr uint8_t kHumanCostumeCount = 2;

// Marker values of her clips: 1 and 2 arm the whip chain; the rest are sounds.
enum HumanMarker : int16_t {
    kMarker_WhipChainOpen = 1,
    kMarker_WhipChainClose = 2,
    kMarker_Footstep = 227,
    kMarker_CrouchStep = 228,
    kMarker_PainGrunt = 229,
};

// Seven steps of `duration` from startFrame with a marker step of markerValue inserted second and the
// last step replaced by the end code: count + 1 entries are written (the crouch clips).
void FillAnimStepRunShort(AnimFrameStep* steps, int16_t count, int16_t startFrame, int16_t duration,
                          int16_t markerValue);
// Every frame step's duration (the spin tables: 32 and 16 frame steps).
void SetStepDurations32(AnimFrameStep* steps, int16_t duration);
void SetStepDurations16(AnimFrameStep* steps, int16_t duration);

class PlayerHumanClips {
public:
    static constexpr uint32_t kAnimAssetNormal = 384; // "tavinka.anm"
    static constexpr uint32_t kAnimAssetSummer = 385; // "summer_tavinka.anm"
    static constexpr uint32_t kPaletteAssetNormal = 336;
    static constexpr uint32_t kPaletteAssetSummer = 380;
    static constexpr int16_t kSpinDuration = 4;
    static constexpr int16_t kBlinkHoldDuration = 60;

    // The clip of a costume (0 normal, 1 summer; other values read as summer). An unknown clip gives
    // the idle clip.
    static const AnimSequenceDesc& Get(HumanClip clip, uint8_t costume);
    // The drink copy's clip, the same in both costumes (palette row 8).
    static const AnimSequenceDesc& DrinkCopy();
    // One past the highest frame set any clip of a costume shows: a sheet with fewer cannot be worn.
    static uint32_t FrameSetsShown(uint8_t costume);

    // The teleport and scripted spins: every step of both costumes' spin (32 steps) or spin loop (16
    // steps) tables takes duration (at least 1).
    static void SetSpinDurations(int16_t duration);
    static void SetSpinLoopDurations(int16_t duration);
    // The blink hold clip's single step in both costumes (at least 1).
    static void SetBlinkHoldDuration(int16_t duration);
    // The rewritten tables back to their start values (spins 4, blink hold 60).
    static void ResetRuntimeTables();
};
