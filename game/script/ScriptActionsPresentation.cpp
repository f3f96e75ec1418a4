/*
 * Carries out the script steps that change what the player sees and hears: camera, overlay fade,
 * music, sounds and water. Constructors decode the record and look up rects, logging an index that
 * is refused; Update then applies the effect through env or the sound player. The camera pan and
 * the fade last over several Updates, so their Start prepares the target or the step size, while
 * the other actions act once and mark themselves done.
 */
#include "game/script/ScriptActionsPresentation.h"

#include <algorithm>

#include "engine/core/qzLog.h"
#include "game/core/GameSoundPlayer.h"
#include "game/script/ScriptActionGroups.h"
#include "game/script/ScriptColourTable.h"
#include "game/world/EnvBase.h"
#include "game/world/LevelObjectSpawn.h"

namespace {

// Joins two bytes, low byte first: 44 and 1 give 44 + 256 = 300.
uint16_t P4(const LevelObjectRecord& record) {
    return uint16_t(record.params[4] | record.params[5] << 8);
}

} // namespace

// The slot in the table comes from the class's kType, so the order of these calls has no effect as
// long as the types differ.
void AddPresentationActions(ScriptActionTable& table) {
    AddScriptAction<ScriptActionCameraToActor>(table);
    AddScriptAction<ScriptActionFade>(table);
    AddScriptAction<ScriptActionMusic>(table);
    AddScriptAction<ScriptActionSound>(table);
    AddScriptAction<ScriptActionWater>(table);
    AddScriptAction<ScriptActionWaterLine>(table);
}

// Scales 0-255 to 0-1 px in 20.12 units; adding 127, half the divisor, rounds to the nearest unit.
// 255 gives 4096, which is 1 px, and 128 gives 2056.
ScriptActionCameraToActor::ScriptActionCameraToActor(EnvBase* env, LevelScript* script,
                                                     const LevelObjectRecord& record)
    : ScriptAction(env, script), actorId(record.params[1]),
      acceleration((record.params[2] * kFixedOne + 127) / 255), startSpeed(P4(record)) {
    if (record.params[3]) acceleration = -acceleration;
}

// The actor is looked up when the key frame starts, not when the script is built, so it need not
// exist before then. The heroine gets no target because Update follows her by another call.
uint16_t ScriptActionCameraToActor::Start() {
    target.Set(actorId == kPlayerId ? nullptr : FindActor(actorId));
    return ScriptAction::Start();
}

uint16_t ScriptActionCameraToActor::Update() {
    if (state == kState_Done) return kStatus_Done;
    LevelCamera* camera = env ? env->camera.get() : nullptr;
    if (!camera) {
        state = kState_Done;
        return kStatus_Done;
    }
    if (state == kState_Started) {
        // The heroine is followed through the level's position of her current form, so the camera stays
        // on her across form changes.
        const bool heroine = actorId == kPlayerId;
        if (heroine)
            camera->FollowHeroine();
        else
            camera->Follow(target.Get());
        // A missing actor leaves the camera following nothing: no arrival will ever come.
        if (startSpeed == 0 || (!heroine && !target.Get())) {
            state = kState_Done;
            return kStatus_Done;
        }
        camera->speedIncrement = acceleration;
        // An arrival left from an earlier move has to be cleared before the test at the end, or
        // the pan would count as finished in this same Update.
        camera->arrived = 0;
        camera->xClamped = camera->yClamped = 0;
        camera->speed = startSpeed;
        camera->stepVector = FixedVec2{};
        state = kState_Second;
    }
    if (!camera->arrived) return kStatus_Running;
    state = kState_Done;
    return kStatus_Done;
}

ScriptActionFade::ScriptActionFade(EnvBase* env, LevelScript* script, const LevelObjectRecord& record)
    : ScriptAction(env, script), colour(ScriptColourTable::Colour(record.params[1])),
      targetLevel(record.params[2]), frames(P4(record)) {}

// Starts from the overlay's present level, so the fade continues from whatever is on screen. The
// arithmetic is in fixed point to keep fractions of a level: from 0 to 16 over 8 frames the step
// is 65536 / 8 = 8192, which shows levels 2, 4, 6 and so on up to 16.
uint16_t ScriptActionFade::Start() {
    current = (env ? env->screenEffects.alpha : 0) * kFixedOne;
    // No frames would divide by zero: the level is then applied in one step.
    step = frames ? (targetLevel * kFixedOne - current) / frames : 0;
    counter = 0;
    return ScriptAction::Start();
}

uint16_t ScriptActionFade::Update() {
    if (state == kState_Done) return kStatus_Done;
    // A fade of 8 frames returns running eight times and done on the ninth Update.
    if (counter >= frames) {
        if (frames == 0) Apply(targetLevel);
        state = kState_Done;
        return kStatus_Done;
    }
    ++counter;
    current += step;
    Apply(current / kFixedOne);
    return kStatus_Running;
}

// The colour is written along with the level on each step, so the overlay keeps this fade's colour
// while it runs. Clamping to 0-31 comes before the cast, which would otherwise wrap a negative
// level.
void ScriptActionFade::Apply(int32_t level) {
    if (!env) return;
    env->screenEffects.drawnColour = colour;
    env->screenEffects.alpha = uint8_t(std::clamp<int32_t>(level, 0, kMaxLevel));
}

