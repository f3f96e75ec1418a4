// The level frame in which 32 clay jugs shatter, as a share of the 1/60 s frame budget, on the demo
// data's sheets: eight jugs of each size, each holding the hit it took the frame before, break in the
// enemy list's update; their drops (random handfuls of gems and hearts, a few magic flasks and time
// bonuses) and shard emitters are made and then updated in the same frame, as the level's later lists
// are, and the broken jugs are deleted as the frame ends. Beside them stand 64 idle chests, doors, bash
// blocks and colour blocks, updated every frame too. Only that frame is timed: placing and hitting the
// jugs before it and clearing their drops and shards after it are not. The random seed is set again
// before each frame, so every measured frame breaks the same jugs into the same pieces.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>

#include "bench/qzBench.h"
#include "bench/qzBenchFloorLayer.h"
#include "bench/qzBenchHeldSheets.h"
#include "bench/qzBenchLevelFrame.h"
#include "bench/qzBenchSpriteData.h"
#include "game/core/AssetNameTable.h"
#include "game/core/AttackRecord.h"
#include "game/core/GameRandom.h"
#include "game/core/PlayerGlobals.h"
#include "game/effects/JugShards.h"
#include "game/blocks/BashBlock.h"
#include "game/blocks/Blocks.h"
#include "game/level/Chest.h"
#include "game/level/Chests.h"
#include "game/blocks/ColourBlock.h"
#include "game/doors/Door.h"
#include "game/doors/Doors.h"
#include "game/level/Jug.h"
#include "game/level/Jugs.h"
#include "game/pickups/Pickup.h"
#include "game/progress/AchievementTable.h"
#include "game/progress/GameData.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/GameTick.h"
#include "game/world/PlayerFormManager.h"
#include "game/world/PlayerFormTables.h"
#include "tools/qzDemoBlocks.h"
#include "tools/qzDemoChests.h"
#include "tools/qzDemoDoors.h"
#include "tools/qzDemoEffects.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoItems.h"
#include "tools/qzDemoJugs.h"
#include "tools/qzDemoPickups.h"
#include "tools/qzDemoScriptObjects.h"

namespace {

constexpr int kJugs = 32, kIdle = 64;
constexpr int32_t kFloorY = 175; // the floor's top row is 176
constexpr uint32_t kSeed = 2024;
// She stands by the right wall, clear of the jugs' drops in their first frame.
const FixedVec2 kHeroine{FixedFromInt(232), FixedFromInt(kFloorY)};

class JugEnv : public EntityEnvironment {
public:
    const FixedVec2* GetPlayerPosition() const override { return &kHeroine; }
};

// The jugs, their drops and shards, the chests, the doors, the blocks and the palettes they draw with.
class JugData : public qzBenchSpriteData {
public:
    JugData() : qzBenchSpriteData(AllFiles()) {}

private:
    static Files AllFiles() {
        Files files;
        for (auto* maker : {&demo_jugs::Files, &demo_pickups::Files, &demo_effects::Files,
                            &demo_heroine::Files, &demo_chests::Files, &demo_doors::Files,
                            &demo_blocks::Files, &demo_script_objects::Files, &demo_items::Palettes})
            for (auto& file : maker()) files.push_back(std::move(file));
        return files;
    }
};

LevelObjectRecord Record(uint16_t type, int32_t x, const char* sheet) {
    LevelObjectRecord r{};
    if (sheet) {
        const auto asset = uint16_t(AssetNameTable::Find(sheet));
        r.params[12] = uint8_t(asset), r.params[13] = uint8_t(asset >> 8);
    }
    r.type = type, r.x = int16_t(x), r.y = int16_t(kFloorY);
    return r;
}

// Idle object i: 16 each of chests (large and small, closed), lab doorways (open, closed, locked), bash
// blocks and boulders, and colour blocks (bubble, burn, the whip styles and their colours).
LevelObjectRecord IdleRecord(int i) {
    const int32_t x = 24 + (i * 29) % 208;
    const int n = i / 4;
    switch (i % 4) {
    case 0: {
        const bool large = n % 2 == 0;
        return Record(large ? Chest::kTypeLarge : Chest::kTypeSmall, x,
                      large ? "chest_large.anm" : "chest_small.anm");
    }
    case 1: {
        LevelObjectRecord r = Record(Door::kType_LabDoorway, x, "lab_doorway.anm");
        const uint8_t states[] = {0, Door::kState_Closed, Door::kState_Locked};
        r.params[2] = states[n % 3];
        return r;
    }
    case 2: {
        const bool boulder = n % 2 != 0;
        return Record(boulder ? BashBlock::kTypeBoulder : BashBlock::kTypeBlock, x,
                      boulder ? "bashboulder.anm" : "bashblock.anm");
    }
    default: {
        static constexpr uint16_t kTypes[] = {ColourBlock::kTypeBubble,   ColourBlock::kTypeBurn,
                                              ColourBlock::kTypeBurnLow,  ColourBlock::kTypeWhip,
                                              ColourBlock::kTypeWhipDark, ColourBlock::kTypeWhipPale};
        const uint16_t type = kTypes[n % 6];
        const char* sheet = type == ColourBlock::kTypeBubble ? "bubbleblock.anm"
                            : type == ColourBlock::kTypeBurn || type == ColourBlock::kTypeBurnLow
                                ? "burnblock.anm"
                                : "whipblock.anm";
        LevelObjectRecord r = Record(type, x, sheet);
        r.params[1] = uint8_t(n % ColourBlock::kVariants);
        return r;
    }
    }
}

// Jug i: the four sizes in turn; most spill the random handful of their size, every eighth a magic
// flask and every eighth a time bonus.
LevelObjectRecord JugRecord(int i) {
    static constexpr uint16_t kTypes[] = {Jug::kTypeSmall, Jug::kTypeMedium, Jug::kTypeLarge, Jug::kTypeHuge};
    LevelObjectRecord r = Record(kTypes[i % 4], 24 + (i * 13) % 184, nullptr);
    r.params[1] = i % 8 == 5 ? Jug::kDrop_Magic : i % 8 == 6 ? Jug::kDrop_TimeBonus : Jug::kDrop_Random;
    return r;
}

class ShatterFrame : public qzBenchLevelFrame<JugEnv> {
public:
    ShatterFrame() : qzBenchLevelFrame("jugs.lyr", kHeroine) {
        Jugs::Install();
        Chests::Install();
        Doors::Install();
        Blocks::Install();
        for (int i = 0; i < kIdle; ++i) {
            const LevelObjectRecord record = IdleRecord(i);
            if (GameEntity* made =
                    EntityFactory::CreateAtOnce(record, &env, &layer, EntityFactory::Row(record.type).list))
                idle.insert(made);
        }
        // The chests land; everything settles into its idle state.
        for (int n = 0; n < 60; ++n) Frame();
    }

