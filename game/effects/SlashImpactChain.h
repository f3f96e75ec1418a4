// The sparks of hair-whip hits on the entity that was hit: each element plays one short animated sprite
// at its hit point and fades it out within 24 frames. The entity holds the first element; every further
// hit appends one at the end, so several sparks can play at once.
#pragma once

#include <cstdint>
#include <vector>

#include "game/core/AttackRecord.h"
#include "game/core/Fixed.h"
#include "game/effects/TextureSetRef.h"
#include "game/world/GameEntity.h"

struct ScenePaletteNode;

class SlashImpactChain : public SlashImpactChainBase {
public:
    static constexpr uint16_t kLife = 24;
    enum Phase : uint16_t { kPhase_Playing = 0, kPhase_Fading = 2, kPhase_Finished = 3 };

    // The spark of attack on owner; upgraded picks the stronger whip's sheet.
    SlashImpactChain(GameEntity& owner, const AttackRecord& attack, bool upgraded);
    // Gives back its frames and palette and deletes the rest of the chain.
    ~SlashImpactChain() override;
    SlashImpactChain(const SlashImpactChain&) = delete;
    SlashImpactChain& operator=(const SlashImpactChain&) = delete;

    // The maker the entity calls for its first spark.
    static SlashImpactChainBase* Create(GameEntity& owner, const AttackRecord& attack, bool upgraded);

    // A new spark at the end; a finished element on the way fades again.
    void Append(const AttackRecord& attack, bool upgraded) override;
    void Age() override;
    // Drops or finishes sparks past their life first, then draws the newest first.
    void Draw(const FixedVec2& camera) override;
    bool Finished() const override { return phase == kPhase_Finished && !next; }
    // Forgets this element's spark: every element takes over the next one's, the last is deleted.
    void DropFirst();
    void Destroy() { delete this; }
    // Elements from this one to the end.
    uint32_t Length() const;

    uint8_t active = 1;
    GameEntity* owner;
    std::vector<TextureSetRef> frames;
    uint8_t frameCount = 0;
    ScenePaletteNode* palette = nullptr; // one reference
    uint8_t paletteRow = 12;
    FixedVec2 position;
    uint32_t colour = 0xFFFFFF;
    uint8_t flip = 0;
    uint16_t age = 0;
    uint16_t phase = kPhase_Playing;
    SlashImpactChain* next = nullptr; // the next, newer spark (owned)

    // Counts the sparks made; with the frame counter it jitters their height (tests may set it).
    static uint32_t s_created;

private:
    void DrawSpark(const FixedVec2& camera);
};
