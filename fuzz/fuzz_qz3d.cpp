// Model files: arbitrary bytes (first byte even), or a written model with bytes overwritten (first byte
// odd: each following 5 bytes {u32 offset, u8 value} change one byte). The file is checked and
// relocated; a refused file stays byte for byte as it was and a model built from it has no groups.
// An accepted one is loaded by the model component, updated at several times, and every named
// property group is read at those times: each value read lies inside the file.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/qzHash.h"
#include "engine/core/qzServices.h"
#include "engine/object/qzModel.h"
#include "engine/render/ModelFile.h"
#include "engine/render/qzGpuHandleTable.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/resource/qzResourceManager.h"
#include "sys/gpu/FakeDevice.h"
#include "tools/qzModelWriter.h"
#include "fuzz/qzFuzzSupport.h"

namespace {

using qzFuzz::Require;

struct FakeRenderer {
    FakeRenderer() {
        sys::gpu::InstallFakeDrivers(&control);
        qzRenderConfig config;
        config.word480p = true;
        if (!device.Create(config)) std::abort();
        device.Publish();
        qzRenderList::Init();
    }
    sys::gpu::FakeControl control;
    qzRenderDevice device;
    qzRenderContext context{1u << 20};
};

uint32_t Hash(const char* name) {
    return HashString(name, strlen(name));
}

// A model with every record kind: resources, two node groups (one with node data and ids), a
// skeleton with two tracks and property groups with and without key times.
std::vector<uint8_t> Seed() {
    qzModelSpec spec;
    qzGpuResourceRecordSpec texture{1, 0x51u, 1, 2, 2, 1, 0, 0, 0, 0, std::vector<uint8_t>(16, 0xFF)};
    qzGpuResourceRecordSpec vertices{2, 0x52u, 1, 0, 0, 0, 3, 0, 0, 0, std::vector<uint8_t>(72, 0)};
    qzGpuResourceRecordSpec indices{3, 0x53u, 1, 0, 0, 1, 3, 0, 0, 0, {0, 0, 1, 0, 2, 0}};
    spec.resources = {texture, vertices, indices};
    qzModelMeshSpec mesh;
    mesh.textureKey[0] = 0x51u, mesh.vertexKey[0] = 0x52u, mesh.indexKey[0] = 0x53u;
    mesh.textureKey[1] = mesh.vertexKey[1] = mesh.indexKey[1] = 1;
    qzModelNodeGroupSpec group;
    group.meshes = {mesh};
    group.nodeIds = {1, 2};
    group.nodeDataChild = true;
    qzModelPropertySpec active{Hash("active"), 3, qzModelWriter::Ints({0, 1, 0}), {0, 0.5f, 1}};
    qzModelPropertySpec shape{Hash("shape"), 8, std::vector<uint8_t>(24, 0), {}};
    group.propertyGroups = {{Hash("attack_collision"), {active, shape}}};
    qzModelNodeGroupSpec second;
    second.id = 2;
    second.meshes = {mesh};
    spec.groups = {group, second};
    spec.hasSkeleton = true;
    spec.skeleton.length = 1.0f;
    qzModelTrackSpec root{
        1, -1, 0, {{0, {0, 0, 0}}, {1, {1, 0, 0}}}, {{0, kIdentityQuat}, {1, kIdentityQuat}}};
    qzModelTrackSpec child{2, 0, 1, {{0, {0, 1, 0}}}, {}};
    spec.skeleton.tracks = {root, child};
    spec.skeleton.propertyGroups = {{Hash("light"), {active}}};
    return qzModelWriter::Write(spec);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FakeRenderer renderer;
    static const std::vector<uint8_t> seed = Seed();
    if (size > (1u << 20)) return 0;
    std::vector<uint8_t> bytes;
    if (size && (data[0] & 1)) {
        bytes = seed;
        for (size_t at = 1; at + 5 <= size; at += 5) {
            uint32_t offset;
            memcpy(&offset, data + at, 4);
            bytes[offset % bytes.size()] = data[at + 4];
        }
    } else {
        bytes.assign(data, data + size);
    }
    // An exact-size copy, so the address sanitizer sees any read past the end.
    const std::vector<uint8_t> original = bytes;
    uint8_t empty = 0;

    qzResourceManager manager;
    qzServices::Set(qzServices::kSlot_ResourceManager, &manager);
    qzResourceHandle* file =
        manager.Acquire("fuzz:a.qz3d", bytes.empty() ? &empty : bytes.data(), uint32_t(bytes.size()));
    const uint32_t slots = qzGpuHandleTable::Global().UsedCount();
    {
        qzModel model("fuzz:a.qz3d", nullptr, nullptr);
        const bool accepted = (file->flags & kResourceRelocated) != 0;
        if (!accepted) {
            Require(bytes == original);
            Require(model.GroupCount() == 0);
        }
        qzAnimEntryRef attack, light;
        model.FindNamedEntry(attack, "attack_collision");
        model.FindNamedEntry(light, "light");
        const uint8_t* begin = bytes.data();
        const uint8_t* end = begin + bytes.size();
        qzRenderLayer* scene = qzRenderList::Layer(qzRenderLayer::kBit_Scene);
        for (float t : {0.0f, 0.25f, 0.75f, 1.5f, -1.0f}) {
            model.SetTime(t);
            model.Update(0.1f);
            // Every mesh recorded as its layer would.
            for (const qzModelNodeGroup* g = &model.FirstGroup(); g && model.GroupCount(); g = g->next)
                for (qzMeshRenderable* mesh = g->meshes; mesh; mesh = mesh->next) {
                    renderer.context.Rewind();
                    renderer.context.Reset();
                    mesh->Draw(*scene, renderer.context);
                }
            for (qzAnimEntryRef* ref : {&attack, &light})
                for (const char* name : {"active", "shape"})
                    for (uint32_t elementSize : {4u, 24u}) {
                        qzAnimLookupCache cache;
                        ref->FindProperty(cache, name);
                        if (ref->GetValueType(cache) == ModelFile::kValue_None) continue;
                        const uint8_t* value = ref->GetValueAtTime(cache, elementSize);
                        Require(!value || (value >= begin && value + elementSize <= end));
                    }
        }
    }
    for (uint32_t i = 0; i < 2; ++i) {
        qzGpuReleaseList::Get(i).Run();
        qzGpuReleaseList::Get(i).Rewind();
    }
    Require(qzGpuHandleTable::Global().UsedCount() == slots);
    manager.Release(file);
    // The fake device keeps every call it was given until they are taken.
    if (renderer.control.lastDevice) renderer.control.lastDevice->TakeCalls();
    qzServices::ClearIf(qzServices::kSlot_ResourceManager, &manager);
    return 0;
}
