// The heroine's spells as a share of the 1/60 s frame budget, on the demo data's sheets: the flame spray
// open, the pike ball at level 3 and three puffs (a storm puff, a crush puff and a mega crush puff, each
// summoned again once it has gone) among 64 enemies on the layer's enemy list, over a tile floor. One
// frame is the level's: every list updated, then drawn through the camera into the sprite batch, the
// batch emptied and the deleted entities released. The enemies stand still and shrug off their hits, so
// the frame's cost is the spells'. The render device is the recording fake, so no graphics driver's work
// is counted.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/qzBench.h"
#include "bench/qzBenchFloorLayer.h"
#include "bench/qzBenchSpriteData.h"
#include "engine/core/qzServices.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/resource/qzResourceManager.h"
#include "game/core/PlayerGlobals.h"
#include "game/gfx/Camera2D.h"
#include "game/gfx/EntityList2D.h"
#include "game/gfx/GfxReleaseList.h"
#include "game/gfx/LevelPreload.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/gfx/SpriteBatchRenderer.h"
#include "game/gfx/SpriteGraphic.h"
#include "game/gfx/SpriteSheetNode.h"
#include "game/gfx/TextureSetKeepAlive.h"
#include "game/player/CrushPuff.h"
#include "game/player/FlamethrowerFlames.h"
#include "game/player/PikeBall.h"
#include "game/player/StormPuff.h"
#include "game/progress/AchievementTable.h"
#include "game/world/CollisionLayer.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"
#include "game/world/GameEntity.h"
#include "game/world/GameTick.h"
#include "game/world/PlayerFormManager.h"
#include "game/world/PlayerFormTables.h"
#include "sys/gpu/FakeDevice.h"
#include "tools/qzDemoEffects.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoSpells.h"
#include "tools/qzLayerWriter.h"
#include "tools/qzTestHeroine.h"
#include "tools/qzTypesetWriter.h"

namespace {

constexpr int kEnemyColumns = 16, kEnemyRows = 4;
constexpr int32_t kFloorY = 176;
const FixedVec2 kHeroine{FixedFromInt(128), FixedFromInt(kFloorY)};

class SpellLayer : public qzBenchFloorLayer {
public:
    SpellLayer() : qzBenchFloorLayer("spells.lyr") {}
};

class SpellEnv : public EntityEnvironment {
public:
    const Camera2D* GetCamera() const override { return &camera; }
    const FixedVec2* GetPlayerPosition() const override { return &kHeroine; }
    Camera2D camera;
};

// A body of 12 x 24 px above its feet; it takes every hit without damage and never moves, so the spells
// find the same crowd all run long.
class Enemy : public GameEntity {
public:
    Enemy(EntityEnvironment* env, EntityLayer* layer, int32_t x, int32_t y) : GameEntity(env, layer) {
        position = previousPosition = FixedVec2{FixedFromInt(x), FixedFromInt(y)};
        SetHealth(10);
    }
    void Update() override { ProcessReceivedAttacks(); }
    bool CanBeHit(const AttackRecord&) override { return true; }
    bool CanTakeDamage(const AttackRecord&) override { return true; }
    uint16_t GetDamageFront(const AttackRecord&) override { return 0; }
    uint16_t GetDamageBack(const AttackRecord&) override { return 0; }
    void TakeHit(AttackRecord& record) override {
        ++hits;
        GameEntity::TakeHit(record);
    }
    void GetCollisionBox(CollisionBox& out, uint32_t n) override {
        out = CollisionBox{};
        out.x = out.prevX = int16_t(FixedToInt(position.x));
        out.y = out.prevY = int16_t(FixedToInt(position.y));
        if (n > 1) return;
        out.left = -6, out.right = 6, out.top = -24, out.bottom = 0;
    }
    uint64_t hits = 0;
};

// The fake device, the demo's effect, heroine and spell sheets and palettes in a resource manager, the
// sprite graphics.
// The demo data's effects, the heroine's and the spells' sheets.
class SpellData : public qzBenchSpriteData {
public:
    SpellData() : qzBenchSpriteData(AllFiles()) {}

private:
    static Files AllFiles() {
        Files files = demo_effects::Files();
        for (auto* more : {&demo_heroine::Files, &demo_spells::Files})
            for (auto& file : more()) files.push_back(std::move(file));
        return files;
    }
};

class SpellsFrame {
public:
    TestHeroineScope forms; // the plain heroine; first in, last out
    static constexpr int kPuffs = 3;

