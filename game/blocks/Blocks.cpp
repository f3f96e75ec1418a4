/*
 * Holds what the breakable obstacles share, so that the classes themselves keep to their states
 * and hit rules. Flag index 0 means that an object is not remembered, which both flag functions
 * check before they touch the save data.
 */
#include "game/blocks/Blocks.h"

#include "engine/core/qzLog.h"
#include "game/effects/DebrisBurst.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/gfx/SpriteGraphic.h"
#include "game/blocks/BashBlock.h"
#include "game/blocks/ColourBlock.h"
#include "game/blocks/GolemStatue.h"
#include "game/progress/GameData.h"
#include "game/world/EntityFactory.h"
#include "game/world/GameEntity.h"
#include "game/world/PlayerFormManager.h"

void Blocks::Install() {
    EntityFactory::Register("BashBlock", &BashBlock::Construct);
    EntityFactory::Register("ColourBlock", &ColourBlock::Construct);
    EntityFactory::Register("GolemStatue", &GolemStatue::Construct);
}

GameEntity* Blocks::CreateLayerObject(EntityEnvironment* environment, EntityLayer* layer,
                                      const LevelObjectRecord& record) {
    // The range test relies on the four whip types being consecutive numbers. The block gets no
    // spawn entry, because a script layer places it and not the level's object list.
    const bool scripted =
        record.type == ColourBlock::kTypeBurn ||
        (record.type >= ColourBlock::kTypeWhip && record.type <= ColourBlock::kTypeWhipLast);
    return scripted ? new ColourBlock(environment, layer, record, nullptr) : nullptr;
}

bool Blocks::Taken(uint8_t list, uint8_t index) {
    return index != 0 && GameData::Get().TestFlag(list, index);
}

void Blocks::MarkTaken(uint8_t list, uint8_t index) {
    if (index != 0) GameData::Get().SetFlag(list, index, true);
}

void Blocks::UseScenePalette(GameEntity& entity, const char* name) {
    auto* graphic = dynamic_cast<SpriteGraphic*>(entity.sprite.get());
    if (!graphic) return;
    ScenePaletteNode* node = nullptr;
    if (!AcquirePaletteByName(node, name)) {
        qzPrintf("Blocks: no palette \"%s\"\n", name);
        return;
    }
    // The sprite is given the palette before this function drops the reference it acquired; the
    // other order would use a node that might already be gone.
    SetSpritePalette(*graphic, node);
    node->Drop();
}

DebrisBurst* Blocks::Shatter(GameEntity& owner, uint32_t count, Fixed above) {
    constexpr uint16_t kPalette = 336;
    constexpr uint8_t kRow = 3;
    // Without a layer no list would own the pieces.
    if (!owner.layer) return nullptr;
    auto* burst =
        new DebrisBurst(owner.environment, owner.layer, "bashblock_pieces.anm", count, kPalette, kRow);
    // Y grows downward, so subtracting raises the burst: 36864 is 9 px up. The previous position
    // is set to the same point so that the burst does not appear to have moved there from
    // elsewhere.
    const FixedVec2 at{owner.position.x, FixedWrapSub(owner.position.y, above)};
    burst->SetPosition(at);
    burst->previousPosition = at;
    burst->depth = owner.depth;
    // Equal minimum and maximum keep the pieces together at the owner's depth.
    burst->particles->depthKeyMin = burst->particles->depthKeyMax = uint8_t(owner.depth);
    // Already flying apart in the frame the block goes.
    burst->Update();
    burst->Update();
    return burst;
}

void Blocks::StopCharge() {
    // Without a live manager or a current form there is no charge to stop, and the call does
    // nothing.
    PlayerFormManager* manager = PlayerFormManager::Live();
    if (manager && manager->form) PlayerFormManager::Factory().OnChargeBlocked(*manager->form);
}
