// The one owner of the heroine in a level: it builds the entity of her current form, runs the
// transformation behind a white fade, death and the fall-into-pit respawn, the pit and spike check,
// magic with its drain and regeneration, keys, the selected item and the control lock, and places her
// when a room is entered. The forms themselves live above the world: they are built through the
// installed form factory.
#pragma once

#include <cstdint>

#include "game/core/Fixed.h"

class EntityEnvironment;
class EntityLayer;
class GameEntity;
class LevelOverlays;
class ParticleEmitter;
class PlayerFormManager;

// The current and the requested form number (0 human, 1 monkey, 2 elephant, 3 mermaid); they outlive
// the level environment, so a new manager builds the form she had.
extern uint8_t PlayerLiveForm;
extern uint8_t PlayerTargetForm;
// 1 while the player has control; a conversation holds it at 0.
extern uint8_t PlayerControlByte;

// Object types of the form entities, in form order.
enum PlayerFormObjectType : uint32_t {
    kObjectType_Human = 7,
    kObjectType_Monkey = 8,
    kObjectType_Elephant = 9,
    kObjectType_Mermaid = 10,
};

// Builds the form entities and answers what only a form knows. The world knows no forms: its own
// answers build nothing (a level without a factory has no heroine, logged once) and take no part; the
// player code installs the real forms.
class PlayerFormFactory {
public:
    virtual ~PlayerFormFactory() = default;
    // The entity of form 0..3 on the manager's layer, at its stored position with the shared health.
    virtual GameEntity* Create(PlayerFormManager& manager, uint8_t form);
    // After PlacePlayer: the form re-chooses its entry state.
    virtual void EnterStartState(PlayerFormManager& manager, GameEntity& form);
    virtual bool IsControlEnabled(const GameEntity& form) const;
    virtual void SetControlEnabled(GameEntity& form, bool enabled);
    // 1 for the human form in the summer costume.
    virtual uint8_t Costume(const GameEntity& form) const;
    // False when the form keeps its costume because the new one cannot be worn.
    virtual bool SetCostume(GameEntity& form, uint8_t costume);
    // Whether the human form could put on a costume (asked while she is in another form).
    virtual bool CanWearCostume(uint8_t costume) const;
    virtual void SetSelectedItem(GameEntity& form, uint8_t item);
    // Her spells end (a conversation begins); only the human form casts any.
    virtual void StopSpells(GameEntity& form);
    // Up at a door: the form walks in and takes the door itself when its walk ends. False: it has no
    // walk-in, and the caller takes the door at once.
    virtual bool WalkIntoDoor(GameEntity& form, uint32_t door);
    // The form moved to another layer: what it carries along moves too.
    virtual void OnLayerChanged(GameEntity& form, EntityLayer* from, EntityLayer* to);
    // Something she charged into broke or held: a charging elephant rebounds; other forms go on.
    virtual void OnChargeBlocked(GameEntity& form);
};

// What the manager asks of the level that owns it; a bare host has no fade, music or rooms.
class PlayerFormHost {
public:
    virtual ~PlayerFormHost() = default;
    // The scene the form entities live in.
    virtual EntityEnvironment* Environment() { return nullptr; }
    // The full-screen tint the transformation and death fade with.
    virtual LevelOverlays* Overlays() { return nullptr; }
    virtual void SetFrozen(bool frozen) { (void)frozen; }
    virtual bool Frozen() const { return false; }
    virtual void SelectRoomAtPlayer() {}
    virtual void RestartAtCheckpoint() {}
    virtual bool PlayfieldChanging() const { return false; }
    virtual void SetAreaMusic(uint8_t number) { (void)number; }
    virtual void PlayJingle(uint8_t number) { (void)number; }
    virtual FixedVec2 CameraPosition() const { return FixedVec2{}; }
    // The horizontal room edge at a point: 0 left, 1 right, 255 none.
    virtual uint8_t RoomEdgeAt(const FixedVec2& point) const {
        (void)point;
        return 255;
    }
    // Past the level's bottom edge: nothing below holds her up any more.
    virtual bool IsBelowLevel(const FixedVec2& point) const {
        (void)point;
        return false;
    }
    virtual void RequestGameOver();
};

// The effects the manager shows, made above the world; a maker left unset skips its effect.
struct FormManagerEffects {
    // The transformation's sparkles at a point, filed into the layer's effect list.
    ParticleEmitter* (*transformSparkles)(EntityEnvironment& env, EntityLayer& layer,
                                          const FixedVec2& at) = nullptr;
    // Frames the sparkles have run by their own count (they stand still while the world is frozen).
    uint16_t (*sparkleFrames)(const ParticleEmitter& sparkles) = nullptr;
    // The death burst at a point, drawn at depth 0, filed into the item display list.
    void (*deathBurst)(EntityEnvironment& env, EntityLayer& layer, const FixedVec2& at) = nullptr;
};

