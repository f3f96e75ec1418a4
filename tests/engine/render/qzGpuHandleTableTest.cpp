/*
 * Checks how a GPU handle table gives out slots by key pair, counts their holders and lets go of
 * their data. TestLoader and RecordRelease replace real creation and release: the loader allocates
 * a slot for the keys it is asked for and notes the call, and the release callback appends the
 * pointer it gets to a global list. That list outlives a single test, so the fixture empties it
 * before each one. The last two tests go through qzGpuHandleRef, which turns a resource into a
 * held slot and drops it at the end of its scope.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/qzHash.h"
#include "engine/render/qzGpuHandleTable.h"
#include "engine/resource/qzResourceManager.h"
#include "tests/support/LogCapture.h"

namespace gpu_handle_table_test {

// The release callback is a plain function that gets only the data pointer, so it has no fixture
// to write to and records here.
std::vector<void*> g_released;

void RecordRelease(void* data) {
    g_released.push_back(data);
}

struct LoaderLog {
    int calls = 0;
    uint32_t key0 = 0, key1 = 0;
    int object = 0;
};

// The slot leaves with the one holder Allocate gave it, and that holder passes to the caller of
// FindOrLoad. Its data points into the LoaderLog, so the log must live until the slot has been
// released.
qzGpuHandleSlot* TestLoader(qzGpuHandleTable* table, void* context, uint32_t key0, uint32_t key1) {
    auto* log = static_cast<LoaderLog*>(context);
    ++log->calls;
    log->key0 = key0;
    log->key1 = key1;
    return table->Allocate(key0, key1, &log->object, RecordRelease, nullptr);
}

class qzGpuHandleTableTest : public ::testing::Test {
protected:
    void SetUp() override { g_released.clear(); }
    std::unique_ptr<qzGpuHandleTable> m_table = std::make_unique<qzGpuHandleTable>();
};


TEST_F(qzGpuHandleTableTest, AllocateTakesTheFirstFreeSlotUntilFull) {
    std::vector<qzGpuHandleSlot*> slots;
    for (uint32_t i = 0; i < qzGpuHandleTable::kSlotCount; ++i) {
        // The pairs run from (1, 1) to (1, 2048), so no two slots share their keys.
        qzGpuHandleSlot* slot = m_table->Allocate(1, i + 1, nullptr, nullptr, nullptr);
        ASSERT_NE(slot, nullptr) << i;
        EXPECT_EQ(slot, m_table->SlotAt(i));
        EXPECT_EQ(slot->refCount, 1);
        slots.push_back(slot);
    }
    LogCapture log;
    EXPECT_EQ(m_table->Allocate(2, 1, nullptr, nullptr, nullptr), nullptr);
    EXPECT_TRUE(log.Contains("all 2048 slots in use"));

    // Slot 5 is now the only free one in a full table, so the next Allocate has to return it and
    // the count is back at 2048.
    m_table->Drop(slots[5]);
    EXPECT_EQ(m_table->Allocate(3, 3, nullptr, nullptr, nullptr), slots[5]);
    EXPECT_EQ(m_table->UsedCount(), qzGpuHandleTable::kSlotCount);
}

TEST_F(qzGpuHandleTableTest, KeysZeroZeroAreRefused) {
    LogCapture log;
    // A freed slot has both keys at zero, so this pair marks a free slot and can't name a used
    // one.
    EXPECT_EQ(m_table->Allocate(0, 0, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(m_table->FindOrLoad(0, 0), nullptr);
    EXPECT_EQ(m_table->UsedCount(), 0u);
}

TEST_F(qzGpuHandleTableTest, LastDropCallsReleaseAndFreesTheSlot) {
    int object = 0;
    qzGpuHandleDescriptor descriptor{2, 1, nullptr};
    qzGpuHandleSlot* slot = m_table->Allocate(7, 9, &object, RecordRelease, &descriptor);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->descriptor, &descriptor);
    // A hit adds a holder, from 1 to 2, so the first Drop below must leave the object alone and
    // the second releases it.
    EXPECT_EQ(m_table->FindOrLoad(7, 9), slot);
    EXPECT_EQ(slot->refCount, 2);
    m_table->Drop(slot);
    EXPECT_TRUE(g_released.empty());
    m_table->Drop(slot);
    ASSERT_EQ(g_released.size(), 1u);
    EXPECT_EQ(g_released[0], &object);
    EXPECT_EQ(slot->key0, 0u);
    EXPECT_EQ(slot->key1, 0u);
    EXPECT_EQ(slot->data, nullptr);
    EXPECT_EQ(m_table->UsedCount(), 0u);
}

TEST_F(qzGpuHandleTableTest, FindOrLoadUsesTheLoaderForUnknownKeys) {
    EXPECT_EQ(m_table->Loader(), &ReturnEmptyHandle);
    EXPECT_EQ(m_table->FindOrLoad(4, 5), nullptr); // the default loader makes nothing

    LoaderLog log;
    m_table->SetLoader(TestLoader, &log);
    qzGpuHandleSlot* slot = m_table->FindOrLoad(4, 5);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(log.key0, 4u);
    EXPECT_EQ(log.key1, 5u);
    EXPECT_EQ(slot->refCount, 1); // the caller's; the loader's was handed over
    EXPECT_EQ(m_table->FindOrLoad(4, 5), slot);
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(slot->refCount, 2);
    m_table->Drop(slot);
    m_table->Drop(slot);
    EXPECT_EQ(g_released, std::vector<void*>{&log.object});
}

TEST_F(qzGpuHandleTableTest, RefAssignHoldsTheResourceSlotAndDropsThePrevious) {
    LoaderLog log;
    m_table->SetLoader(TestLoader, &log);
    qzResourceManager manager;
    std::string a = "a", b = "b";
    qzResourceHandle* first = manager.Acquire("tex:first.tex", reinterpret_cast<uint8_t*>(a.data()), 1);
    qzResourceHandle* second = manager.Acquire("tex:second.tex", reinterpret_cast<uint8_t*>(b.data()), 1);
    {
        qzGpuHandleRef ref(m_table.get());
        ref.Assign(first);
        ASSERT_NE(ref.Get(), nullptr);
        // With no mapper set, key0 is the hash of the 13-character resource name and key1 is the
        // resource's flags.
        EXPECT_EQ(ref.Get()->key0, HashString("tex:first.tex", 13));
        EXPECT_EQ(ref.Get()->key1, first->flags);
        qzGpuHandleSlot* held = ref.Get();
        ref.Assign(first); // the same resource keeps its slot
        EXPECT_EQ(ref.Get(), held);
        EXPECT_EQ(held->refCount, 1);
        EXPECT_TRUE(g_released.empty());

        ref.Assign(second);
        EXPECT_NE(ref.Get(), held);
        EXPECT_EQ(g_released.size(), 1u); // the first slot went with its last holder
        EXPECT_EQ(log.calls, 2);
    }
    EXPECT_EQ(g_released.size(), 2u);
    EXPECT_EQ(m_table->UsedCount(), 0u);
    manager.Release(first);
    manager.Release(second);
}


// The reference takes over the holder that a mapper returns, so the mapper has to add one. Without
// AddRef the reference would drop the test's own holder at the end of its scope; with it the count
// goes 1, 2, 1.
qzGpuHandleSlot* MapToFixedSlot(qzGpuHandleTable* table, void* context, const qzResourceHandle*) {
    auto* slot = static_cast<qzGpuHandleSlot*>(context);
    table->AddRef(slot);
    return slot;
}


TEST_F(qzGpuHandleTableTest, ResourceMapperReplacesTheDefaultLookup) {
    qzGpuHandleSlot* fixed = m_table->Allocate(11, 12, nullptr, nullptr, nullptr);
    m_table->SetResourceMapper(MapToFixedSlot, fixed);
    qzResourceManager manager;
    std::string bytes = "x";
    qzResourceHandle* resource = manager.Acquire("any.bin", reinterpret_cast<uint8_t*>(bytes.data()), 1);
    {
        qzGpuHandleRef ref(m_table.get());
        ref.Assign(resource);
        EXPECT_EQ(ref.Get(), fixed);
        EXPECT_EQ(fixed->refCount, 2);
    }
    EXPECT_EQ(fixed->refCount, 1);
    manager.Release(resource);
}

} // namespace gpu_handle_table_test
