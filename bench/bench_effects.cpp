// The shared effects as a share of the 1/60 s frame budget, on the demo data's effect sheets:
// - 16 sparkle fountains (about 30 sparkles each), 20 afterimage trails recording their owner twice a frame
//   and 20 whip-spark chains of three sparks, all updated and queued into the sprite batch, the batch
//   emptied as a frame ends (a frame's pools hold 512 items, so twice);
// - 64 debris bursts of 20 pieces bouncing on a tile floor.
// The render device is the recording fake, so no graphics driver's work is counted.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/qzBench.h"
#include "bench/qzBenchSpriteData.h"
#include "engine/core/qzServices.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/resource/qzResourceManager.h"
#include "game/core/AnimSequenceDesc.h"
#include "game/effects/AfterimageTrail.h"
#include "game/effects/DebrisBurst.h"
#include "game/effects/MagicSparkleBurst.h"
#include "game/effects/SlashImpactChain.h"
#include "game/gfx/EntityList2D.h"
#include "game/gfx/GfxReleaseList.h"
#include "game/gfx/LevelPreload.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/gfx/SpriteBatchRenderer.h"
#include "game/gfx/SpriteGraphic.h"
#include "game/gfx/SpriteSheetNode.h"
#include "game/gfx/TextureSet.h"
#include "game/gfx/TextureSetKeepAlive.h"
#include "game/world/CollisionLayer.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityLayer.h"
#include "game/world/GameEntity.h"
#include "sys/gpu/FakeDevice.h"
#include "tools/qzDemoEffects.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzLayerWriter.h"
#include "tools/qzTypesetWriter.h"

namespace {

constexpr int kEmitters = 16, kTrails = 20, kChains = 20;
constexpr int kBursts = 64;
constexpr uint32_t kPieces = 20;

// A layer whose objects and effects share one list; with a floor, a layer of two blocks (512 x 256 px)
// whose tile rows 12-15 are solid.
class EffectLayer : public EntityLayer {
public:
    explicit EffectLayer(bool floor) {
        if (!floor) return;
        qzTypesetWriter types;
        types.Add(qzTypesetWriter::Solid(7, 7));
        m_types = types.Write();
        qzLayerWriter writer(2, 1);
        for (int b = 0; b < 2; ++b) {
            qzLayerWriter::Block block{};
            for (int c = 0; c < 16; ++c)
                for (int r = 12; r < 16; ++r) block[size_t(r * 16 + c)] = writer.Word(1, 1);
            writer.SetCell(uint16_t(b), 0, writer.AddBlock(block));
        }
        m_layer = writer.Write();
        collision.Bind(m_layer.data(), uint32_t(m_layer.size()), m_types.data(), uint32_t(m_types.size()),
                       "floor.lyr");
        m_floor = true;
    }
    const Zd::CollisionLayer* GetCollisionLayer() const override { return m_floor ? &collision : nullptr; }
    EntityList2D* GetObjectList() override { return &objects; }

    EntityList2D objects;
    std::vector<uint8_t> m_types, m_layer;
    Zd::CollisionLayer collision;
    bool m_floor = false;
};

class Hittable : public GameEntity {
public:
    using GameEntity::GameEntity;
    bool CanBeHit(const AttackRecord&) override { return true; }
};

// The fake device, the demo's effect sheets and palettes in a resource manager, the sprite graphics.
// The demo data's effects and the heroine's sheets.
class EffectData : public qzBenchSpriteData {
public:
    EffectData() : qzBenchSpriteData(AllFiles()) {}

private:
    static Files AllFiles() {
        Files files = demo_effects::Files();
        for (auto& file : demo_heroine::Files()) files.push_back(std::move(file));
        return files;
    }
};

const AnimFrameStep kOwnerSteps[2] = {{0, 0}, {kAnimStep_End, 0}};
const AnimSequenceDesc kOwnerClip = MakeAnimSequence("magic_particle.anm", 12, kOwnerSteps, 2);

class EffectsFrame {
public:
    EffectsFrame() : layer(false) {
        // Nodes stay cached for the program's life, so the lookup's reference is simply dropped.
        if (AcquirePaletteByName(palette, "master_global_palette_1.scn")) palette->Drop();
        for (int i = 0; i < kEmitters; ++i) {
            auto* emitter = new MagicSparkleBurst(&env, &layer);
            emitter->SetPosition(FixedVec2{FixedFromInt(16 + 14 * i), FixedFromInt(120)});
            emitters.push_back(emitter);
        }
        for (int i = 0; i < kTrails + kChains; ++i) {
            auto owner = std::make_unique<Hittable>(&env, &layer);
            owner->sprite = std::make_unique<SpriteGraphic>(palette);
            owner->SetAnimation(&kOwnerClip, true);
            owner->SetFrame(0);
            owner->position = FixedVec2{FixedFromInt(10 + 6 * i), FixedFromInt(60 + (i % 8) * 10)};
            owners.push_back(std::move(owner));
        }
        for (int i = 0; i < kTrails; ++i)
            trails.push_back(std::make_unique<AfterimageTrail>(&env, 5, 4, 0x8888FF));
        for (int frame = 0; frame < 120; ++frame) Frame();
    }
    ~EffectsFrame() {
        for (auto& owner : owners) owner->sprite.reset();
        batch.EndFrame();
    }

