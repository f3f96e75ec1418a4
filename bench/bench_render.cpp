// Recording a frame of 10,000 textured quads through the render layers into a command buffer, against
// a plain loop writing each quad's matrix, colour and draw into an array. The quads come in 1,000 renderables
// of ten (as sprite groups draw), spread over the user-interface layer at random depths, so the frame
// includes the layers' camera update, culling, the depth sort and every record with its state-cache checks.
// Each quad's view x world matrix is computed beforehand: the figure is about the recording, not the math.
#include <cstring>
#include <memory>
#include <vector>

#include "bench/qzBench.h"
#include "engine/render/qzCamera.h"
#include "engine/render/qzGpuBuffer.h"
#include "engine/render/qzIndexBuffer.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzRenderable.h"
#include "engine/render/qzShaderPair.h"
#include "engine/render/qzTexture.h"

namespace {

constexpr int kGroups = 1000;
constexpr int kQuadsPerGroup = 10;
constexpr int kTextures = 8;
// Far more than a frame of the game records: the engine's contexts hold 0x60000 bytes.
constexpr uint32_t kContextBytes = 4u << 20;

struct SharedObjects {
    qzShaderPair pair;
    qzTexture textures[kTextures];
    qzGpuBuffer quads;
    qzIndexBuffer indices;
    float projection[16] = {};
};

struct Quad {
    float viewWorld[16];
    uint32_t colour;
    uint32_t firstIndex;
};

// A group of sprite quads sharing one texture page, recorded as the sprite quads are.
class QuadGroup : public qzRenderable {
public:
    QuadGroup(SharedObjects& shared, qzTexture* texture)
        : qzRenderable(kFlag_Cull), m_shared(shared), m_texture(texture) {}

    void Draw(qzRenderLayer&, qzRenderContext& context) override {
        context.SetShaderPair(&m_shared.pair);
        context.SetVertexConstants(4, m_shared.projection, 4);
        context.SetTexture(0, m_texture);
        context.SetVertexBuffer(&m_shared.quads);
        context.SetIndexBuffer(&m_shared.indices);
        for (const Quad& quad : quads) {
            context.SetVertexConstants(0, quad.viewWorld, 4);
            context.SetColorConstant(0, quad.colour);
            context.WriteSkip4();
            context.DrawIndexedTriangles(4, quad.firstIndex, 2);
        }
    }

    Quad quads[kQuadsPerGroup];

private:
    SharedObjects& m_shared;
    qzTexture* m_texture;
};

// The render list set up with the groups in the user-interface layer; taken down again afterwards.
class QuadFrame {
public:
    QuadFrame() : context(kContextBytes) {
        qzRenderList::FreeLayerPools();
        qzRenderList::Init();
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 214013u + 2531011u;
            return (seed >> 16) & 0x7FFF;
        };
        qzRenderLayer* layer = qzRenderList::Layer(qzRenderLayer::kBit_UserInterface);
        for (int g = 0; g < kGroups; ++g) {
            auto group = std::make_unique<QuadGroup>(shared, &shared.textures[g % kTextures]);
            Matrix4 world;
            world.SetIdentity();
            world.m[0][3] = float(next() % 28) - 14.0f;
            world.m[1][3] = float(next() % 16) - 8.0f;
            world.m[2][3] = float(next() % 1000) * 0.01f;
            group->SetWorldMatrix(world);
            group->SetLocalBounds({{}, {1.0f, 1.0f, 0.0f}});
            for (int q = 0; q < kQuadsPerGroup; ++q) {
                Quad& quad = group->quads[q];
                for (int i = 0; i < 16; ++i) quad.viewWorld[i] = float(next()) / 32768.0f;
                quad.colour = q % 3 == 0 ? 0xFFFFFFFFu : 0xFF000000u | next();
                quad.firstIndex = uint32_t(q * 6);
            }
            layer->Add(group.get());
            groups.push_back(std::move(group));
        }
    }
    ~QuadFrame() {
        groups.clear();
        qzRenderList::FreeLayerPools();
    }

    void Record() {
        context.Rewind();
        context.Reset();
        qzRenderList::PrepareFrame();
        qzRenderList::RecordFrame(context);
    }

    SharedObjects shared;
    std::vector<std::unique_ptr<QuadGroup>> groups;
    qzRenderContext context;
};

void LayerRecord10kQuads(benchmark::State& state) {
    QuadFrame frame;
    frame.Record();
    for (auto _ : state) {
        frame.Record();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * frame.context.Used());
    state.counters["bytes_per_frame"] = double(frame.context.Used());
}

// A plain recorder of the same quads: group by group in the order they were added, each quad's matrix,
// colour and draw written one after the other into a buffer of the frame's size, with no layers, culling,
// sort or state checks. It reads the same scattered quads and writes most of the record's bytes, so load
// on the machine falls on both alike, as it did not on a copy from one block to another.
struct PlainQuadRecord {
    float viewWorld[16];
    uint32_t colour;
    uint32_t texture;
    uint32_t firstIndex;
    uint32_t count;
};

void LayerRecordPlain(benchmark::State& state) {
    QuadFrame frame;
    std::vector<PlainQuadRecord> out(kGroups * kQuadsPerGroup);
    for (auto _ : state) {
        PlainQuadRecord* to = out.data();
        uint32_t texture = 0;
        for (const std::unique_ptr<QuadGroup>& group : frame.groups)
            for (const Quad& quad : group->quads) {
                std::memcpy(to->viewWorld, quad.viewWorld, sizeof quad.viewWorld);
                to->colour = quad.colour;
                to->texture = texture++ % kTextures;
                to->firstIndex = quad.firstIndex;
                to->count = 2;
                ++to;
            }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size() * sizeof(PlainQuadRecord)));
}

} // namespace

BENCHMARK(LayerRecord10kQuads);
BENCHMARK(LayerRecordPlain);

// The record goes through the layers, culls, sorts by depth and checks the state cache before it writes
// each quad: about six plain records' time (0.15-0.19 on a loaded machine), and a record twice as slow
// reads 0.08-0.09.
QZ_FIGURE(layerRecord, "layer-record-vs-plain-record", "LayerRecordPlain", "LayerRecord10kQuads", ">=0.15",
          "plain loop writing each quad's record");
