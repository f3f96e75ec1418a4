// What the sprite batch costs the engine thread for 10,000 sprites, as a share of the 1/60 s frame
// budget: queuing each sprite as the texture sets do (a transform from its 2 x 2 matrix and position, a
// colour, one item under its depth key), recording the batch into a render context and emptying it.
// A frame's pools hold 512 records, so the 10,000 sprites go through 20 batches of 500, each recorded
// into a fresh context as a frame is; the per-batch costs (stack set-up, the fade's check) are therefore
// counted 20 times. The sprites use 24 sheets and 16 depth keys; a third of them are turned or flipped,
// so most transforms are decomposed with the trigonometry of a rotated sprite.
#include <cmath>
#include <cstring>
#include <memory>

#include "bench/qzBench.h"
#include "engine/render/qzCamera.h"
#include "engine/render/qzIndexBuffer.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzTexture.h"
#include "engine/render/qzTransformStack.h"
#include "engine/render/qzVertexBuffer.h"
#include "game/gfx/ScreenFade.h"
#include "game/gfx/SpriteBatchRenderer.h"

namespace {

constexpr int kSprites = 10000;
constexpr int kSpritesPerBatch = 500;
constexpr int kSheets = 24;
constexpr int kKeys = 16;

struct Sprite {
    float m00, m01, m10, m11; // the sprite's 2 x 2 matrix, as the texture sets divide it down
    float x, y;
    int32_t key;
    int sheet;
    uint32_t colour; // 0xRRGGBB
    uint32_t alpha;  // 0..31
};

class SpriteFrames {
public:
    SpriteFrames() : context(qzRenderContext::kDefaultCapacity) {
        qzTransformStack::Reset();
        ScreenFade::Get().Reset();
        batch.SetWhiteTexture(&white);
        Matrix4::Orthographic(camera.projection, 256.0f, 192.0f, 1.0f, 1000.0f);
        Matrix4::LookAt(camera.view, {0, 0, -100}, {0, 0, 0}, {0, 1, 0});
        camera.UpdateMatrices(1920, 1080);
        for (qzVertexBuffer& quad : quads) quad.vertexCount = 4;
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 214013u + 2531011u;
            return int((seed >> 16) & 0x7FFF);
        };
        for (Sprite& s : sprites) {
            s = {1,
                 0,
                 0,
                 1,
                 float(next() % 256),
                 float(next() % 192),
                 -4096 * (next() % kKeys),
                 next() % kSheets,
                 0xFFFFFF,
                 31};
            switch (next() % 6) {
            case 0: { // turned
                const float angle = float(next()) * 0.0002f;
                s.m00 = std::cos(angle);
                s.m01 = std::sin(angle);
                s.m10 = -s.m01;
                s.m11 = s.m00;
                break;
            }
            case 1: // flipped
                s.m00 = -1;
                break;
            case 2: // tinted and translucent
                s.colour = 0xFF8040;
                s.alpha = 16;
                break;
            default:
                break;
            }
        }
    }

    // One batch: what TextureSet::Draw queues for each sprite, then the draw and the end of the frame.
    void RecordBatch(int first) {
        for (int i = first; i < first + kSpritesPerBatch; ++i) {
            const Sprite& s = sprites[i];
            if (!batch.HasRoom(1, 1, 1)) break;
            const uint16_t t = batch.TakeTransform();
            const float e[16] = {s.m00, s.m01, 0, 0, s.m10, s.m11, 0, 0, 0, 0, 1, 0, s.x, s.y, 1, 1};
            std::memcpy(batch.TransformRecord(t).e, e, sizeof e);
            const uint16_t c = batch.TakeColor();
            batch.ColorRecord(c) = {float(s.colour >> 16 & 0xFF), float(s.colour >> 8 & 0xFF),
                                    float(s.colour & 0xFF), float(s.alpha) * 255.0f / 31.0f};
            const uint16_t index = batch.TakeItem();
            BatchItem& item = batch.ItemRecord(index);
            item.vertexBuffer = &quads[s.sheet];
            item.indexBuffer = &indices;
            item.texture = &textures[s.sheet];
            item.transform = t;
            item.parentTransform = BatchItem::kNone;
            item.color = c;
            item.triangleCount = 2;
            item.flags = s.alpha == 31 ? BatchItem::kFlag_Textured
                                       : BatchItem::kFlag_Textured | BatchItem::kFlag_Translucent;
            item.stride = 24;
            item.name = "sheet.an4";
            batch.AddItem(s.key, index);
        }
        context.Rewind();
        context.Reset();
        batch.Draw(context, &camera);
        batch.EndFrame();
    }

    void RecordAll() {
        for (int first = 0; first < kSprites; first += kSpritesPerBatch) RecordBatch(first);
    }

    SpriteBatchRenderer batch;
    qzRenderContext context;
    qzCamera camera;
    qzTexture textures[kSheets];
    qzTexture white;
    qzVertexBuffer quads[kSheets];
    qzIndexBuffer indices;
    Sprite sprites[kSprites];
};

void spritebatch_Record10000Sprites(benchmark::State& state) {
    auto frames = std::make_unique<SpriteFrames>();
    frames->RecordAll();
    if (frames->batch.DrawnItems() != kSpritesPerBatch) {
        state.SkipWithError("a batch did not draw all its sprites");
        return;
    }
    for (auto _ : state) {
        frames->RecordAll();
        benchmark::ClobberMemory();
    }
    state.counters["bytes_per_batch"] = double(frames->context.Used());
    state.counters["decompositions_per_batch"] = double(frames->batch.Decompositions());
}

} // namespace

BENCHMARK(spritebatch_Record10000Sprites)
    ->Name("spritebatch/record_10000_sprites")
    ->Unit(benchmark::kMicrosecond);

QZ_FIGURE_CONST(spriteBatch, "spritebatch-10000-sprites-share", "spritebatch/record_10000_sprites",
                1.0 / 60.0, "<0.037", "1/60 s frame budget");