    // The live sparkles of every fountain.
    uint32_t LiveSparkles() const {
        uint32_t live = 0;
        for (const ParticleEmitter* emitter : emitters) live += emitter->particles->LiveCount();
        return live;
    }

    void Frame() {
        const FixedVec2 camera{};
        for (ParticleEmitter* emitter : emitters) {
            emitter->Update();
            emitter->Draw(camera);
        }
        itemsQueued += batch.ItemCount();
        batch.EndFrame();
        for (int i = 0; i < kTrails; ++i) {
            GameEntity& owner = *owners[size_t(i)];
            owner.SetFrame((frame + uint32_t(i)) % 4);
            owner.position.x += (frame & 16) ? -kFixedOne : kFixedOne;
            trails[size_t(i)]->RecordOwner(owner);
            trails[size_t(i)]->RecordOwner(owner);
            trails[size_t(i)]->Draw(camera);
        }
        for (int i = 0; i < kChains; ++i) {
            GameEntity& owner = *owners[size_t(kTrails + i)];
            if (owner.slashImpacts && owner.slashImpacts->Finished()) {
                delete owner.slashImpacts;
                owner.slashImpacts = nullptr;
            }
            if (!owner.slashImpacts) {
                AttackRecord hit{};
                hit.hitPoint = owner.position;
                hit.knockDirection = FixedVec2{(i & 1) ? kFixedOne : -kFixedOne, 0};
                owner.slashImpacts = SlashImpactChain::Create(owner, hit, i & 2);
                for (int more = 1; more < 3; ++more) {
                    hit.hitPoint.x += FixedFromInt(4);
                    owner.slashImpacts->Append(hit, false);
                }
            }
            owner.slashImpacts->Age();
            owner.slashImpacts->Draw(camera);
        }
        itemsQueued += batch.ItemCount();
        batch.EndFrame();
        TextureSetKeepAlive::ReleaseOne();
        ++frame;
    }

    EntityEnvironment env;
    EffectLayer layer;
    ScenePaletteNode* palette = nullptr;
    SpriteBatchRenderer batch;
    std::vector<ParticleEmitter*> emitters; // the layer's list owns them
    std::vector<std::unique_ptr<GameEntity>> owners;
    std::vector<std::unique_ptr<AfterimageTrail>> trails;
    uint32_t frame = 0;
    uint64_t itemsQueued = 0;
};

void effects_UpdateDraw(benchmark::State& state) {
    EffectData data;
    if (!data.ok) {
        state.SkipWithError("no render device or demo data");
        return;
    }
    {
        EffectsFrame frame;
        // Half a sparkle a frame that lives 60 frames: about 30 at a time.
        if (frame.LiveSparkles() < kEmitters * 28u) {
            state.SkipWithError("the fountains did not fill up");
            return;
        }
        frame.itemsQueued = 0;
        uint64_t frames = 0;
        for (auto _ : state) {
            frame.Frame();
            ++frames;
        }
        state.counters["sparkles"] = double(frame.LiveSparkles());
        state.counters["items_per_frame"] = frames ? double(frame.itemsQueued) / double(frames) : 0.0;
    }
}

// Pieces thrown again once a burst has settled, so that the run stays among bouncing pieces.
class DebrisFloor {
public:
    DebrisFloor() : layer(true) {
        for (int i = 0; i < kBursts; ++i) {
            auto* burst = new DebrisBurst(&env, &layer, "bashblock_pieces.anm", kPieces, 0, 3);
            burst->SetPosition(FixedVec2{FixedFromInt(8 + 7 * i), FixedFromInt(150)});
            burst->selfDelete = 0; // re-armed below instead
            bursts.push_back(burst);
        }
        // Into the bouncing: the first pieces have come down.
        for (int frame = 0; frame < 60; ++frame) Frame();
    }
    void Frame() {
        for (DebrisBurst* burst : bursts) {
            burst->Update();
            if (burst->Finished()) {
                landings += burst->landings;
                burst->landings = 0;
                burst->particles->emissionCount = kPieces;
                burst->particles->rate = int32_t(kPieces) * kFixedOne;
            }
        }
    }
    uint64_t Landings() const {
        uint64_t total = landings;
        for (const DebrisBurst* burst : bursts) total += burst->landings;
        return total;
    }

    EntityEnvironment env;
    EffectLayer layer;
    std::vector<DebrisBurst*> bursts; // the layer's list owns them
    uint64_t landings = 0;
};

void effects_Debris(benchmark::State& state) {
    EffectData data;
    DebrisFloor floor;
    for (auto _ : state) floor.Frame();
    if (floor.Landings() == 0) state.SkipWithError("no piece ever landed");
    state.counters["landings"] = double(floor.Landings());
}

} // namespace

BENCHMARK(effects_UpdateDraw)
    ->Name("effects/update_draw_16_emitters_20_trails_20_chains")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(effects_Debris)->Name("effects/debris_64_bursts_20_pieces")->Unit(benchmark::kMicrosecond);

QZ_FIGURE_CONST(effectsDraw, "effects-update-draw-share",
                "effects/update_draw_16_emitters_20_trails_20_chains", 1.0 / 60, "<0.0025",
                "1/60 s frame budget");
QZ_FIGURE_CONST(effectsDebris, "effects-debris-64x20-share", "effects/debris_64_bursts_20_pieces", 1.0 / 60,
                "<0.0021", "1/60 s frame budget");
