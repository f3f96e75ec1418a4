// A townsperson who wanders around the spot it was placed at: it stands a while, walks a while at a
// random slow speed, turns at ledges and walls and heads home when it strays too far. Scripts pin it in
// place to face the heroine, make it a blocker on the layer's solid list or play its scene clips. The
// save data decides through its record whether and how it appears.
#pragma once

#include <cstdint>

#include "game/world/ScriptedActor.h"

struct EntityConstructArgs;

class TownsfolkNpc : public ScriptedActor {
public:
    enum State : uint8_t {
        kState_Hidden = 0,
        kState_Pinned = 18,
        kState_TurnPinned = 19,
        kState_WalkInPlace = 20,
        kState_StartBlocking = 21,
        kState_StopBlocking = 22,
        kState_FaceHeroine = 23,
        kState_Scene3 = 24,
        kState_Scene4 = 25,
        kState_Scene5 = 26,
    };
    static constexpr uint16_t kDepthBias = 94;
    static constexpr uint32_t kDefaultRoamRadius = 50;
    static constexpr uint32_t kWanderFrames = 60, kWanderSpread = 120;
    // A walk stops early when out of range after this many frames.
    static constexpr uint32_t kRangeGraceFrames = 10;
    // Turns wait this long before they may end.
    static constexpr uint32_t kTurnFrames = 10;
    // Record byte 5: visibility re-evaluated every frame.
    static constexpr uint8_t kFollowsItem18 = 3;

    TownsfolkNpc(EntityEnvironment* env, EntityLayer* layer, const LevelObjectRecord& record,
                 uint32_t animationAsset, uint32_t paletteAsset, LevelObjectSpawn* spawn = nullptr);

    static GameEntity* Construct(const EntityConstructArgs& args);

    void EnterState() override;
    void UpdateState() override;
    void ApplyGravity() override { Behave(); }
    void Behave();
    void UpdateAnimation() override;
    void CollideAsSolid(GameEntity& other) override;
    // Starts the type's clip unless it is current. A scene clip the type lacks keeps the idle clip.
    void SetClip(uint32_t clip);

    uint32_t wanderTimer = 0;
    Fixed homeX = 0;
    uint32_t roamRadius = kDefaultRoamRadius;
    FixedVec2 pendingVelocity;
    uint8_t stay = 0;
    uint8_t missingClipLogged = 0;

private:
    void ApplyVisibilityRule(uint8_t rule);
    void StartWalk();
    void Stop();
    void SetHidden(bool hidden);
    // Whole pixels between the position and home.
    int32_t DistanceFromHome() const;
};
