// Arbitrary bytes as the state table, loaded through the resource manager and the state manager.
// Loading either refuses the table and leaves it byte for byte as it was, or every record's name and
// state data lie inside it and every name is found again (the first record of a name wins); a second
// load changes nothing. Requests for indices outside the table are refused; switches to the first
// states run to their end, through any wait states, and stay there.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/qzServices.h"
#include "engine/resource/qzResourceManager.h"
#include "engine/state/qzStateManager.h"
#include "fuzz/FuzzBuffer.h"

namespace {

void CheckRecords(Buffer& blob) {
    const uint32_t count = qzStateManager::RecordCount();
    for (uint32_t i = 0; i < count; ++i) {
        const qzStateRecord record = qzStateManager::GetStateRecord(int32_t(i));
        Require(Inside(blob, record.name, 1));
        const void* end = memchr(record.name, 0, qzStateTableEntry::kNameSize);
        Require(end != nullptr);
        Require(Inside(blob, record.name, size_t(static_cast<const char*>(end) - record.name) + 1));
        Require(Inside(blob, record.stateData, qzStateTableEntry::kStateDataSize));
        const int32_t found = qzStateManager::FindState(record.name);
        Require(found >= 0 && uint32_t(found) <= i);
        Require(qzStateManager::GetStateRecord(found).nameHash == record.nameHash);
    }
    Require(qzStateManager::GetStateRecord(-1).kind == 0xffff);
    Require(qzStateManager::GetStateRecord(int32_t(count)).argument == 0xffffffffu);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT32_MAX) return 0;
    Buffer blob(data, size);
    {
        qzResourceManager resources;
        qzServices::Set(qzServices::kSlot_ResourceManager, &resources);
        qzStateManager::Init();
        qzResourceHandle* handle =
            resources.Acquire(qzStateManager::kStateTableName, blob.data(), uint32_t(blob.size));

        if (!qzStateManager::LoadStateTable()) {
            Require(qzStateManager::RecordCount() == 0);
            Require(size == 0 || memcmp(blob.data(), data, size) == 0);
        } else {
            CheckRecords(blob);
            const uint32_t count = qzStateManager::RecordCount();
            const std::vector<uint8_t> relocated(blob.data(), blob.data() + blob.size);
            Require(qzStateManager::LoadStateTable());
            Require(qzStateManager::RecordCount() == count);
            Require(memcmp(relocated.data(), blob.data(), blob.size) == 0);
            CheckRecords(blob);

            qzStateManager::SetActive(true);
            Require(!qzStateManager::RequestState(-1));
            Require(!qzStateManager::RequestState(int32_t(count)));
            for (uint32_t i = 0; i < count && i < 4; ++i) {
                const int32_t before = qzStateManager::CurrentState();
                if (!qzStateManager::RequestState(int32_t(i))) {
                    // Refused: only a wait state the wait states alone have just passed through.
                    Require(qzStateManager::GetStateRecord(int32_t(i)).kind == kStateKind_Wait);
                    Require(!qzStateManager::IsSwitching() && qzStateManager::CurrentState() == before);
                    continue;
                }
                // Each wait state passes on within four frames, and none is passed twice before another
                // state runs: the switch settles (two frames in a row without a switch) within the
                // table's length, and stays settled.
                uint64_t quiet = 0;
                for (uint64_t frame = 0; frame < 4 * (uint64_t(count) + 2) && quiet < 2; ++frame) {
                    qzStateManager::Update();
                    quiet = qzStateManager::IsSwitching() ? 0 : quiet + 1;
                }
                Require(quiet == 2);
                for (int frame = 0; frame < 4; ++frame) {
                    qzStateManager::Update();
                    Require(!qzStateManager::IsSwitching());
                }
                Require(qzStateManager::CurrentState() >= 0 &&
                        uint32_t(qzStateManager::CurrentState()) < count);
            }
        }
        qzStateManager::Init();
        qzServices::ClearIf(qzServices::kSlot_ResourceManager, &resources);
        resources.Release(handle);
    }
    return 0;
}
