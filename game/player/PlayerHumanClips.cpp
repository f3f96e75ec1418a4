/*
 * Holds the human form's animation clips for both costumes and lets a few of their durations
 * change at run time. The source table describes each clip in short pieces; on first use the whole
 * table is expanded into step lists, and a descriptor is made for each list. Get hands out
 * references to those descriptors. The duration setters write into the same shared steps, so a
 * change reaches everyone who uses that clip until ResetRuntimeTables puts the standard values
 * back. The step lists must not grow or move once built, because the descriptors refer to their
 * storage.
 */
#include "game/player/PlayerHumanClips.h"

#include <algorithm>
#include <array>
#include <vector>

#include "game/core/AnimClipPieces.h"

namespace {

using namespace clip_pieces;

// One clip with its pieces for costume 0 (normal) and costume 1 (summer). The row names its own
// clip, so the table's order need not follow the enum.
struct HumanClipSource {
    HumanClip clip;
    AnimClipPieces normal;
    AnimClipPieces summer;
};

// The crouch rows are generated (FillAnimStepRunShort); every other row is written out here.
const HumanClipSource kHumanSources[] = {
    {HumanClip::kIdle, {R(469, 475, 6), kLoop}, {R(503, 516, 6), kLoop}},
    {HumanClip::kIdleFull, {R(84, 99, 4), kLoop}, {R(84, 99, 4), kLoop}},
    {HumanClip::kIdleWeak, {R(324, 332, 4), kLoop}, {R(355, 363, 4), kLoop}},
    {HumanClip::kIdleSpecial, {R(532, 544, 4), kEnd}, {R(571, 583, 4), kEnd}},
    {HumanClip::kWalk,
     {F(604, 3), M(227), R(605, 613, 3), M(227), R(614, 621, 3), kLoop},
     {F(649, 3), M(227), R(650, 658, 3), M(227), R(659, 665, 3), kLoop}},
    {HumanClip::kRun,
     {R(442, 443, 2), M(227), R(444, 451, 2), M(227), R(452, 457, 2), kLoop},
     {R(471, 472, 2), M(227), R(473, 480, 2), M(227), R(481, 486, 2), kLoop}},
    {HumanClip::kWalkStop, {R(622, 631, 4), kEnd}, {R(666, 675, 4), kEnd}},
    {HumanClip::kRunStop, {R(458, 469, 3), kEnd}, {R(487, 497, 3), kEnd}},
    {HumanClip::kCrouch, {}, {}},
    {HumanClip::kStandUp, {F(204, 2), F(203, 2), F(202, 2), kEnd}, {F(231, 2), F(230, 2), F(229, 2), kEnd}},
    {HumanClip::kCrouchHold, {R(209, 218, 4), kLoop}, {R(236, 245, 4), kLoop}},
    {HumanClip::kCrawl,
     {R(27, 30, 4), M(159), R(31, 35, 4), M(159), F(36, 4), kLoop},
     {R(27, 30, 4), M(159), R(31, 35, 4), M(159), F(36, 4), kLoop}},
    {HumanClip::kJump, {R(333, 336, 5), kLoop}, {R(364, 367, 5), kLoop}},
    {HumanClip::kJumpPeak, {R(358, 359, 4), kEnd}, {R(389, 390, 4), kEnd}},
    {HumanClip::kFall, {R(359, 361, 4), R(303, 304, 4), J(3)}, {R(390, 392, 4), R(334, 335, 4), J(3)}},
    {HumanClip::kLand, {R(387, 392, 3), kEnd}, {R(419, 424, 3), kEnd}},
    {HumanClip::kHang, {R(438, 441, 6), kLoop}, {R(455, 458, 6), kLoop}},
    {HumanClip::kClimbSlow,
     {F(422, 4), M(158), R(423, 428, 4), M(158), R(429, 433, 4), kLoop},
     {F(459, 4), M(158), R(460, 465, 4), M(158), R(466, 470, 4), kLoop}},
    {HumanClip::kClimbFast,
     {F(410, 4), M(158), R(411, 416, 4), M(158), R(417, 421, 4), kLoop},
     {F(443, 4), M(158), R(444, 449, 4), M(158), R(450, 454, 4), kLoop}},
    {HumanClip::kClimbDown,
     {R(434, 436, 2), M(162), F(437, 2), kLoop},
     {R(439, 441, 2), M(162), F(442, 2), kLoop}},
    {HumanClip::kDash, {R(8, 13, 3), kEnd}, {R(8, 13, 3), kEnd}},
    {HumanClip::kDashEnd, {R(14, 18, 3), kEnd}, {R(14, 18, 3), kEnd}},
    {HumanClip::kWhipAir,
     {R(337, 340, 3), F(341, 4), M(1), F(346, 4), F(347, 3), M(2), F(348, 4), kEnd},
     {R(368, 371, 3), F(372, 4), M(1), F(377, 4), F(378, 3), M(2), F(379, 4), kEnd}},
    {HumanClip::kWhipAirFast,
     {R(337, 340, 2), F(341, 3), M(1), R(346, 347, 3), M(2), F(348, 3), kEnd},
     {R(368, 371, 2), F(372, 3), M(1), R(377, 378, 3), M(2), F(379, 3), kEnd}},
    {HumanClip::kWhipStand,
     {R(485, 488, 3), F(489, 4), M(1), F(490, 4), F(491, 3), M(2), F(492, 4), kEnd},
     {R(517, 521, 3), M(1), F(526, 3), M(2), F(528, 4), kEnd}},
    {HumanClip::kWhipStandFast,
     {R(485, 488, 2), F(489, 3), M(1), R(490, 491, 3), M(2), F(492, 3), kEnd},
     {R(517, 520, 2), F(521, 3), M(1), F(526, 3), M(2), F(528, 3), kEnd}},
    {HumanClip::kWhipCrouch,
     {R(219, 222, 3), F(223, 4), M(1), F(228, 4), F(229, 3), M(2), F(230, 4), kEnd},
     {R(246, 249, 3), F(250, 4), M(1), F(255, 4), F(256, 3), M(2), F(257, 4), kEnd}},
    {HumanClip::kWhipCrouchFast,
     {R(219, 222, 2), F(223, 3), M(1), R(228, 229, 3), M(2), F(230, 3), kEnd},
     {R(246, 249, 2), F(250, 3), M(1), R(255, 256, 3), M(2), F(257, 3), kEnd}},
    {HumanClip::kCastStand, {R(476, 484, 4), kEnd}, {R(529, 537, 4), kEnd}},
    {HumanClip::kCastAir, {R(349, 357, 4), kEnd}, {R(380, 388, 4), kEnd}},
    {HumanClip::kHurtAir, {M(229), R(493, 499, 3), kEnd}, {M(229), R(538, 544, 3), kEnd}},
    {HumanClip::kHurtGround,
     {M(229), R(493, 498, 3), R(502, 504, 3), kEnd},
     {M(229), R(538, 543, 3), R(547, 549, 3), kEnd}},
    {HumanClip::kCrouchHurt, {R(231, 237, 4), kEnd}, {R(258, 270, 4), kEnd}},
    {HumanClip::kKnockBack, {R(362, 366, 4), J(2)}, {R(393, 397, 4), J(2)}},
    {HumanClip::kKnockBackLand,
     {M(229), R(367, 369, 4), F(369, 4), F(369, 4), F(369, 4), R(369, 386, 4), kEnd},
     {M(229), R(398, 400, 4), F(400, 4), F(400, 4), F(400, 4), R(400, 417, 4), kEnd}},
    {HumanClip::kCollapse, {R(140, 159, 6), kEnd}, {R(188, 207, 6), kEnd}},
    {HumanClip::kCollapseShort,
     {R(140, 143, 4), R(152, 159, 4), kEnd},
     {R(188, 191, 4), R(200, 207, 4), kEnd}},
    {HumanClip::kFloat, {R(526, 531, 8), kLoop}, {R(585, 590, 8), kLoop}},
    {HumanClip::kSwim,
     {F(516, 6), M(176), R(517, 518, 6), R(520, 525, 6), kLoop},
     {F(561, 6), M(176), R(562, 563, 6), R(565, 570, 6), kLoop}},
    {HumanClip::kDive,
     {F(506, 6), M(177), R(507, 508, 6), R(510, 515, 6), kLoop},
     {F(551, 6), M(177), R(552, 553, 6), R(555, 560, 6), kLoop}},
    {HumanClip::kDance,
     {R(100, 115, 4), R(124, 139, 4), R(116, 123, 4), R(116, 123, 4), kLoop},
     {R(100, 115, 4), R(156, 171, 4), R(116, 123, 4), R(116, 123, 4), kLoop}},
    {HumanClip::kTransform, {F(545, 6), kEnd}, {F(584, 6), kEnd}},
    {HumanClip::kDrink, {R(160, 180, 4), kEnd}, {R(208, 228, 4), kEnd}},
    {HumanClip::kSpin, {R(546, 577, 4), kEnd}, {R(591, 622, 4), kEnd}},
    {HumanClip::kSpinLoop, {R(578, 593, 4), kLoop}, {R(623, 638, 4), kLoop}},
    {HumanClip::kDoorIn, {R(238, 276, 2), kEnd}, {R(271, 309, 2), kEnd}},
    {HumanClip::kDoorOut, {R(277, 300, 2), kEnd}, {R(310, 333, 2), kEnd}},
    {HumanClip::kDoor2In, {R(37, 68, 3), kEnd}, {R(37, 68, 3), kEnd}},
    {HumanClip::kDoor2Out, {R(69, 83, 3), kEnd}, {R(69, 83, 3), kEnd}},
    {HumanClip::kDepthJumpBack, {R(672, 700, 2), kEnd}, {R(716, 744, 2), kEnd}},
    {HumanClip::kDepthLandBack, {R(701, 708, 2), kEnd}, {R(745, 752, 2), kEnd}},
    {HumanClip::kDepthJumpForward, {R(638, 663, 2), kEnd}, {R(682, 707, 2), kEnd}},
    {HumanClip::kDepthLandForward, {R(664, 670, 2), kEnd}, {R(708, 714, 2), kEnd}},
    {HumanClip::kPoseStand, {R(0, 7, 4), kLoop}, {R(0, 7, 4), kLoop}},
    {HumanClip::kPose52, {R(19, 26, 4), kEnd}, {R(19, 26, 4), kEnd}},
    {HumanClip::kPose53, {R(315, 323, 4), kEnd}, {R(346, 354, 4), kEnd}},
    {HumanClip::kPose54, {R(323, 315, 4), kEnd}, {R(354, 346, 4), kEnd}},
    {HumanClip::kPose55, {R(314, 307, 4), kEnd}, {R(345, 338, 4), kEnd}},
    {HumanClip::kPose56, {R(307, 314, 4), kEnd}, {R(338, 345, 4), kEnd}},
    {HumanClip::kPoseDizzy, {R(632, 636, 10), kLoop}, {R(676, 680, 10), kLoop}},
    {HumanClip::kPose58, {R(393, 403, 4), kEnd}, {R(425, 435, 4), kEnd}},
    {HumanClip::kPose59, {R(594, 603, 4), kEnd}, {R(639, 648, 4), kEnd}},
    {HumanClip::kPoseRest, {R(404, 406, 16), kEnd}, {R(500, 502, 16), kEnd}},
    {HumanClip::kBlinkHold, {F(301, 60), kEnd}, {F(498, 60), kEnd}},
    {HumanClip::kBlink, {F(302, 6), kEnd}, {F(499, 6), kEnd}},
    {HumanClip::kPose74, {R(672, 675, 6), kEnd}, {R(716, 719, 6), kEnd}},
    {HumanClip::kPose75, {R(675, 672, 6), kEnd}, {R(719, 716, 6), kEnd}},
    {HumanClip::kPose76, {R(407, 408, 6), kLoop}, {R(436, 437, 6), kLoop}},
};
// This checks the number of rows, not that each clip appears once. A clip listed twice would get
// both rows' steps appended to one list, and another clip would be left with none.
static_assert(std::size(kHumanSources) == kHumanClipCount, "one row per clip");

// First crouch frame of each costume, indexed by costume. The run covers 203 to 208 or 230 to 235,
// ending just before the 209 and 236 that open the kCrouchHold row.
constexpr int16_t kCrouchStart[kHumanCostumeCount] = {203, 230};
// Counts the marker as well: seven steps are six frames and one marker, with the end step coming
// on top.
constexpr int16_t kCrouchFrames = 7;
constexpr int16_t kCrouchDuration = 2;

// The vectors own the steps and the descriptors point into them, both indexed by costume and then
// clip. A copy of the set would have descriptors that still point at the original's steps, so the
// one instance is passed by reference.
struct HumanClipSet {
    std::vector<AnimFrameStep> steps[kHumanCostumeCount][kHumanClipCount];
    AnimSequenceDesc clips[kHumanCostumeCount][kHumanClipCount];
    std::vector<AnimFrameStep> drinkCopySteps;
    AnimSequenceDesc drinkCopy;

