/*
 * Builds the player's entity through an installed factory, runs it every frame and swaps it for
 * another form behind a white fade. Update follows the form's layer, acts on the current phase
 * (none, fade out, fade in, death) and ends in PostUpdate, which checks tile hazards, copies
 * position and health, runs magic and frees replaced forms. StartTransformation and StartDeath
 * just set up a phase; the later updates carry it through, timed by the step of the host's
 * overlay. Health, magic, keys and costume are read from the current save slot. The factory has to
 * be installed before a manager is constructed, as the constructor already builds a form.
 */
#include "game/world/PlayerFormManager.h"

#include <algorithm>

#include "engine/core/qzLog.h"
#include "game/core/AttackRecord.h"
#include "game/core/GameBits.h"
#include "game/core/GameSoundPlayer.h"
#include "game/core/PlayerGlobals.h"
#include "game/progress/GameData.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityLayer.h"
#include "game/world/GameEntity.h"
#include "game/world/GameStateStack.h"
#include "game/world/LevelOverlays.h"
#include "game/world/PlayerFormTables.h"
#include "game/world/ParticleEmitter.h"

// The target is the form asked for, the live form the one that stands. They differ while a
// transformation fades out; CreateForm makes them equal again, by moving live to target on success
// or target back to live when the old form has to stay.
uint8_t PlayerTargetForm = 0;
// The live form starts as the target form.
uint8_t PlayerLiveForm = PlayerTargetForm;
uint8_t PlayerControlByte = 1;

// Set at the end of the constructor, so code that runs while the first form is built does not find
// the new manager here yet.
PlayerFormManager* PlayerFormManager::s_live = nullptr;
PlayerFormFactory* PlayerFormManager::s_factory = nullptr;
FormManagerEffects PlayerFormManager::s_effects;

