// The heroine's monkey form: a small, fast climber that walks, runs, jumps, drops through thin floors,
// climbs vines, clings to and climbs walls and leaps along them. She has no attack of her own; the form
// manager turns her back on the dance and dash buttons, in water and on a ramming hit.
#pragma once

#include <cstdint>
#include <memory>

#include "game/effects/AfterimageTrail.h"
#include "game/player/PlayerFormEntity.h"
#include "game/player/PlayerHumanForm.h"
#include "game/player/PlayerMonkeyClips.h"
#include "game/world/GameEntity.h"
#include "game/world/GameTick.h"

class PlayerMonkeyForm : public PlayerFormEntity {
public:
    static constexpr uint32_t kObjectType = 8;
    static constexpr Fixed kVelocityLimit = 24576; // 6 px per frame
    static constexpr Fixed kWalkSpeed = 4096;
    static constexpr Fixed kRunSpeed = 8192;
    static constexpr Fixed kJumpTakeOff = -24576;
    static constexpr Fixed kJumpCut = -10240;
    static constexpr Fixed kAirGravity = 819;
    static constexpr Fixed kClingSlide = 2458;
    static constexpr Fixed kLeapSpeed = 24576;
    static constexpr uint32_t kLeapFrames = 52;
    static constexpr Fixed kCameraCatchUpGain = 640;
    static constexpr uint32_t kItemWallLeap = 34;
    // WallGrip: the upper point holds, the lower point holds, both (or a solid object beside her).
    static constexpr uint32_t kGripUpper = 1, kGripLower = 4, kGripWall = 5;

    // She takes what the human would: the manager's position, health and squeeze flag, the always-run
    // bit. The costume is not hers.
    PlayerMonkeyForm(EntityEnvironment* environment, EntityLayer* layer, const PlayerHumanSetup& setup);
    ~PlayerMonkeyForm() override;

    // Idle where she is, or walking or running in from the room edge under her (0 left, 1 right, 255
    // none), facing into the room.
    void EnterStartState(uint8_t roomEdge = HumanFormHost::kNoEdge);
    // She has no scripted mode: without control she reads no buttons.
    void SetControlEnabled(bool enabled);
    // The manager's transformation back to the human (ignored by it while one runs).
    void ReturnToHuman();
    // side 1 right, 0 left: kGripUpper / kGripLower by the tile ids beside her, kGripWall against a solid
    // object on that side, 0 while a solid object holds her with its 0x10 bit.
    uint32_t WallGrip(uint32_t side);
    // Down and jump: 18 (drop) on a thin floor, the current state under a ceiling, else 5.
    uint8_t ChooseDownJumpState();

    void EnterState() override;
    void UpdateState() override;
    // Her sprite, then her leap's trail.
    void Draw(const FixedVec2& camera) override;
    bool CanBeHit(const AttackRecord& record) override;
    bool CanTakeDamage(const AttackRecord& record) override { return CanBeHit(record); }
    void TakeHit(AttackRecord& record) override;
    void OnHurt(const AttackRecord& record) override;
    uint32_t CollideWithTiles() override;

    const AnimSequenceDesc& ClipOf(MonkeyClip clip) const { return PlayerMonkeyClips::Get(clip); }

    uint8_t bumped = 0;
    uint8_t alwaysRun = 0;
    Fixed moveSpeed = kWalkSpeed;
    uint8_t previousTileContacts = 0;
    uint8_t* squeezed = nullptr; // the manager's squeeze flag
    // The state she was in before the current one (the room transition keeps its speed).
    uint8_t stateBefore = 0;
    uint8_t controlEnabled = 1;
    // The silhouettes of her wall leap, drawn in her palette's row 1.
    AfterimageTrail trail{environment, 5, 2, 0x8888FF};

private:
    uint32_t FacingSide() const { return FacingLeft() ? 0 : 1; }
    void SetClip(MonkeyClip clip) { SetAnimation(&ClipOf(clip), false); }
    bool Standing() const { return ((tileContacts | solidContacts) & kContact_Bottom) != 0; }
    bool RunWanted() const { return Held(kButton_Attack) != (alwaysRun != 0); }
    bool WallAhead() { return WallGrip(FacingSide()) == kGripWall; }
    // Dash, or dance without attack: true when she asked to turn back.
    bool BackToHuman();
    void ApplyStateGravity(bool frame);
    void RunState();
    void CheckLanding();
    void UpdateTrail();
    void MoveX(int32_t pixels) { position.x += FixedFromInt(pixels); }
    void SnapToColumn();
    void Jump();
    void RunIdle();
    void RunWalk();
    void RunRun();
    void RunJump();
    void RunFall();
    void RunLand();
    void RunWalkIn();
    // The climbing group: vines, the wall and the leap.
    void RunHang();
    void RunClimb();
    void RunWallCling();
    void RunWallClimb();
    void RunWallLeap();
    // Over the top of a wall: forward 8 px and up, the camera catching up slowly.
    void TopOut(int32_t up);
    uint32_t TileIdAt(int32_t x, int32_t y) const;
    static bool HasItem(uint32_t bit);
};