    // The jugs stand in the enemy list, each holding a lash it has not taken yet.
    void PlaceJugs() {
        GameSrand(kSeed);
        for (int i = 0; i < kJugs; ++i) {
            const LevelObjectRecord record = JugRecord(i);
            GameEntity* jug = EntityFactory::CreateAtOnce(record, &env, &layer, kEntityList_Enemies);
            if (!jug) continue;
            const AttackRecord lash(AttackRecord::kKind_HairWhip, 1, kHeroine.x, kHeroine.y, kFixedOne, 0, 0,
                                    0, jug->position.x, jug->position.y, 0);
            hit += jug->ReceiveAttack(lash);
        }
    }

    // Deletes what the jugs left (drops, shards) and any jug still standing, counting them.
    void Sweep() {
        for (uint32_t role : qzBenchFloorLayer::kUpdateOrder) {
            EntityList2D& list = layer.lists[role];
            for (Entity2D* e = list.head; e;) {
                Entity2D* next = e->next;
                if (!idle.count(e)) {
                    drops += dynamic_cast<Pickup*>(e) != nullptr;
                    shards += dynamic_cast<JugShards*>(e) != nullptr;
                    standing += dynamic_cast<Jug*>(e) != nullptr;
                    list.Remove(e);
                    delete e;
                }
                e = next;
            }
        }
    }

    // The idle objects still in a list of the layer and, of the chests, those still closed.
    int IdleLeft(int* closedChests) const {
        int left = 0, closed = 0;
        for (const EntityList2D& list : layer.lists)
            for (Entity2D* e = list.head; e; e = e->next) {
                if (!idle.count(e)) continue;
                ++left;
                if (auto* chest = dynamic_cast<Chest*>(e)) closed += chest->state == Chest::kState_Closed;
            }
        *closedChests = closed;
        return left;
    }

    std::unordered_set<const Entity2D*> idle; // the lists own them
    uint64_t hit = 0, drops = 0, shards = 0, standing = 0;
};

void jugs_Shatter(benchmark::State& state) {
    JugData data;
    if (!data.ok) {
        state.SkipWithError("no render device or demo data");
        return;
    }
    // What a level preloads: the drops' and the shards' sheets stay made all run long.
    qzBenchHeldSheets held(data.resources,
                           {"gem_lg.anm", "gem_med.anm", "gem_sm.anm", "health_pickup.anm", "magic.anm",
                            "timeincrease_lg.an4", "timeincrease_sm.an4", "jug_shard.anm", "jug.anm"});
    ShatterFrame frame;
    if (int(frame.idle.size()) != kIdle) {
        state.SkipWithError("an idle object was not made");
        return;
    }
    uint64_t frames = 0;
    frame.PlaceJugs();
    for (auto _ : state) {
        frame.Frame();
        state.PauseTiming();
        frame.Sweep();
        ++frames;
        frame.PlaceJugs();
        state.ResumeTiming();
    }
    // The jugs placed after the last frame are the only ones still standing.
    frame.Sweep();
    int closedChests = 0;
    const int idleLeft = frame.IdleLeft(&closedChests);
    if (frames == 0) return;
    if (frame.hit != (frames + 1) * kJugs || frame.standing != uint64_t(kJugs))
        state.SkipWithError("a jug was not hit or did not break");
    else if (frame.drops == 0 || frame.shards == 0)
        state.SkipWithError("the jugs left no drops or no shards");
    else if (idleLeft != kIdle || closedChests != kIdle / 4)
        state.SkipWithError("an idle object went or a chest opened");
    state.counters["drops_per_frame"] = double(frame.drops) / double(frames);
    state.counters["shards_per_frame"] = double(frame.shards) / double(frames);
}

} // namespace

BENCHMARK(jugs_Shatter)->Name("jugs/shatter_32_beside_64_chests_doors_blocks")->Unit(benchmark::kMicrosecond);

QZ_FIGURE_CONST(jugsShatter, "jugs-shatter-frame-share", "jugs/shatter_32_beside_64_chests_doors_blocks",
                1.0 / 60, "<0.011", "1/60 s frame budget");