ScriptActionMusic::ScriptActionMusic(EnvBase* env, LevelScript* script, const LevelObjectRecord& record)
    : ScriptAction(env, script), track(record.params[1]), jingle(record.params[2] ? 1 : 0),
      anywhere(record.params[3] ? 0 : 1), endScript(P4(record) ? 1 : 0),
      firstFrameDelay(record.params[0] == 0 ? 1 : 0) {
    // With anywhere set, the lookup is skipped and rect stays unread, which is why Update tests
    // anywhere before it uses rect.
    rectValid = anywhere || ReadRect(record.params[3], &rect) ? 1 : 0;
    if (!rectValid)
        qzPrintf("ScriptActionMusic(ERROR) : rect %u is not in the layer's table\n", record.params[3]);
}

uint16_t ScriptActionMusic::Update() {
    if (state == kState_Done) return kStatus_Done;
    if (firstFrameDelay) {
        firstFrameDelay = 0;
        return kStatus_Running;
    }
    // Set before the tests below, so a player outside the rect now does not get the music by
    // walking in later.
    state = kState_Done;
    if (!rectValid || !env) return kStatus_Done;
    int32_t x = 0, y = 0;
    if (!anywhere && (!PlayerPixelPosition(env, &x, &y) || !rect.Contains(x, y))) return kStatus_Done;
    if (jingle)
        env->PlayJingle(track);
    else
        env->SetAreaMusic(track);
    // The script is ended only when the music was really changed; outside the rect it carries on.
    return endScript ? kStatus_End : kStatus_Done;
}

ScriptActionSound::ScriptActionSound(EnvBase* env, LevelScript* script, const LevelObjectRecord& record)
    : ScriptAction(env, script), code(record.params[1]) {}

int32_t ScriptActionSound::SoundFor(uint8_t code) {
    static constexpr uint8_t kFirstCode = 93;
    // "EFFECTS_BOSS_SEAL_USE", "EFFECTS_INTRO_SHIP_APPROACH", "EFFECTS_TAVINKA_TELEPORT_IN",
    // "EFFECTS_WARP_IN", "EFFECTS_PLAYER_USE_KEY", "EFFECTS_CHEST_APPEAR", "EFFECTS_BOSS_SHIP_ANCHOR",
    // "EFFECTS_BOSS_SHIP_ANCHOR_RETRACT"; anything else "EFFECTS_ACCESSGRANTED".
    static constexpr int32_t kSounds[] = {18, 122, 202, 218, 179, 33, 19, 21};
    // The table is indexed from code 93: code 96 gives index 3 and sound 218. A lower code wraps
    // to a huge unsigned number, and the test against kFirstCode turns it away as well.
    const uint32_t n = uint32_t(code) - kFirstCode;
    return code >= kFirstCode && n < std::size(kSounds) ? kSounds[n] : 0;
}

uint16_t ScriptActionSound::Update() {
    if (state == kState_Done) return kStatus_Done;
    PlaySoundEffect(SoundFor(code));
    state = kState_Done;
    return kStatus_Done;
}

ScriptActionWater::ScriptActionWater(EnvBase* env, LevelScript* script, const LevelObjectRecord& record)
    : ScriptAction(env, script), on(record.params[2] ? 1 : 0) {
    // Switching off needs no rect, so rectValid keeps its default of 1 and lets Update through
    // with top, height and mask at 0.
    if (!on) return;
    ScriptRect rect;
    rectValid = ReadRect(record.params[1], &rect) ? 1 : 0;
    if (!rectValid) {
        qzPrintf("ScriptActionWater(ERROR) : rect %u is not in the layer's table\n", record.params[1]);
        return;
    }
    top = rect.top;
    height = int32_t(rect.bottom) - int32_t(rect.top);
    mask = record.params[3];
}

// Done is stored before the effect is applied, so the running status returned at the end holds the
// key frame for one more Update and the effect is set once.
uint16_t ScriptActionWater::Update() {
    if (state == kState_Done) return kStatus_Done;
    state = kState_Done;
    if (!rectValid || !env) return kStatus_Done;
    // A mask of 0 in the record is passed on as 255, meaning all layer kinds.
    env->SetWaterEffect(on, FixedFromInt(top), FixedFromInt(height), mask ? mask : kAllKinds);
    return kStatus_Running;
}

ScriptActionWaterLine::ScriptActionWaterLine(EnvBase* env, LevelScript* script,
                                             const LevelObjectRecord& record)
    : ScriptAction(env, script) {
    ScriptRect rect;
    rectValid = ReadRect(record.params[1], &rect) ? 1 : 0;
    if (rectValid)
        top = rect.top;
    else
        qzPrintf("ScriptActionWaterLine(ERROR) : rect %u is not in the layer's table\n", record.params[1]);
}

// As with the water switch, the line is moved once and the next Update reports done.
uint16_t ScriptActionWaterLine::Update() {
    if (state == kState_Done) return kStatus_Done;
    state = kState_Done;
    if (!rectValid || !env) return kStatus_Done;
    env->SetLayerAlpha(FixedFromInt(top));
    return kStatus_Running;
}
