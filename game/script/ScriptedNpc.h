// A townsperson who stands in place playing an idle loop: some types turn to face the heroine, and one
// placed as a blocker stands on the layer's solid list as a wall too tall to jump until a story flag
// releases it. Built by the entity factory, commanded by scripts through its mailbox.
#pragma once

#include <cstdint>

#include "game/world/ScriptedActor.h"

struct EntityConstructArgs;

// The townsfolk's wall: the body box reaching 500 px above the feet pushes the other out; only a rider
// on top is carried. extraContact goes into the other's solid contacts besides the sides touched.
void CollideAsTallSolid(GameEntity& npc, GameEntity& other, uint8_t extraContact);
// The heroine is there and behind it; without her there is no one to face.
bool FacesAwayFromHeroine(GameEntity& npc);
// Joins the layer's solid list as a box that also carries (mode 3); false when the layer keeps none.
bool JoinSolidList(GameEntity& npc);

class ScriptedNpc : public ScriptedActor {
public:
    static constexpr uint16_t kDepthBias = 94;
    // Of type 53 the factory makes this class only with this record byte 1.
    static constexpr uint8_t kStandingTesk = 250;
    static constexpr uint8_t kState_StartBlocking = 18;
    static constexpr uint8_t kState_StopBlocking = 19;
    static constexpr uint8_t kState_Pinned = 23;
    static constexpr uint8_t kBlockerRule = 5;       // record byte 3: starts blocking
    static constexpr uint8_t kReleaseOnStory = 5;    // record byte 5: story bit 12 releases
    static constexpr uint8_t kReleaseOnStoryAnd = 6; // and the item bit 17 clear or story bit 7 set
    static constexpr uint8_t kSolidContactMark = 16;

    ScriptedNpc(EntityEnvironment* env, EntityLayer* layer, const LevelObjectRecord& record,
                uint32_t animationAsset, uint32_t paletteAsset, LevelObjectSpawn* spawn = nullptr);
    // A blocker leaves the solid list first.
    ~ScriptedNpc() override;

    // Type 53 without its standing byte is a wandering townsperson.
    static GameEntity* Construct(const EntityConstructArgs& args);
    static bool TurnsToFace(uint32_t type);

    void ApplyGravity() override { Behave(); }
    void Behave();
    void UpdateAnimation() override;
    void CollideAsSolid(GameEntity& other) override;
    // Starts the type's clip unless it is current; nothing for a type without clips.
    void SetClip(uint32_t clip);

    uint8_t blocking = 0;
};
