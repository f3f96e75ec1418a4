// One class for the props that level scripts animate: button prompts, a crowd, item icons, boxes,
// lights, the town boat, a weathervane and the rest. The record's type picks the clip, the draw depth
// and the first state; every kind shares the per-state behaviour (fades, floating, bobbing, sinking,
// rising, spinning, the swimming mini squid, the prompt) that scripts select through the mailbox.
#pragma once

#include <cstdint>

#include "game/core/AnimSequenceDesc.h"
#include "game/world/ScriptedActor.h"

struct EntityConstructArgs;

class InteractiveProp : public ScriptedActor {
public:
    enum PropState : uint8_t {
        kState_Place = 18, // hidden beside her, shown on frame 32
        kState_FadeOut = 19,
        kState_FadeIn = 20,
        kState_Float = 21,
        kState_Alternate = 22, // the kind's other clip
        kState_Second = 23,
        kState_Sparkles = 24,
        kState_Sink = 25,
        kState_Hop = 26,
        kState_Prompt = 27,
        kState_MiniSquid = 28,
        kState_Rise = 29,
        kState_Spin = 30,
    };

    static constexpr uint16_t kDefaultDepthBias = 95;
    static constexpr int32_t kFadeStep = 705; // 1/4096 alpha per frame
    static constexpr uint8_t kPromptNever = 8;

    // palette: the scene palette asset the factory row gives for the kind.
    InteractiveProp(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
                    uint32_t paletteAsset, LevelObjectSpawn* spawn);

    void EnterState() override;
    // The state's rule first, then the mailbox and the (empty) steps.
    void UpdateState() override;
    // Props neither fall nor slow down.
    void ApplyGravity() override {}

    // Whether a prompt's rule (record byte 10 of kinds 14-16) retires it; rule 7 is always true here.
    static bool PromptRetired(uint8_t rule);
    // The clip a kind starts with, none for a kind without one (or a crowd frame outside 0-3).
    static const AnimSequenceDesc* StartClip(uint16_t kind, uint8_t subKind);
    // The grimlet's and tasty meal's clips the states switch to: 0, 1, 2 = A, B, C; 3 the meal's second.
    static const AnimSequenceDesc& AlternateClip(uint32_t n);
    // The float's offset from its home after frames in the state: 5 px up and down every 160 frames.
    static Fixed FloatOffset(uint32_t frames);

    static GameEntity* Construct(const EntityConstructArgs& args);

    uint8_t phase = 0;    // the hop's phase; a prompt's rule
    int32_t stepWord = 0; // the fades' alpha step; a prompt's always-show switch; the spin angle
    FixedVec2 home;

private:
    void ApplyKind();
    void PlaceBesideHer();
    void UpdateMiniSquid();
    void UpdatePrompt();
    bool IsPromptKind() const { return record.type >= 14 && record.type <= 16; }
    GameEntity* Her() const;
    FixedVec2 HerPosition() const;

    uint32_t pendingFrames = 0; // the hop's random start frame, applied in its first update
    bool hasPendingFrames = false;
};