    SpellsFrame() {
        AchievementTable::Init(nullptr, 0);
        // The two-minute award is taken already: a long run logs nothing.
        if (AchievementRecord* record = GetAchievementRecord(PikeBall::kAchievement))
            record->flags |= AchievementRecord::kFlag_Completed;
        PlayerLiveForm = PlayerTargetForm = kForm_Human;
        // Her stored position: the pike ball circles it and the puffs appear beside it.
        manager = std::make_unique<PlayerFormManager>(&host, &layer, kHeroine.x, kHeroine.y);
        manager->magic = 100;
        for (int row = 0; row < kEnemyRows; ++row)
            for (int column = 0; column < kEnemyColumns; ++column)
                layer.lists[kEntityList_Enemies].Append(
                    new Enemy(&env, &layer, 8 + 16 * column, kFloorY - 40 * row));
        flames = new FlamethrowerFlames(&env, &layer);
        flames->SetUpSpray(kHeroine, false);
        layer.AppendEffect(flames);
        flames->SetSpawnRate(FlamethrowerFlames::kSprayRate);
        pikeBall = new PikeBall(&env, &layer);
        layer.AppendEffect(pikeBall);
        pikeBall->SetLevel(true, 3);
        // Summoned a second apart, so that their lives do not keep step.
        for (int i = 0; i < kPuffs; ++i) {
            Summon(i);
            for (int n = 0; n < 60; ++n) Frame();
        }
        for (int n = 0; n < 300; ++n) Frame();
    }
    ~SpellsFrame() {
        batch.EndFrame();
        for (EntityList2D& list : layer.lists) list.DeleteAll();
        env.ProcessDeleteQueue();
        manager.reset();
        AchievementTable::Shutdown();
        GameTick::Get().frameCounter = 0;
    }

    void Summon(int i) {
        if (i == 0)
            puffs[i] = new StormPuff(&env, &layer);
        else
            puffs[i] = new CrushPuff(&env, &layer, i == 2);
        ++summoned;
    }

    // The hits the flames, the balls and the bolts have landed on the enemies so far.
    uint64_t Hits() const {
        uint64_t hits = 0;
        for (Entity2D* e = layer.lists[kEntityList_Enemies].head; e; e = e->next)
            if (auto* enemy = dynamic_cast<Enemy*>(e)) hits += enemy->hits;
        return hits;
    }

    void Frame() {
        ++GameTick::Get().frameCounter;
        // She turns every two seconds; her flames follow.
        const bool facingLeft = (frame / 120) % 2 != 0;
        flames->FollowHeroine(kHeroine, facingLeft);
        layer.UpdateLists();
        for (uint32_t role : SpellLayer::kUpdateOrder) DrawVisibleEntities(layer.lists[role], env.camera);
        itemsQueued += batch.ItemCount();
        batch.EndFrame();
        TextureSetKeepAlive::ReleaseOne();
        bool gone[kPuffs] = {};
        for (int i = 0; i < kPuffs; ++i) gone[i] = puffs[i] && puffs[i]->ownerList == &env.deleteQueue;
        env.ProcessDeleteQueue();
        for (int i = 0; i < kPuffs; ++i)
            if (gone[i]) Summon(i);
        ++frame;
    }

    SpellEnv env;
    SpellLayer layer;
    PlayerFormHost host;
    std::unique_ptr<PlayerFormManager> manager;
    SpriteBatchRenderer batch;
    FlamethrowerFlames* flames = nullptr; // the lists own the spells
    PikeBall* pikeBall = nullptr;
    GameEntity* puffs[kPuffs] = {};
    uint32_t frame = 0;
    uint64_t itemsQueued = 0;
    uint64_t summoned = 0;
};

void spells_UpdateDraw(benchmark::State& state) {
    SpellData data;
    if (!data.ok) {
        state.SkipWithError("no render device or demo data");
        return;
    }
    {
        SpellsFrame frame;
        // One flame a frame living 35 frames, less those that burnt something and died early.
        if (frame.flames->particles->LiveCount() < 15 || frame.pikeBall->radius != PikeBall::kMaxRadius) {
            state.SkipWithError("the spray or the orbit did not fill up");
            return;
        }
        const uint64_t hitsBefore = frame.Hits(), summonedBefore = frame.summoned;
        frame.itemsQueued = 0;
        uint64_t frames = 0;
        for (auto _ : state) {
            frame.Frame();
            ++frames;
        }
        if (frame.Hits() == hitsBefore) state.SkipWithError("no spell hit an enemy");
        state.counters["hits_per_frame"] = frames ? double(frame.Hits() - hitsBefore) / double(frames) : 0.0;
        state.counters["items_per_frame"] = frames ? double(frame.itemsQueued) / double(frames) : 0.0;
        state.counters["puffs_summoned"] = double(frame.summoned - summonedBefore);
    }
}

} // namespace

BENCHMARK(spells_UpdateDraw)
    ->Name("spells/update_draw_flames_pike_ball_3_puffs_64_enemies")
    ->Unit(benchmark::kMicrosecond);

QZ_FIGURE_CONST(spellsDraw, "spells-update-draw-share",
                "spells/update_draw_flames_pike_ball_3_puffs_64_enemies", 1.0 / 60, "<0.00097",
                "1/60 s frame budget");