    HumanClipSet() {
        // Static storage keeps the sheet names alive after the constructor returns, for
        // descriptors that hold on to them.
        static constexpr char kNormal[] = "tavinka.anm";
        static constexpr char kSummer[] = "summer_tavinka.anm";
        for (uint32_t i = 0; i < kHumanClipCount; ++i) {
            const HumanClipSource& source = kHumanSources[i];
            // The row's own clip id picks the place to store it; i is only the position in the
            // table.
            const uint32_t clip = static_cast<uint32_t>(source.clip);
            for (uint8_t costume = 0; costume < kHumanCostumeCount; ++costume) {
                std::vector<AnimFrameStep>& out = steps[costume][clip];
                if (source.clip == HumanClip::kCrouch) {
                    // One more than the run's count, because FillAnimStepRunShort writes its end
                    // step at index 7.
                    out.resize(kCrouchFrames + 1);
                    FillAnimStepRunShort(out.data(), kCrouchFrames, kCrouchStart[costume], kCrouchDuration,
                                         kMarker_CrouchStep);
                } else {
                    AppendAnimClipPieces(out, costume == 0 ? source.normal : source.summer);
                }
                // Made only after the list is complete: adding steps can reallocate the vector,
                // and a pointer taken earlier would then dangle.
                clips[costume][clip] = costume == 0 ? MakeAnimSequence(kNormal, 0, out.data(), out.size())
                                                    : MakeAnimSequence(kSummer, 0, out.data(), out.size());
            }
        }
        // A separate drinking clip outside the clip table, made from the normal sheet only, so it
        // has no summer variant and none of the duration setters touch it.
        AppendAnimClipPieces(drinkCopySteps, {R(181, 201, 4), kEnd});
        drinkCopy = MakeAnimSequence(kNormal, 8, drinkCopySteps.data(), drinkCopySteps.size());
    }

