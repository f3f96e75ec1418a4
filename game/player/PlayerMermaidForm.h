// The heroine's mermaid form: she swims freely under water, shoots bubbles, leaps out at the surface and
// flops about on land. Her water probe, buoyancy, splashes and air bubbles, tile collision, hits, the
// ram of her dive and the scripted control live here; her states are kept in a file of their own.
#pragma once

#include <cstdint>
#include <memory>

#include "game/effects/AfterimageTrail.h"
#include "game/player/PlayerFormEntity.h"
#include "game/player/PlayerHumanForm.h"
#include "game/player/PlayerMermaidClips.h"
#include "game/world/GameEntity.h"
#include "game/world/GameTick.h"

class PlayerMermaidForm : public PlayerFormEntity {
public:
    static constexpr uint32_t kObjectType = 10;
    static constexpr Fixed kVelocityLimit = 24576; // 6 px per frame
    static constexpr uint8_t kShotCooldownStart = 60, kShotCooldown = 20, kShotCooldownZone = 10;
    static constexpr uint32_t kItemBubble = 36; // the save slot's item bit that lets her shoot
    static constexpr Fixed kShotSpeed = 32768;
    static constexpr int32_t kShotAhead = 5, kShotAbove = 12, kBurstShotAbove = 10;
    static constexpr Fixed kHopSlowest = 3072, kHopFastest = 6144;
    static constexpr Fixed kLeapTakeOff = -23962, kHopTakeOff = -21709;
    static constexpr uint8_t kMaxWaterFrames = 250;
    static constexpr uint8_t kHurtBlinkFrames = 80;
    static constexpr int32_t kSoundLand = 125, kSoundSplash = 175, kSoundShot = 156, kSoundHurt = 139,
                             kSoundJump = 140, kSoundSlam = 113, kSoundSwim = 177;

    PlayerMermaidForm(EntityEnvironment* environment, EntityLayer* layer, const PlayerHumanSetup& setup);
    ~PlayerMermaidForm() override;

    // Her start state from the room edges under her: the vertical one (asked of the host) first, then
    // the horizontal one given (0 left, 1 right, 255 none).
    void EnterStartState(uint8_t roomEdge = HumanFormHost::kNoEdge);
    void SetControlEnabled(bool enabled);
    // Water bits of three points on her vertical: 1 offset px below her box top, 2 the box middle, 4 the
    // box bottom. 6 means she is at the surface.
    uint32_t ProbeWaterAt(int32_t offset);
    // Clears the mermaid-run marker and asks the manager for the human form.
    void ReturnToHuman();
    // Attack pressed under water: a bubble once the cooldown has run out (the cooldown restarts even
    // when the slot does not let her shoot).
    void ShootBubble();
    // The record to every enemy her box 2 meets.
    void RamAttack(AttackRecord& record);
    // Down and jump on land: 32 through a thin floor, the state kept under a ceiling, else 31.
    uint8_t ChooseDownHopState();
    // While control is taken: the level scripts drive her through her mailbox.
    void HandleScriptedEvent();
    // After her states: landing dust, the splash on entering water and her air bubbles.
    void UpdateWaterEffects();

    void EnterState() override;
    void UpdateState() override;
    // Her sprite, then her trail while it runs.
    void Draw(const FixedVec2& camera) override;
    bool CanBeHit(const AttackRecord& record) override {
        (void)record;
        return true;
    }
    bool CanTakeDamage(const AttackRecord& record) override {
        (void)record;
        return true;
    }
    // Every hit does double damage in the summer costume.
    void TakeHit(AttackRecord& record) override;
    void OnHurt(const AttackRecord& record) override;
    uint32_t CollideWithTiles() override;
    uint32_t ProbeWater() override { return ProbeWaterAt(0); }

    static const AnimSequenceDesc& ClipOf(MermaidClip clip) { return PlayerMermaidClips::Get(clip); }

    // The dive's ram: kind 8, damage 1.
    AttackRecord* ram = nullptr;
    Fixed hopSpeed = kHopSlowest;
    uint8_t previousTileContacts = kContact_Bottom;
    AfterimageTrail trail{environment, 5, 2, 0x8888FF};
    // 1 once the entry splash was made; cleared out of water.
    uint8_t inWater = 0;
    // Her vertical speed as she moved this frame, before the water's drag: the splash's size.
    Fixed entrySpeed = 0;
    uint16_t bubbleTimer = 0;
    uint8_t bubbleDelay = 30;
    uint8_t waterTime = 0;
    uint8_t shotCooldown = kShotCooldownStart;
    uint8_t controlEnabled = 1;
    uint8_t* squeezed = nullptr;

private:
    bool InZone() const { return Host().InUnderwaterZone(); }
    bool Standing() const { return ((tileContacts | solidContacts) & kContact_Bottom) != 0; }
    bool BackToHumanPressed() const {
        return Pressed(kButton_Dash) || (Pressed(kButton_Dance) && !Pressed(kButton_Attack));
    }
    // ground: her tile contacts of the last frame.
    void ApplyStateGravity(uint8_t ground);
    void ApplySwimGravity();
    void RunState();
    // Right held faces right; left held faces left, but never in an underwater zone.
    void FaceFromInput();
    // +1 right held, -1 left held, 0 neither.
    int32_t HeldDirection() const;
    void PlaySwimSound();
    void Leap();
    void RunSwim(uint32_t water);
    void RunSwimVertical(uint32_t water, bool up);
    void RunDive();
    void RunBubbleBurst();
    void RunRoomEntry();
    // The bubble burst's and the shot's bubble: ahead of her by facing, above her position.
    void LaunchBubble(int32_t abovePixels);
    void DriftInZone();
    void UpdateTrail();
    void Bubbles(uint32_t count);
    bool IsWaterAt(int32_t x, int32_t y) const;
};