namespace {

constexpr Fixed kPx = kFixedOne;

// The current slot's fields the manager reads and writes.
uint8_t& SlotByte(size_t offset) {
    // One-byte fields lie side by side, one byte per slot, so the slot number is added to the
    // offset: slot 2 reads offset + 2. The result is a reference into the block, and assigning to
    // it changes the slot.
    GameData& data = GameData::Get();
    return data.Block()[offset + data.CurrentSlot()];
}
uint32_t SlotCostume() {
    const GameData& data = GameData::Get();
    // Costumes are 80 bytes apart from slot to slot, unlike the packed one-byte fields. The word
    // is put together byte by byte, lowest first, so neither alignment nor the machine's byte
    // order matters.
    const uint8_t* p = data.Block() + GameData::kCostumeOffset + 80 * data.CurrentSlot();
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint32_t SlotGemWord() {
    const GameData& data = GameData::Get();
    const uint8_t* p = data.Block() + GameData::kGemWordOffset + 2 * data.CurrentSlot();
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

bool OnGround(const GameEntity& e) {
    return ((e.tileContacts | e.solidContacts) & kContact_Bottom) != 0;
}

// The world knows no forms of its own: with no factory installed, a level has no heroine.
PlayerFormFactory g_noForms;
// Said once until a factory is installed again.
bool g_toldNoForms = false;

} // namespace

GameEntity* PlayerFormFactory::Create(PlayerFormManager& manager, uint8_t form) {
    (void)manager;
    // Create runs again at each attempt to change form, so the flag keeps the log to one line
    // until InstallFactory clears it.
    if (!g_toldNoForms) {
        g_toldNoForms = true;
        qzPrintf("PlayerFormManager(ERROR) : no form factory installed, form %u not built: no heroine\n",
                 form);
    }
    return nullptr;
}

void PlayerFormFactory::EnterStartState(PlayerFormManager& manager, GameEntity& form) {
    (void)manager, (void)form;
}

bool PlayerFormFactory::IsControlEnabled(const GameEntity& form) const {
    (void)form;
    return true;
}

void PlayerFormFactory::SetControlEnabled(GameEntity& form, bool enabled) {
    (void)form, (void)enabled;
}

uint8_t PlayerFormFactory::Costume(const GameEntity& form) const {
    (void)form;
    return 0;
}

bool PlayerFormFactory::SetCostume(GameEntity& form, uint8_t costume) {
    (void)form, (void)costume;
    // True means the costume was accepted; false would make the manager's SetCostume put the old
    // value back.
    return true;
}

bool PlayerFormFactory::CanWearCostume(uint8_t costume) const {
    (void)costume;
    return true;
}

void PlayerFormFactory::SetSelectedItem(GameEntity& form, uint8_t item) {
    (void)form, (void)item;
}

void PlayerFormFactory::StopSpells(GameEntity& form) {
    (void)form;
}

bool PlayerFormFactory::WalkIntoDoor(GameEntity& form, uint32_t door) {
    (void)form, (void)door;
    return false;
}

void PlayerFormFactory::OnLayerChanged(GameEntity& form, EntityLayer* from, EntityLayer* to) {
    (void)form, (void)from, (void)to;
}

void PlayerFormFactory::OnChargeBlocked(GameEntity& form) {
    (void)form;
}

void PlayerFormHost::RequestGameOver() {
    GameStateStack::Get().RequestWithArea(GameStateStack::kRequest_ReplaceTop, true,
                                          PlayerFormManager::kGameOverState, true, false);
}

void PlayerFormManager::InstallFactory(PlayerFormFactory* factory) {
    // The pointer is kept, not owned, and must outlive its use here. Null is allowed: Factory()
    // then answers with the one that builds nothing.
    s_factory = factory;
    g_toldNoForms = false;
}

PlayerFormFactory& PlayerFormManager::Factory() {
    return s_factory ? *s_factory : g_noForms;
}

PlayerFormManager::PlayerFormManager(PlayerFormHost* host, EntityLayer* layer, Fixed x, Fixed y)
    : host(host ? host : &m_bareHost) {
    const uint32_t gemWord = SlotGemWord();
    maxHealth = SlotBits::MaxHealthOf(gemWord);
    gems = SlotBits::GemCount(gemWord);
    // Zero stands for not loaded yet; a health already carried over is kept.
    if (PlayerSharedHealth == 0) PlayerSharedHealth = SlotByte(GameData::kHealthOffset);
    magic = magicAtStart = SlotByte(GameData::kMagicOffset);
    costume = SlotCostume() == SlotBits::kCostumeSummer ? 1 : 0;
    storedX = x, storedY = y;
    this->layer = layer;
    // With the target set to the live form, CreateForm(-1) rebuilds the form she last had.
    // Position, layer and costume are filled in before this, since the factory is handed this
    // manager and may read them.
    PlayerTargetForm = PlayerLiveForm;
    CreateForm(-1);
    s_live = this;
    const uint8_t pikeBall = SlotByte(GameData::kFormOffset) & SlotBits::kPikeBallLevelMask;
    if (pikeBall != 0) {
        // A masked value of 1 selects item 7, 2 selects item 8; 0 selects none and stops the
        // drain.
        selectedItem = uint8_t(pikeBall + 6);
    } else {
        selectedItem = 0;
        magicDrain = 0;
    }
    if (form && PlayerLiveForm == kForm_Human) Factory().SetSelectedItem(*form, selectedItem);
    hasKey = SlotByte(GameData::kKeysOffset) != 0;
}

PlayerFormManager::~PlayerFormManager() {
    for (int i = 0; i < m_replacedCount; ++i) delete m_replaced[i];
    delete form;
    // A newer manager may have registered itself before this one goes; its entry must stay.
    if (s_live == this) s_live = nullptr;
}

// A negative number builds PlayerTargetForm as it stands; any other is cut to 0..3, so 5 builds
// form 1. The form being replaced is put on a list instead of being deleted here, because the
// change can be asked for while that entity is still in use; PostUpdate deletes the list. If the
// build fails, the old form is taken back off the list.
void PlayerFormManager::CreateForm(int8_t number) {
    if (number >= 0) PlayerTargetForm = uint8_t(number & 3);
    GameEntity* replaced = form;
    if (replaced) {
        if (m_replacedCount == kPendingDeletes) {
            // More changes in one frame than the list holds: the oldest goes now.
            delete m_replaced[0];
            std::copy(m_replaced + 1, m_replaced + kPendingDeletes, m_replaced);
            --m_replacedCount;
        }
        m_replaced[m_replacedCount++] = replaced;
    }
    // While Create runs, form still points to the old entity. The flag tells WearsSummerCostume to
    // answer for the one being built.
    m_building = true;
    form = Factory().Create(*this, PlayerTargetForm);
    m_building = false;
    if (!form) {
        if (s_factory) qzPrintf("PlayerFormManager(ERROR) : form %u could not be built\n", PlayerTargetForm);
        if (!replaced) return;
        // She stays in the form she had rather than vanish.
        form = m_replaced[--m_replacedCount];
        m_replaced[m_replacedCount] = nullptr;
        PlayerTargetForm = PlayerLiveForm;
        return;
    }
    // On a ledge-lift tile with her y on the last pixel row of a 16-pixel cell, the new form is
    // raised 7 px: y 31 has 31 & 15 = 15 and becomes 24.
    if (form->GetGroundTileFlags(0, -3) == kGroundTile_LedgeLift && (FixedToInt(form->position.y) & 15) == 15)
        form->position.y -= 7 * kPx;
    // The new entity has not collided with anything yet; the bit makes it count as standing until
    // it does.
    form->tileContacts |= kContact_Bottom;
    PlayerLiveForm = PlayerTargetForm;
    // The flip is toggled, not copied: the facing the new form was built with counts as unflipped,
    // and a flipped predecessor reverses it.
    if (replaced && (replaced->flags & kEntityFlag_FlipX)) form->SetFlipX(!(form->flags & kEntityFlag_FlipX));
}

// Forms hold alpha as 0..31, the fades here work in 0..255. Both conversions round down, with the
// ends exact: 31 gives 255 and back 31, while 128 gives 15. A form must exist.
uint8_t PlayerFormManager::FormAlpha() const {
    return uint8_t(form->alpha >= 31 ? 255 : form->alpha * 255 / 31);
}

void PlayerFormManager::SetFormAlpha(uint8_t alpha255) {
    form->alpha = uint8_t(alpha255 * 31 / 255);
}

// The most opaque the form may be under the overlay, 8 less per overlay level: level 0 gives 255,
// level 10 gives 175, and from 32 on the clamp gives 0. Without overlays there is no cap.
uint8_t PlayerFormManager::FadeCap() const {
    const LevelOverlays* o = host->Overlays();
    const int32_t level = o ? o->alpha : 0;
    return uint8_t(std::clamp(255 - 8 * level, 0, 255));
}

// A step of 0 means the fade is over. A host without overlays therefore reads as finished, and
// each fade phase passes on in its first update.
bool PlayerFormManager::FadeStepping() const {
    const LevelOverlays* o = host->Overlays();
    return o && o->step != 0;
}

void PlayerFormManager::RunForm() {
    if (form) form->Update();
}

void PlayerFormManager::HoldForm() {
    form->velocity = FixedVec2{};
    form->acceleration = FixedVec2{};
}

void PlayerFormManager::Update() {
    ++updates;
    // Without a form nothing below runs, PostUpdate included, so the members may use form
    // unchecked from here on.
    if (!form) return;
    if (form->state == kStateScriptedHold) host->SelectRoomAtPlayer();
    TrackLayer();
    // A requested change waits until the host has finished the one in progress.
    if (playfieldChangePending && !host->PlayfieldChanging()) {
        form->ChangePlayfield(playfieldDirection != 0);
        playfieldChangePending = 0;
    }
    switch (phase) {
    case kPhase_None:
        RunForm();
        break;
    case kPhase_FadeOut:
        if (FadeStepping()) {
            host->SetFrozen(true);
            // The cap is applied once it falls below the alpha she had at the start, so a form
            // that was already faint does not brighten.
            if (savedAlpha > FadeCap()) SetFormAlpha(FadeCap());
            // Velocity and acceleration are cleared before each run, so that she stays in place
            // while the screen fades.
            HoldForm();
            RunForm();
            if (!sparkles && PlayerLiveForm == kForm_Human) StartSparkles();
        } else {
            // SwapForm updates the new form itself, so RunForm is not called in this branch.
            SwapForm();
            phase = kPhase_FadeIn;
        }
        break;
    case kPhase_FadeIn:
        if (FadeStepping()) {
            if (savedAlpha > FadeCap()) SetFormAlpha(FadeCap());
        } else {
            // Her alpha from before the fade comes back, then FinishTransformation leaves the
            // transforming state while the level is still frozen; the host is released last.
            SetFormAlpha(std::min(savedAlpha, FadeCap()));
            phase = kPhase_None;
            FinishTransformation();
            host->SetFrozen(false);
        }
        RunForm();
        break;
    case kPhase_Death:
        UpdateDeath();
        RunForm();
        break;
    default:
        break;
    }
    // Must come before the sparkles are placed: it stores the position they are moved to.
    PostUpdate();
    if (sparkles) {
        // Without a way to read their count they run until the manager goes.
        if (s_effects.sparkleFrames && s_effects.sparkleFrames(*sparkles) > kSparkleFrames) {
            sparkles->Destroy();
            sparkles = nullptr;
        } else {
            sparkles->SetPosition(FixedVec2{storedX, storedY});
        }
    }
}

void PlayerFormManager::StartSparkles() {
    EntityEnvironment* environment = host->Environment();
    // If anything is missing, sparkles stays null and Update tries again on the next frame of the
    // fade out.
    if (!environment || !layer || !s_effects.transformSparkles) return;
    sparkles = s_effects.transformSparkles(*environment, *layer, FixedVec2{storedX, storedY});
}

// The form can change its own layer; the manager's copy is the last one seen. The factory is told
// while both are still known, then the copy catches up.
void PlayerFormManager::TrackLayer() {
    if (form->layer == layer) return;
    Factory().OnLayerChanged(*form, layer, form->layer);
    layer = form->layer;
}

void PlayerFormManager::SwapForm() {
    doorReady = 0;
    // If the target cannot be built, the old form is still here and still the live one, so the
    // switch below chooses a state for that form.
    CreateForm(-1);
    form->depthLocked = 1;
    form->depth = 0;
    form->tiltToSlope = 0;
    SetFormAlpha(std::min(savedAlpha, FadeCap()));
    if (LevelOverlays* o = host->Overlays()) {
        o->setColour = kWhite;
        // The overlay runs back from its present level to 0 in 20.12 steps. With alpha 31 and 20
        // frames, value is 126976 and step -6348; the max keeps a fade of 0 frames from dividing
        // by zero.
        o->value = int32_t(o->alpha) * 4096;
        o->endValue = 0;
        o->step = -(o->value / std::max<int32_t>(fadeFrames, 1));
        // A step of 0 already reads as finished, so the tint is cleared here or it would stay on
        // the screen.
        if (o->step == 0) o->value = 0, o->alpha = 0;
    }
    switch (PlayerLiveForm) {
    case kForm_Human:
        form->state = resumeState ? resumeState : kStateTransforming;
        break;
    case kForm_Monkey:
        form->state = 25;
        break;
    case kForm_Elephant:
        if (resumeState != 0) form->position.y += 8 * kPx;
        form->state = 24;
        break;
    default:
        form->state = 34;
        break;
    }
    form->forceEnter = 1;
    form->Update();
}

void PlayerFormManager::FinishTransformation() {
    switch (PlayerLiveForm) {
    case kForm_Human:
        form->state = HumanStateAfterTransformation(form->state);
        break;
    case kForm_Monkey:
    case kForm_Elephant:
        // resumeState 0 means that nothing was chosen to go on with, and the form's default state
        // is taken.
        form->state = resumeState ? resumeState : 2;
        break;
    default:
        if (resumeState) {
            form->state = resumeState;
            // Resuming shifts this form 10 px sideways: right when flipped, left when not.
            form->position.x += (form->flags & kEntityFlag_FlipX) ? 10 * kPx : -10 * kPx;
        } else {
            form->state = 28;
        }
        break;
    }
    form->depthLocked = 0;
    form->UpdateDrawDepth();
    form->tiltToSlope = 1;
    form->Update();
    // Cleared after its last use, so that the next transformation does not resume a stale state.
    resumeState = 0;
    doorReady = 1;
}

void PlayerFormManager::PostUpdate() {
    if (!form) return;
    // Hazards come first because they can write the slot's health, which is copied to
    // PlayerSharedHealth below.
    CheckTileHazards();
    storedX = form->position.x;
    storedY = form->position.y;
    PlayerSharedHealth = SlotByte(GameData::kHealthOffset);
    // Magic neither drains nor regenerates while the level is frozen, as it is during a
    // transformation.
    if (!host->Frozen()) UpdateMagic();
    // The frame's work on the forms is done, so the entities CreateForm replaced can go.
    for (int i = 0; i < m_replacedCount; ++i) {
        delete m_replaced[i];
        m_replaced[i] = nullptr;
    }
    m_replacedCount = 0;
}

bool PlayerFormManager::StartTransformation(uint8_t number) {
    // A running fade is not restarted, and 3 is the highest form number. The false return tells
    // the caller that nothing changed.
    if (phase == kPhase_FadeOut || phase == kPhase_FadeIn || number > 3 || !form) return false;
    // The length depends on the form being left, so the live form is asked.
    fadeFrames = TransformFadeFrames(PlayerLiveForm);
    PlayerTargetForm = number;
    playTransformSound = 1;
    storedX = form->position.x;
    storedY = form->position.y;
    StartTransformFade();
    phase = kPhase_FadeOut;
    return true;
}

void PlayerFormManager::StartTransformFade() {
    doorReady = 0;
    if (LevelOverlays* o = host->Overlays()) o->StartTint(kWhite, kFadeLevels, fadeFrames);
    resumeState = 0;
    // Taken before the fade lowers it; both fade phases measure against this value.
    savedAlpha = FormAlpha();
    // The old form's surroundings (water, ceiling, ground) decide both the state it fades out in
    // and the state the new form resumes. They are probed before the state is overwritten.
    const TransformResume r = ChooseTransformResume(PlayerLiveForm, PlayerTargetForm, form->ProbeWater() != 0,
                                                    form->IsCeilingAbove(), OnGround(*form));
    resumeState = r.resumeState;
    form->state = r.oldState;
    form->forceEnter = 1;
    form->depthLocked = 1;
    form->depth = 0;
    form->tiltToSlope = 0;
    if (playTransformSound) {
        PlaySoundEffect(kSoundTransform);
        playTransformSound = 0;
    }
}

void PlayerFormManager::StartDeath(bool respawn) {
    if (phase == kPhase_Death || !form) return;
    respawning = respawn ? 1 : 0;
    phase = kPhase_Death;
    PlaySoundEffect(respawn ? kSoundFallIntoPit : kSoundDeathWindUp);
    deathFadeFrames = kDeathFadeFrames;
    deathCounter = 0;
    const FixedVec2 camera = host->CameraPosition();
    // The distance to a point 128 px right and 121 px below the camera position, split over the
    // fade: UpdateDeath adds one step per frame while the overlay fades.
    slideStepX = (camera.x + 128 * kPx - form->position.x) / kDeathFadeFrames;
    slideStepY = (camera.y + 121 * kPx - form->position.y) / kDeathFadeFrames;
    // A fall with a restart ends here: she keeps her form, the music plays on, and no tint is
    // started.
    if (respawn) return;
    host->SetAreaMusic(0);
    if (LevelOverlays* o = host->Overlays()) o->StartTint(0, kFadeLevels, kDeathFadeFrames);
    // Whatever form she was in, form 0 plays the death.
    CreateForm(0);
    form->state = kStateDead;
    form->forceEnter = 1;
    form->depthLocked = 1;
    form->depth = 0;
    host->PlayJingle(kDeathJingle);
}

// During the fade she slides to her place and the clip stops at its hold frame. Afterwards the
// clip plays on, sets off the burst once, and its end starts the count to game over. With a
// restart pending, the checkpoint is requested instead as soon as no fade is stepping.
void PlayerFormManager::UpdateDeath() {
    HoldForm();
    ++deathCounter;
    // The summer costume's frames sit a fixed distance further on, so the frame numbers compared
    // below move with it.
    const uint32_t shift = WearsSummerCostume() ? kSummerFrameShift : 0;
    if (FadeStepping()) {
        if (uint32_t(form->ShownFrame()) == kDeathHoldFrame + shift) form->playing = 0;
        deathClipHeld = 0;
        deathBurstDone = 0;
        if (!respawning) {
            form->position.x += slideStepX;
            form->position.y += slideStepY;
        }
        return;
    }
    if (respawning) {
        // The level runs her through its own fade from here: one restart is enough.
        if (!restartRequested) {
            restartRequested = 1;
            host->RestartAtCheckpoint();
        }
        return;
    }
    form->playing = 1;
    if (!deathBurstDone && uint32_t(form->ShownFrame()) == kDeathBurstFrame + shift) {
        deathBurstDone = 1;
        EntityEnvironment* environment = host->Environment();
        if (s_effects.deathBurst && environment && layer)
            s_effects.deathBurst(
                *environment, *layer,
                FixedVec2{form->position.x, form->position.y - FixedFromInt(kDeathBurstRisePixels)});
        PlaySoundEffect(kSoundDeathExplosion);
    }
    if (form->Ended() && !deathClipHeld) {
        deathClipHeld = 1;
        // The counter is set back to a known value when the clip ends, which makes the equality
        // below true in this same update. She is hidden then, and game over is requested 60
        // updates later, once.
        deathCounter = deathFadeFrames;
    }
    if (!deathClipHeld) return;
    if (deathCounter == deathFadeFrames) {
        form->depth = 5;
        form->alpha = 0;
    }
    if (deathCounter >= deathFadeFrames + 60 && !gameOverRequested) {
        gameOverRequested = 1;
        host->RequestGameOver();
    }
}

void PlayerFormManager::RequestPlayfieldChange(uint8_t direction) {
    // Other forms ignore the request. A second request before Update acts on the first replaces
    // its direction.
    if (PlayerLiveForm != kForm_Human) return;
    playfieldChangePending = 1;
    playfieldDirection = direction;
}

// With no form yet, as during the constructor, the save slot answers; during a later build the
// manager's choice does; otherwise the live form is asked through the factory.
bool PlayerFormManager::WearsSummerCostume() const {
    if (!form) return SlotCostume() == SlotBits::kCostumeSummer;
    // A form being built asks before it stands here: the human one wears the manager's choice.
    if (m_building) return PlayerTargetForm == kForm_Human && costume == SlotBits::kCostumeSummer;
    return PlayerLiveForm == kForm_Human && Factory().Costume(*form) == SlotBits::kCostumeSummer;
}

void PlayerFormManager::SetCostume(uint8_t value) {
    const uint8_t kept = costume;
    const bool human = form && PlayerLiveForm == kForm_Human;
    if (!human && value != kept && !Factory().CanWearCostume(value)) return;
    // Stored before the form is told, so a factory that reads the manager meanwhile sees the new
    // value; a refusal restores the old one.
    costume = value;
    if (human && !Factory().SetCostume(*form, value)) costume = kept;
}

void PlayerFormManager::SetSelectedItem(uint8_t item) {
    selectedItem = item;
    if (form && PlayerLiveForm == kForm_Human) Factory().SetSelectedItem(*form, item);
}

void PlayerFormManager::SetMagicDrain(uint8_t framesPerPoint) {
    magicTimer = 0;
    // The summer costume doubles the interval, 10 frames becoming 20. The result has to fit a
    // byte, so framesPerPoint must stay at 127 or below with that costume.
    magicDrain = uint8_t(framesPerPoint * (WearsSummerCostume() ? 2 : 1));
}

void PlayerFormManager::UpdateMagic() {
    PlayerMagic m{magic, magicDrain, magicTimer};
    const bool regenerates = GameData::Get().TestList6Bit(uint8_t(SlotBits::kItemMagicRegeneration));
    m.Update(regenerates);
    magic = m.magic;
    magicTimer = m.timer;
    // Written back at every unfrozen update; points from AddMagic reach the slot here too.
    SlotByte(GameData::kMagicOffset) = uint8_t(magic);
}

void PlayerFormManager::AddMagic(uint16_t points) {
    PlayerMagic m{magic, magicDrain, magicTimer};
    m.Add(points);
    magic = m.magic;
}

bool PlayerFormManager::UseKey() {
    // The leading :: picks the free function; the member of the same name would hide it.
    return ::UseKey(hasKey, SlotByte(GameData::kKeysOffset));
}

void PlayerFormManager::SetControlEnabled(bool enabled) {
    if (form) Factory().SetControlEnabled(*form, enabled);
}

bool PlayerFormManager::IsControlEnabled() const {
    return !form || Factory().IsControlEnabled(*form);
}

void PlayerFormManager::CheckTileHazards() {
    if (!form) return;
    HazardInput in;
    in.form = PlayerLiveForm;
    in.formState = form->state;
    in.phase = phase;
    in.health = SlotByte(GameData::kHealthOffset);
    in.context = form;
    in.belowLevel = host->IsBelowLevel(form->position);
    // The lambda captures nothing; the form reaches it as the context pointer set above.
    in.groundFlags = [](const void* c, int32_t dx, int32_t dy) {
        return static_cast<GameEntity*>(const_cast<void*>(c))->GetGroundTileFlags(dx, dy);
    };
    const HazardOutcome out = ::CheckTileHazards(in);
    if (!out.checked) return;
    // A negative enterState means no change of state, and the slot's health is then left alone.
    if (out.enterState >= 0) {
        SlotByte(GameData::kHealthOffset) = uint8_t(out.health);
        form->state = uint8_t(out.enterState);
        form->forceEnter = 1;
    }
    // One record for every probe: a second find of spikes in the same frame only extends its guard.
    const AttackRecord attack(kAttack_TileHazard, 1, form->position.x, form->position.y, 0, 0, 0, 1, 0, 0, 1);
    for (uint8_t i = 0; i < out.spikeHits; ++i) form->ReceiveAttack(attack);
}

// Accepts a bottom contact from tiles alone. One that also shows in solidContacts makes it false,
// whereas OnGround takes either.
bool PlayerFormManager::IsOnSolidGround() const {
    return form && (form->tileContacts & kContact_Bottom) && !(form->solidContacts & kContact_Bottom);
}

void PlayerFormManager::PlacePlayer(Fixed x, Fixed y) {
    if (!form) return;
    // Both positions are set, so the jump does not look like movement within one frame.
    form->position = form->previousPosition = FixedVec2{x, y};
    form->velocity = FixedVec2{};
    // Ends any phase, death included; clearing the flag below lets the next fall request a restart
    // again.
    phase = kPhase_None;
    restartRequested = 0;
    Factory().EnterStartState(*this, *form);
    if (form->GetGroundTileFlags(0, -2) == kGroundTile_LedgeLift) form->position.y -= 8 * kPx;
}

void PlayerFormManager::BeginRoomTransition() {
    if (!form) return;
    if (PlayerLiveForm != kForm_Human) {
        form->state = AnimalRoomTransitionState(PlayerLiveForm, form->state);
        return;
    }
    // In the hand-over a negative entryCode or state means leave it as it is.
    const RoomHandOver h = HumanRoomHandOver(form->state);
    if (h.entryCode >= 0) PlayerEntryCode = uint8_t(h.entryCode);
    if (h.invertFacing) form->SetFlipX(!(form->flags & kEntityFlag_FlipX));
    if (h.state >= 0) form->state = uint8_t(h.state);
    if (h.clearRestart) form->forceEnter = 0;
}

bool PlayerFormManager::CanInteract(bool allowAttack) const {
    return form && ::CanInteract(IsControlEnabled(), PlayerLiveForm, form->state, allowAttack);
}
