// Arbitrary bytes as a lightning emitter's stored description (kind 4). A description the bank check
// takes is applied without reading outside it; an accepted one runs and stops a few frames with a
// textured render group, keeping the transform stack balanced and filling exactly its segments'
// vertices, and its written-back description is taken again, in place and as a copy.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/qzEngineServices.h"
#include "engine/particles/qzEffectBank.h"
#include "engine/particles/qzLightningEmitter.h"
#include "engine/particles/qzParticleRenderGroup.h"
#include "engine/render/qzDynamicBufferList.h"
#include "engine/render/qzGpuBuffer.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzTexture.h"
#include "engine/render/qzTransformStack.h"
#include "sys/gpu/FakeDevice.h"
#include "fuzz/qzFuzzSupport.h"

namespace {

using qzFuzz::Require;

qzDynamicBufferList& Buffers() {
    static qzDynamicBufferList list;
    return list;
}

// Same list as a plain function, so that its address can go into the engine services.
qzDynamicBufferList* BufferList() {
    return &Buffers();
}

// Held as a static in the entry point, so it is set up once and serves every input. The fake
// drivers go in before the device is created, and control is declared before device so that it
// outlives it.
struct FakeRenderer {
    FakeRenderer() {
        sys::gpu::InstallFakeDrivers(&control);
        qzRenderConfig config;
        config.word480p = true;
        if (!device.Create(config)) std::abort();
        device.Publish();
        qzEngineServices::Get().dynamicBuffers = &BufferList;
    }
    sys::gpu::FakeControl control;
    qzRenderDevice device;
};

void RunReleases() {
    for (uint32_t i = 0; i < 2; ++i) {
        qzGpuReleaseList::Get(i).Run();
        qzGpuReleaseList::Get(i).Rewind();
    }
}

// A bolt of n points has n - 1 segments of four vertices: 3 points and 2 bolts give 2 * 2 * 4 =
// 16. The caller must rule out pointsPerBolt 0, which would wrap the subtraction.
void Run(qzLightningEmitter& e) {
    const uint32_t vertices = (e.pointsPerBolt - 1) * e.boltCount * 4;
    for (int frame = 0; frame < 6; ++frame) {
        // Frames 0 to 3 run as set up; frames 4 and 5 cover the stopping.
        if (frame == 4) e.active = 0;
        e.Update(1.0f / 60.0f);
        Require(qzTransformStack::Depth(qzTransformStack::kSceneStack) == -1);
        // A frame may draw nothing, but a partly filled buffer fails.
        Require(!e.vertexBuffer || e.vertexBuffer->vertexCount == 0 ||
                e.vertexBuffer->vertexCount == vertices);
        Require(e.LiveCount() == 0 || e.LiveCount() == e.boltCount * e.pointsPerBolt);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FakeRenderer renderer;
    std::vector<uint8_t> bytes(data, data + size);
    // Short inputs are padded with zeros so that they still reach the check; longer ones keep
    // their length.
    if (bytes.size() < sizeof(LightningEmitterDesc)) bytes.resize(sizeof(LightningEmitterDesc), 0);
    const uint32_t kind = 4;
    std::memcpy(bytes.data(), &kind, 4);
    if (EmitterDescriptionFits(bytes.data(), bytes.size()) == 0) return 0;

    ParticleGroupDesc d;
    d.mappingA.tileWidth = bytes.size() > 40 ? float(bytes[40]) : 0.0f;
    std::unique_ptr<qzParticleRenderGroup> group(
        static_cast<qzParticleRenderGroup*>(qzCreateParticleRenderer(nullptr, d, 0)));
    qzTexture texture;
    texture.width = texture.height = 64;
    group->textureA = &texture;
    {
        std::unique_ptr<qzLightningEmitter> e(static_cast<qzLightningEmitter*>(qzCreateEmitter(4, nullptr)));
        Require(e != nullptr);
        // The run goes on when SetDescription returns false. Two points are the fewest that make a
        // segment.
        if (!e->SetDescription(bytes.data(), false) && e->pointsPerBolt >= 2 && e->boltCount > 0 &&
            e->bolts) {
            Require(e->PropertyCount() <= kLightningMaxProperties);
            e->AttachRenderGroup(group.get());
            // Replaces the draw mode with 0, 1 or 2, whatever the description set.
            e->drawMode = int32_t(bytes[8] % 3);
            Run(*e);

            std::vector<uint8_t> back(e->DescriptionSize());
            e->GetDescription(back.data());
            Require(EmitterDescriptionFits(back.data(), back.size()) != 0);
            std::unique_ptr<qzLightningEmitter> copy(
                static_cast<qzLightningEmitter*>(qzCreateEmitter(4, nullptr)));
            copy->SetDescription(back.data(), false);
            Require(copy->PropertyCount() == e->PropertyCount());
            // The original goes first, so a copy still leaning on its storage would be caught.
            e.reset();
            Run(*copy);
            copy->SetDescription(back.data(), true);
            Run(*copy);
        }
    }
    // Both emitters are destroyed by now, so each use of the group must have been given back.
    Require(group->userCount == 0);
    RunReleases();
    return 0;
}
