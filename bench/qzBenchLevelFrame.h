// A level's frame for benchmarks of level objects: the bench floor layer, a fresh save slot, the
// plain heroine's form manager standing at a place, and one frame of every list in the level's order with the
// deleted entities released after it. Env is the entities' environment.
#pragma once

#include <memory>
#include <utility>

#include "bench/qzBenchFloorLayer.h"
#include "bench/qzBenchSpriteData.h"
#include "game/core/PlayerGlobals.h"
#include "game/progress/AchievementTable.h"
#include "game/progress/GameData.h"
#include "game/world/EntityFactory.h"
#include "game/world/GameTick.h"
#include "game/world/PlayerFormManager.h"
#include "game/world/PlayerFormTables.h"
#include "tools/qzDemoEffects.h"
#include "tools/qzDemoEnemies.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoPickups.h"
#include "tools/qzTestHeroine.h"

// The demo files an enemy frame draws from: the enemies', the effects', the heroine's and the pickups'.
inline qzBenchSpriteData::Files EnemyFrameFiles() {
    qzBenchSpriteData::Files files;
    for (auto* maker : {&demo_enemies::Files, &demo_effects::Files, &demo_heroine::Files, &demo_pickups::Files})
        for (auto& file : maker()) files.push_back(std::move(file));
    return files;
}

template <class Env> class qzBenchLevelFrame {
public:
    // The plain heroine's forms; first in, last out.
    TestHeroineScope forms;
    qzBenchLevelFrame(const char* layerName, FixedVec2 heroine) : layer(layerName) {
        AchievementTable::Init(nullptr, 0);
        GameData::Get().ClearSlot(0);
        PlayerLiveForm = PlayerTargetForm = kForm_Human;
        manager = std::make_unique<PlayerFormManager>(&host, &layer, heroine.x, heroine.y);
    }
    ~qzBenchLevelFrame() {
        for (EntityList2D& list : layer.lists) list.DeleteAll();
        env.ProcessDeleteQueue();
        manager.reset();
        EntityFactory::ClearRegistry();
        GameData::Get().ClearSlot(0);
        AchievementTable::Shutdown();
        GameTick::Get().frameCounter = 0;
    }
    qzBenchLevelFrame(const qzBenchLevelFrame&) = delete;
    qzBenchLevelFrame& operator=(const qzBenchLevelFrame&) = delete;

    void Frame() {
        ++GameTick::Get().frameCounter;
        layer.UpdateLists();
        env.ProcessDeleteQueue();
    }

    Env env;
    qzBenchFloorLayer layer;
    PlayerFormHost host;
    std::unique_ptr<PlayerFormManager> manager;
};
