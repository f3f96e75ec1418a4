#include "game/effects/SlashImpactChain.h"

#include <algorithm>
#include <utility>

#include "engine/core/qzLog.h"
#include "engine/core/qzServices.h"
#include "engine/resource/qzResourceManager.h"
#include "game/core/Rect.h"
#include "game/gfx/GfxReleaseList.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/gfx/SpriteSheetNode.h"
#include "game/world/GameTick.h"

uint32_t SlashImpactChain::s_created = 0;

namespace {

constexpr int32_t kSlashImpactChainDepth = 2;

} // namespace

SlashImpactChain::SlashImpactChain(GameEntity& owner, const AttackRecord& attack, bool upgraded)
    : owner(&owner) {
    const char* sheetName = upgraded ? "slash_impact.an4" : "slash_impact2.an4";
    SpriteSheetNode* sheet = nullptr;
    if (qzResourceManager* manager = qzServices::ResourceManager()) {
        if (qzResourceHandle* handle = manager->Acquire(sheetName)) {
            sheet = SpriteSheetNode::Lookup(handle);
            manager->Release(handle); // the sheet node keeps its own reference
        }
    }
    if (!sheet) qzPrintf("SlashImpactChain: no animation \"%s\"\n", sheetName);
    // Frame numbers are bytes: a longer sheet shows its first 255.
    const uint32_t count = sheet ? std::min<uint32_t>(sheet->FrameSetCount(), 255) : 0;
    frames.resize(count);
    for (uint32_t i = 0; i < count; ++i) frames[i].Adopt(TextureSet::Lookup(sheet, i));
    if (sheet) ReleaseSpriteSheetNode(sheet); // the texture sets hold the sheet
    frameCount = uint8_t(count);
    AcquirePaletteByName(palette, "master_global_palette_1.scn");

    // A creation counter, not an address, so the same hits give the same sparks on every run.
    const int32_t jitter = int32_t((s_created++ + GameTick::Get().frameCounter) % 9) - 4;
    position.x = FixedFloor(attack.hitPoint.x);
    position.y = FixedFromInt(FixedToInt(attack.hitPoint.y) + jitter);
    flip = attack.knockDirection.x <= 0 ? 1 : 0;
}

SlashImpactChain::~SlashImpactChain() {
    if (palette) palette->Drop();
    // The rest of the chain, one element at a time.
    for (SlashImpactChain* e = std::exchange(next, nullptr); e;) {
        SlashImpactChain* after = std::exchange(e->next, nullptr);
        delete e;
        e = after;
    }
}

SlashImpactChainBase* SlashImpactChain::Create(GameEntity& owner, const AttackRecord& attack, bool upgraded) {
    return new SlashImpactChain(owner, attack, upgraded);
}

void SlashImpactChain::Append(const AttackRecord& attack, bool upgraded) {
    SlashImpactChain* last = this;
    for (;;) {
        if (last->phase == kPhase_Finished) last->phase = kPhase_Fading;
        if (!last->next) break;
        last = last->next;
    }
    last->next = new SlashImpactChain(*owner, attack, upgraded);
}

void SlashImpactChain::Age() {
    for (SlashImpactChain* e = this; e; e = e->next)
        if (e->age < UINT16_MAX) ++e->age;
}

uint32_t SlashImpactChain::Length() const {
    uint32_t n = 0;
    for (const SlashImpactChain* e = this; e; e = e->next) ++n;
    return n;
}

void SlashImpactChain::DropFirst() {
    SlashImpactChain* e = this;
    while (e->next && e->next->next) {
        SlashImpactChain* n = e->next;
        e->age = n->age, e->phase = n->phase, e->position = n->position, e->flip = n->flip;
        std::swap(e->frames, n->frames);
        std::swap(e->frameCount, n->frameCount);
        e = n;
    }
    if (!e->next) return; // a lone element has nothing to take over
    SlashImpactChain* last = e->next;
    e->age = last->age, e->phase = last->phase, e->position = last->position, e->flip = last->flip;
    std::swap(e->frames, last->frames);
    std::swap(e->frameCount, last->frameCount);
    e->next = nullptr;
    delete last; // gives back the dropped spark's frames
}

void SlashImpactChain::Draw(const FixedVec2& camera) {
    // Prune first, so nothing is drawn twice and no link points at a deleted element.
    for (SlashImpactChain* e = this; e;) {
        if (e->age > kLife && e->phase != kPhase_Finished) {
            if (e->next) {
                e->DropFirst();
                continue;
            }
            e->phase = kPhase_Finished;
        }
        e = e->next;
    }
    // Newest first, so older sparks lie behind.
    std::vector<SlashImpactChain*> chain;
    for (SlashImpactChain* e = this; e; e = e->next) chain.push_back(e);
    for (auto e = chain.rbegin(); e != chain.rend(); ++e) (*e)->DrawSpark(camera);
}

void SlashImpactChain::DrawSpark(const FixedVec2& camera) {
    if (!active || phase == kPhase_Finished || frameCount == 0 || !palette) return;
    if (phase == kPhase_Playing && age > 7) phase = kPhase_Fading;
    int32_t alpha = 31;
    if (phase == kPhase_Fading) alpha = (8 - int32_t(age)) * 31 / 16 + 31;
    if (next) alpha /= 2;
    if (alpha <= 0) return;
    const uint32_t frame = std::min<uint32_t>(uint32_t(frameCount) * age / kLife, frameCount - 1u);
    TextureSet* set = frames[frame].Get();
    const uint16_t* row = palette->SpriteRow(paletteRow);
    if (!set || !row) return;
    const FixedVec2 at{position.x - camera.x, position.y - camera.y};
    // The release list takes its own reference: the element keeps the one it holds.
    if (set->Draw(FixedMat22::kIdentity, at, row, flip, DepthKeyToLayerDepth(kSlashImpactChainDepth), colour, uint32_t(alpha),
                  false))
        GfxReleaseList::Get().Push(set);
}