    std::vector<AnimFrameStep>& Steps(uint8_t costume, HumanClip clip) {
        return steps[costume][static_cast<uint32_t>(clip)];
    }
};

// Built on the first call and kept until the program ends, so references and step pointers taken
// from it stay valid. Duration changes last just as long unless they are reset.
HumanClipSet& TheHumanClips() {
    static HumanClipSet set;
    return set;
}

// Sets the duration of the frames among the first count steps. A step with a negative code is a
// marker or another control step and is left alone. The duration is raised to at least 1, since a
// negative one would itself turn a frame into a control step and later calls would skip it. The
// list must hold at least count steps.
void SetFrameDurations(AnimFrameStep* steps, uint32_t count, int16_t duration) {
    if (duration < 1) duration = 1;
    for (uint32_t i = 0; i < count; ++i)
        if (steps[i].code >= 0) steps[i].code = duration;
}

} // namespace

// Writes a frame run with a marker after its first frame. With count 7, start 203 and duration 2
// it gives frame 203, the marker, frames 204 to 208, then the end step at index 7. The buffer
// therefore needs count + 1 entries, and only count - 1 frames are shown. A count below 2 writes
// nothing at all, not even the end step.
void FillAnimStepRunShort(AnimFrameStep* steps, int16_t count, int16_t startFrame, int16_t duration,
                          int16_t markerValue) {
    if (count < 2) return;
    int16_t frame = startFrame;
    steps[0] = {duration, frame++};
    steps[1] = {kAnimStep_Marker, markerValue};
    for (int16_t i = 2; i < count; ++i) steps[i] = {duration, frame++};
    steps[count] = {kAnimStep_End, 0};
}

