// What the block and statue tests share: the pickup level with a real layer (its solid list and effect
// list), a form factory that notes every charge stopped, and hits by attack kind.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/core/AttackRecord.h"
#include "game/effects/DebrisBurst.h"
#include "game/progress/AchievementTable.h"
#include "game/world/GameLayer.h"
#include "game/world/GameTick.h"
#include "tests/game/pickups/PickupTestSupport.h"

namespace block_test {

// The test heroine's forms, noting the forms told that their charge was stopped.
class ChargeRecorder : public TestHeroineForms {
public:
    void OnChargeBlocked(GameEntity& form) override { stopped.push_back(&form); }
    std::vector<GameEntity*> stopped;
};

// Every attack kind the heroine and the level deal.
inline constexpr uint32_t kAllKinds[] = {
    AttackRecord::kKind_HairWhip,  AttackRecord::kKind_PikeBall,     AttackRecord::kKind_Fire,
    AttackRecord::kKind_Lightning, AttackRecord::kKind_EnemyContact, AttackRecord::kKind_PlayerBubble,
    AttackRecord::kKind_Elephant,  AttackRecord::kKind_Ramming,      AttackRecord::kKind_TileSpikes};

class BlockLevel : public pickup_test::PickupLevel {
protected:
    void SetUp() override {
        PickupLevel::SetUp();
        PlayerFormManager::InstallFactory(&forms);
        AchievementTable::Init(nullptr, 0);
        savedFrame = GameTick::Get().frameCounter;
        GameTick::Get().newlyPressed = 0;
    }
    void TearDown() override {
        // The blocks leave the solid list as they are deleted.
        for (EntityList2D& list : blocks.lists) list.DeleteAll();
        PickupLevel::TearDown();
        PlayerFormManager::InstallFactory(nullptr);
        AchievementTable::Shutdown();
        GameTick::Get().frameCounter = savedFrame;
        GameTick::Get().newlyPressed = 0;
    }

    // A record of type at (x, y) px with the taken flag (index, list) and script object id in byte 8.
    static LevelObjectRecord Record(uint16_t type, int16_t x = 100, int16_t y = 160, uint8_t flagIndex = 0,
                                    uint8_t flagList = 0) {
        LevelObjectRecord r;
        std::memset(&r, 0, sizeof r);
        r.type = type, r.x = x, r.y = y;
        r.params[3] = flagIndex, r.params[4] = flagList;
        return r;
    }
    // Filed into the enemy list of the blocks' layer, which owns it.
    template <class T> T& OnLayer(T* entity) {
        blocks.lists[GameLayer::kList_Enemies].Append(entity);
        return *entity;
    }
    // One attack of kind received and applied by the target's next update; false when refused.
    static bool Hit(GameEntity& target, uint32_t kind) {
        const AttackRecord record(kind, 1, 0, 0, 0, 0, 0, 4, 0, 0, 1);
        const bool accepted = target.ReceiveAttack(record);
        target.Update();
        return accepted;
    }
    // The rubble bursts filed into the blocks' effect list.
    std::vector<DebrisBurst*> Bursts() {
        std::vector<DebrisBurst*> out;
        for (Entity2D* e = blocks.lists[GameLayer::kList_Effects].head; e; e = e->next)
            if (auto* burst = dynamic_cast<DebrisBurst*>(e)) out.push_back(burst);
        return out;
    }
    static uint32_t LiveParticles(const DebrisBurst& burst) {
        uint32_t n = 0;
        for (const Particle2D& p : burst.particles->particles) n += p.lifetime != 0;
        return n;
    }
    bool OnSolidList(const GameEntity& e) const {
        for (GameEntity* s = blocks.solidHead; s; s = s->solidNext)
            if (s == &e) return true;
        return false;
    }

    GameLayer blocks{"blocks_pf0.lyr", nullptr, false};
    ChargeRecorder forms;
    uint32_t savedFrame = 0;
};

} // namespace block_test
