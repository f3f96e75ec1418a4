// Arbitrary bytes as a group emitter's stored description (kind 5, children named by index). The
// emitter takes it without reading outside the 216 bytes, lists at most eight described children,
// updates a few frames with balanced transform pushes, and its written-back description (the live
// form) makes a copy that updates the same way.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/particles/qzGroupEmitter.h"
#include "engine/render/qzTransformStack.h"
#include "fuzz/qzFuzzSupport.h"

namespace {

using qzFuzz::Require;

void Run(qzGroupEmitter& g) {
    for (int frame = 0; frame < 4; ++frame) {
        g.Update(1.0f / 60.0f);
        Require(qzTransformStack::Depth(qzTransformStack::kSceneStack) == -1);
        Require(g.activeCount + g.pendingCount == g.childCount);
        Require(g.LiveCount() == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(sizeof(GroupEmitterDesc), 0);
    std::memcpy(bytes.data(), data, size < bytes.size() ? size : bytes.size());
    // The live form holds emitter pointers and never comes from a file.
    GroupEmitterDesc d;
    std::memcpy(&d, bytes.data(), sizeof d);
    d.kind = 5;
    if (d.childrenByIndex == 0) d.childrenByIndex = 1;
    std::memcpy(bytes.data(), &d, sizeof d);

    std::unique_ptr<qzGroupEmitter> g(static_cast<qzGroupEmitter*>(qzCreateEmitter(5, nullptr)));
    Require(g != nullptr);
    g->SetDescription(bytes.data(), false);
    Require(g->describedCount <= kGroupMaxChildren);
    Require(g->childCount == 0);
    Run(*g);

    // Children without instances, then the live form copied into a second group.
    for (int i = 0; i < 3; ++i) {
        qzParticleEmitterBase* child = qzCreateEmitter(i == 2 ? 5 : 0, nullptr);
        child->active = 0;
        Require(g->AddChild(child, d.children[i].startDelay, d.children[i].depthBias));
    }
    Run(*g);
    std::vector<uint8_t> live(g->DescriptionSize());
    g->GetDescription(live.data());
    std::unique_ptr<qzGroupEmitter> copy(static_cast<qzGroupEmitter*>(qzCreateEmitter(5, nullptr)));
    copy->SetDescription(live.data(), false);
    Require(copy->childCount == 3);
    g.reset();
    Run(*copy);
    return 0;
}
