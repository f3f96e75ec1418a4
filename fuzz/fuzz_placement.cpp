// Arbitrary bytes as a placement file loaded by a spawner: Start relocates it through the resource
// manager or refuses it and leaves the bytes as they were; a second spawner on the same file never
// rewrites it again; every record the relocated file lists lies inside it, and spawning from those
// records (with the file as their bounds) reads nothing outside it. Every record of the first record
// table is then taken as a path: the check refuses it or every point of it and every mover's motion
// along it reads inside the file.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "engine/core/qzEngineServices.h"
#include "engine/core/qzServices.h"
#include "engine/object/qzDescriptorRecords.h"
#include "engine/object/qzEntitySpawner.h"
#include "engine/object/qzGameObject.h"
#include "engine/object/qzObjectFactory.h"
#include "engine/object/qzPathMover.h"
#include "engine/object/qzTransformComponent.h"
#include "engine/resource/qzRelocation.h"
#include "engine/resource/qzResourceManager.h"
#include "fuzz/qzFuzzSupport.h"

namespace {

using qzFuzz::Require;

std::span<const uint8_t> g_file;

// The factory with the file's bounds, so a record that runs out of the file makes nothing.
qzObject* CreateChecked(uint32_t typeHash, const void* descriptor, qzGameObject* parent) {
    return qzCreateObject(typeHash, parent, descriptor, g_file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool installed = [] {
        qzInstallObjectFactory();
        qzEngineServices::Get().createObjectByTypeHash = &CreateChecked;
        return true;
    }();
    (void)installed;
    if (size == 0 || size > (1u << 20)) return 0;
    std::vector<uint64_t> words(size / 8 + 1);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(words.data());
    memcpy(bytes, data, size);
    g_file = {bytes, size};

    qzResourceManager resources;
    qzServices::Set(qzServices::kSlot_ResourceManager, &resources);
    if (resources.Acquire("fuzz.ds", bytes, uint32_t(size))) {
        qzGameObject owner;
        auto* spawner = new qzEntitySpawner;
        owner.AddComponent(spawner);
        spawner->SetPlacementFileName("fuzz.ds");
        spawner->Start();
        qzResourceHandle* handle = spawner->GetPlacementFile();
        Require(handle != nullptr);
        const bool relocated = (handle->flags & kResourceRelocated) != 0;
        if (!relocated) Require(memcmp(bytes, data, size) == 0);
        if (relocated && data[0] == 0) {
            // What Start relocated may be spawned from: every listed record lies in the file.
            for (qzDescriptorTable table : {qzDescriptorTable::D, qzDescriptorTable::A}) {
                for (uint32_t i = 0; i < DescriptorSetCount(bytes, table); ++i) {
                    uint8_t* record = DescriptorSetEntry(bytes, table, i);
                    Require(record >= bytes && size_t(record - bytes) + kDescriptorMinSize <= size);
                    spawner->AddSpawnRecord(record, nullptr, nullptr);
                }
            }
            const std::span<const uint8_t> file(bytes, size);
            for (uint32_t i = 0; i < DescriptorSetCount(bytes, qzDescriptorTable::B); ++i) {
                const uint8_t* record = DescriptorSetEntry(bytes, qzDescriptorTable::B, i);
                const qzPath path = PathSpline::Check(record, file);
                if (!path.IsValid()) continue;
                for (float u : {0.0f, 0.25f, 0.5f, 0.999f, 1.0f}) PathSpline::Evaluate(path, u);
                qzGameObject mover_owner;
                mover_owner.AddComponent(new qzTransformComponent);
                auto* mover = new qzPathMover;
                mover_owner.AddComponent(mover);
                Require(mover->SetPath(record, file));
                mover->SetTiming(0.5f, 0.25f, i % 2 ? 0.1f : 0.0f, 0.1f);
                mover->SetEndMode(i % 4);
                mover->Begin();
                for (int frame = 0; frame < 20; ++frame) mover_owner.Update(0.1f);
            }
            std::vector<uint8_t> after(bytes, bytes + size);
            qzEntitySpawner again;
            again.SetPlacementFileName("fuzz.ds");
            again.Start();
            Require(memcmp(after.data(), bytes, size) == 0);
            owner.Update(1.0f / 60.0f);
            for (qzGameObject* child = owner.FirstChild(); child; child = child->NextSibling())
                child->RequestDestroy();
            qzGameObject::PurgeDestroyed(&owner);
        }
    }
    qzServices::ClearIf(qzServices::kSlot_ResourceManager, &resources);
    return 0;
}