// The fixed 32 matches the spin clip, whose rows span 546 to 577 and 591 to 622. A shorter list
// would be written past its end, so check this count when changing those rows.
void SetStepDurations32(AnimFrameStep* steps, int16_t duration) {
    SetFrameDurations(steps, 32, duration);
}

// The same for the spin loop, whose rows span 16 numbers each: 578 to 593 and 623 to 638.
void SetStepDurations16(AnimFrameStep* steps, int16_t duration) {
    SetFrameDurations(steps, 16, duration);
}

// A clip id outside the table falls back to index 0, and any costume other than 0 gets the summer
// set, so neither argument can index out of bounds.
const AnimSequenceDesc& PlayerHumanClips::Get(HumanClip clip, uint8_t costume) {
    const uint32_t index = static_cast<uint32_t>(clip) < kHumanClipCount ? static_cast<uint32_t>(clip) : 0;
    return TheHumanClips().clips[costume == 0 ? 0 : 1][index];
}

const AnimSequenceDesc& PlayerHumanClips::DrinkCopy() {
    return TheHumanClips().drinkCopy;
}

// Finds how many frame sets a sheet must have for this costume's clips: the highest frame used
// plus one, not the number of different frames. If the highest is 708 the result is 709. Steps
// with a negative code are skipped because their value is not a frame number.
uint32_t PlayerHumanClips::FrameSetsShown(uint8_t costume) {
    uint32_t shown = 0;
    for (uint32_t i = 0; i < kHumanClipCount; ++i) {
        const AnimSequenceDesc& clip = Get(HumanClip(i), costume);
        for (uint32_t s = 0; s < clip.stepCount; ++s)
            if (clip.steps[s].code >= 0) shown = std::max(shown, uint32_t(clip.steps[s].value) + 1);
    }
    return shown;
}