class PlayerFormManager {
public:
    enum Phase : uint8_t { kPhase_None = 0, kPhase_FadeOut = 1, kPhase_FadeIn = 2, kPhase_Death = 3 };
    // The human form's room-transition walk.
    static constexpr uint8_t kStateRoomTransition = 79;
    static constexpr uint8_t kStatePit = 10, kStateDead = 11, kStateScriptedHold = 14;
    static constexpr uint8_t kStateTransforming = 80;
    static constexpr uint8_t kDeathFadeFrames = 7;
    static constexpr uint32_t kWhite = 0xFFFFFF;
    static constexpr uint8_t kFadeLevels = 31;
    static constexpr uint8_t kGameOverState = 9;
    static constexpr int32_t kSoundTransform = 178, kSoundFallIntoPit = 189, kSoundDeathWindUp = 161;
    static constexpr int32_t kSoundDeathExplosion = 160;
    static constexpr uint8_t kDeathJingle = 21;
    static constexpr uint32_t kDeathHoldFrame = 151, kDeathBurstFrame = 159, kSummerFrameShift = 48;
    static constexpr uint32_t kSparkleFrames = 120;
    static constexpr int32_t kDeathBurstRisePixels = 10;

    static FormManagerEffects s_effects;

    PlayerFormManager(PlayerFormHost* host, EntityLayer* layer, Fixed x, Fixed y);
    ~PlayerFormManager();
    PlayerFormManager(const PlayerFormManager&) = delete;
    PlayerFormManager& operator=(const PlayerFormManager&) = delete;

    // The factory every manager builds its forms with; none: no heroine.
    static void InstallFactory(PlayerFormFactory* factory);
    static PlayerFormFactory& Factory();
    // The live manager, or none.
    static PlayerFormManager* Live() { return s_live; }

    // Builds the requested form (form < 0 keeps it); the replaced entity is deleted at PostUpdate.
    // When the factory builds nothing she keeps the form she had (none at the start: no heroine).
    void CreateForm(int8_t form);
    void Update();
    void TrackLayer();
    void SwapForm();
    void FinishTransformation();
    void PostUpdate();
    void UpdateDeath();

    // Starts a transformation unless one runs; false when refused.
    bool StartTransformation(uint8_t form);
    void StartTransformFade();
    void StartDeath(bool respawn);
    void RequestPlayfieldChange(uint8_t direction);
    bool WearsSummerCostume() const;
    // The subscreen's costume choice: kept here and worn by the human form when she is in it. A costume
    // that cannot be worn is not chosen.
    void SetCostume(uint8_t value);
    void SetSelectedItem(uint8_t item);
    void SetMagicDrain(uint8_t framesPerPoint);
    void UpdateMagic();
    void AddMagic(uint16_t points);
    bool UseKey();
    void SetControlEnabled(bool enabled);
    bool IsControlEnabled() const;
    void CheckTileHazards();
    bool IsOnSolidGround() const;
    void PlacePlayer(Fixed x, Fixed y);
    void BeginRoomTransition();
    bool CanInteract(bool allowAttack) const;
    // The door test's names for the same bytes.
    bool CanUseDoors() const { return doorReady != 0; }
    bool IsDoorReady() const { return doorReady != 0; }
    bool Transforming() const { return phase == kPhase_FadeOut || phase == kPhase_FadeIn; }
    uint8_t FormNumber() const { return PlayerLiveForm; }

    uint16_t maxHealth = 0;
    uint8_t resumeState = 0;
    uint32_t gems = 0;
    uint8_t phase = kPhase_None;
    GameEntity* form = nullptr;
    Fixed storedX = 0, storedY = 0;
    EntityLayer* layer = nullptr;
    uint8_t playfieldChangePending = 0;
    uint8_t playfieldDirection = 0;
    uint8_t doorReady = 0;
    uint8_t squeezed = 0;
    uint8_t magicDrain = 0;
    uint8_t selectedItem = 0;
    // The transformation's sparkles while they run; the layer's effect list holds them.
    ParticleEmitter* sparkles = nullptr;
    uint16_t deathFadeFrames = kDeathFadeFrames;
    uint16_t deathCounter = 0;
    Fixed slideStepX = 0, slideStepY = 0;
    uint8_t respawning = 0;
    uint8_t deathClipHeld = 0;
    uint8_t deathBurstDone = 0;
    uint8_t returnControlAfterTalk = 0;
    uint8_t hasKey = 0;
    uint8_t underwaterZone = 0;
    uint8_t doorEnteredFromLeft = 0;
    uint16_t magic = 0;
    uint16_t magicAtStart = 0;
    uint8_t playTransformSound = 0;
    uint8_t fadeFrames = 32;
    uint8_t savedAlpha = 255; // 0-255
    uint8_t magicTimer = 0;
    uint8_t gameOverRequested = 0;
    uint8_t restartRequested = 0; // the fall's restart has been asked for; placing her clears it
    uint8_t costume = 0;          // 0 normal, 1 summer
    uint32_t updates = 0;         // frames run
    PlayerFormHost* host;

private:
    // Replaced forms wait here until the end of the frame: two changes in one frame delete both.
    static constexpr int kPendingDeletes = 4;
    GameEntity* m_replaced[kPendingDeletes] = {};
    int m_replacedCount = 0;
    PlayerFormHost m_bareHost;
    // The factory is building the next form; the old one still stands in form.
    bool m_building = false;

    static PlayerFormManager* s_live;
    static PlayerFormFactory* s_factory;

    uint8_t FormAlpha() const;
    void SetFormAlpha(uint8_t alpha255);
    // 255 - 8 x the overlay's level.
    uint8_t FadeCap() const;
    bool FadeStepping() const;
    void RunForm();
    void HoldForm();
    void StartSparkles();
};
