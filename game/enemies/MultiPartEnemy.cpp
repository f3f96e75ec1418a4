/*
 * Drives an enemy whose visible body is a set of sprite parts moved between keyed poses. Each
 * frame the enemy first moves and runs its state, then copies its position and facing to the
 * assembly, which steps the sequence and places the parts; the subclass's UpdateParts comes last.
 * PlaySequence links the two sides: a state asks for its keys every frame, and the end of the
 * sequence can end the state through the AI's timer. The constructor makes an assembly without
 * calling BuildParts, so that is left to the subclass.
 */
#include "game/enemies/MultiPartEnemy.h"

#include <new>

#include "game/core/AssetNameTable.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/gfx/SpriteGraphic.h"
#include "game/world/AiBehavior.h"

BossPartSprite::BossPartSprite() : AnimatedEntity2D(nullptr) {
    ScenePaletteNode* node = nullptr;
    if (const char* paletteName = AssetNameTable::Name(kPaletteAsset))
        AcquirePaletteByName(node, paletteName);
    auto graphic = std::unique_ptr<SpriteGraphic>(new (std::nothrow) SpriteGraphic(node));
    // Dropped only after the graphic has been given the node, so the palette is still held while
    // the graphic is built.
    if (node) node->Drop();
    if (graphic) {
        const char* sheet = AssetNameTable::Name(kAnimationAsset);
        if (sheet) graphic->Load(sheet, false, 0);
        sprite = std::move(graphic);
    }
    paletteRow = 0;
    depth = kDefaultDepth;
    flags = (flags | kFlag_Persistent) & ~kFlag_Hidden;
}

void BossPartSprite::Draw(const FixedVec2& camera) {
    if (flags & kFlag_Hidden) return;
    // Only the real graphic knows the blend; a stand-in draws as it is.
    if (auto* graphic = dynamic_cast<SpriteGraphic*>(sprite.get())) graphic->additive = blend;
    AnimatedEntity2D::Draw(camera);
}

void BossPartAssembly::Update() {
    if (playing) {
        StepSequence();
        AdvanceParts();
    }
    // Snapping comes after the step, so the frame that reaches the end already shows the exact end
    // pose, and before UpdateSprite, so the sprites get that pose.
    if (!playing || SequenceEnded()) SnapToTargets();
    for (SpritePart2D* part : parts)
        if (part) part->UpdateSprite();
}

void BossPartAssembly::SnapToTargets() {
    if (!keys) return;
    const int32_t target = NextKeyIndex(keyIndex);
    if (target < 0 || !keys[target].poses) return;
    for (uint32_t i = 0; i < parts.size(); ++i) {
        if (!parts[i]) continue;
        // Poses are indexed like parts, so each key needs a pose for every part. Speed and spin
        // are zeroed so that the part does not drift off its target.
        parts[i]->SetPose(keys[target].poses[i]);
        parts[i]->velocity = FixedVec2{};
        parts[i]->spin = 0;
        parts[i]->Snap();
    }
}

MultiPartEnemy::MultiPartEnemy(EntityEnvironment* environment, EntityLayer* layer,
                               const LevelObjectRecord& record)
    : EnemyBase(environment, layer, record, kAnimationAsset, kPaletteAsset, nullptr),
      assembly(std::make_unique<BossPartAssembly>()) {
    if (GetFrameCount() > kBodyFrame) SetFrame(kBodyFrame);
    flags |= kFlag_Persistent | kFlag_AlwaysDrawn;
    velocity = acceleration = FixedVec2{};
    ClearReceivedAttacks();
    // One id for every contact of the body: repeated touches count as one attack.
    contactAttack = AttackRecord{};
    contactAttack.flags = 1;
    contactAttack.attackId = AttackRecord::NextId();
}

MultiPartEnemy::~MultiPartEnemy() = default;

void MultiPartEnemy::Update() {
    // No burning: the body is never set alight.
    GameEntity::Update();
    assembly->position = position;
    // Only bit 0 follows the facing; the other flip bits are kept, so 6 becomes 7 when the enemy
    // is flipped.
    assembly->flipFlags = uint8_t((assembly->flipFlags & ~1u) | (flags & kFlag_FlipX ? 1u : 0u));
    assembly->Update();
    UpdateParts();
}

void MultiPartEnemy::UpdateState() {
    CollideWithTiles();
    UpdateBehavior();
    UpdateAnimation();
    RunState();
}

void MultiPartEnemy::Draw(const FixedVec2& camera) {
    assembly->Draw(camera);
}

BossPartSprite* MultiPartEnemy::PartSprite(uint32_t index) const {
    if (index >= assembly->parts.size() || !assembly->parts[index]) return nullptr;
    // The unchecked cast holds because BuildParts gives each part a BossPartSprite; a part made
    // another way must do the same.
    return static_cast<BossPartSprite*>(assembly->parts[index]->sprite);
}

void MultiPartEnemy::SetPartVisible(uint32_t index, bool visible) {
    if (BossPartSprite* part = PartSprite(index))
        part->flags = visible ? part->flags & ~kFlag_Hidden : part->flags | kFlag_Hidden;
}

void MultiPartEnemy::SetAllPartsVisible(bool visible) {
    for (uint32_t i = 0; i < assembly->parts.size(); ++i) SetPartVisible(i, visible);
}

void MultiPartEnemy::BuildParts(uint32_t count) {
    assembly->BuildParts(count, [](PartAssembly2D* owner, uint32_t) {
        auto* part = new SpritePart2D(owner);
        part->sprite = new BossPartSprite;
        return part;
    });
}

void MultiPartEnemy::PlaySequence(const AssemblyKey* keys, bool endEndsState) {
    // The keys are compared by address. A state that asked for two sequences in turn would restart
    // the blend at each change and never reach an end.
    if (framesInState != 0 && assembly->keys == keys) {
        if (endEndsState && assembly->SequenceEnded() && ai) ai->stateTimer = 0;
        return;
    }
    assembly->StartSequenceBlended(keys, blendFrames);
}

void MultiPartEnemy::UpdateHitFlash() {
    BossPartSprite* body = PartSprite(0);
    if (hitFlash == 0) {
        if (body) body->blend = 0;
        return;
    }
    // Tested before the count goes down: starting from 12, the body is blended at 7 and at 1, and
    // the next call, at 0, clears it.
    if (body) body->blend = hitFlash % kFlashPeriod == 1;
    --hitFlash;
}