// Both costumes are changed together, so the spin keeps one speed whatever she wears.
void PlayerHumanClips::SetSpinDurations(int16_t duration) {
    for (uint8_t costume = 0; costume < kHumanCostumeCount; ++costume)
        SetStepDurations32(TheHumanClips().Steps(costume, HumanClip::kSpin).data(), duration);
}

void PlayerHumanClips::SetSpinLoopDurations(int16_t duration) {
    for (uint8_t costume = 0; costume < kHumanCostumeCount; ++costume)
        SetStepDurations16(TheHumanClips().Steps(costume, HumanClip::kSpinLoop).data(), duration);
}

// A count of 1 reaches just the first step, which is the clip's single frame; the end step behind
// it stays as it is.
void PlayerHumanClips::SetBlinkHoldDuration(int16_t duration) {
    for (uint8_t costume = 0; costume < kHumanCostumeCount; ++costume)
        SetFrameDurations(TheHumanClips().Steps(costume, HumanClip::kBlinkHold).data(), 1, duration);
}

// Undoes the three setters above. The clips outlive any single form, so without this call a
// changed duration would carry over to the next one that plays them. The spin and its loop share
// one standard duration.
void PlayerHumanClips::ResetRuntimeTables() {
    SetSpinDurations(kSpinDuration);
    SetSpinLoopDurations(kSpinDuration);
    SetBlinkHoldDuration(kBlinkHoldDuration);
}
