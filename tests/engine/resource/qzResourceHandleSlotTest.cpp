#include <gtest/gtest.h>

#include <memory>

#include "engine/resource/qzResourceHandleSlot.h"
#include "engine/resource/qzResourceManager.h"

namespace {

uint8_t g_bytes[16] = {};

} // namespace

TEST(qzResourceHandleSlot, HoldsOneReferenceAndReleasesItThroughItsManager) {
    qzResourceManager resources;
    qzResourceHandle* first = resources.Acquire("a.bin", g_bytes, sizeof g_bytes);
    qzResourceHandleSlot slot;
    slot.Hold(&resources, resources.Acquire("a.bin", g_bytes, sizeof g_bytes));
    EXPECT_EQ(slot.Handle(), first);
    EXPECT_EQ(slot.Owner(), &resources);
    EXPECT_EQ(first->RefCount(), 2);

    // Holding the same handle again hands the new reference over and gives the old one back.
    slot.Hold(&resources, resources.Acquire("a.bin", g_bytes, sizeof g_bytes));
    EXPECT_EQ(first->RefCount(), 2);

    // Holding another handle releases the first.
    qzResourceHandle* second = resources.Acquire("b.bin", g_bytes, sizeof g_bytes);
    slot.Hold(&resources, second);
    EXPECT_EQ(slot.Handle(), second);
    EXPECT_EQ(first->RefCount(), 1);

    slot.Release();
    EXPECT_EQ(slot.Handle(), nullptr);
    EXPECT_EQ(slot.Owner(), nullptr);
    EXPECT_EQ(resources.HandleCount(), 1u); // "b.bin" had only the slot's reference
    slot.Release();
    EXPECT_EQ(first->RefCount(), 1);
    resources.Release(first);
}

TEST(qzResourceHandleSlot, AManagerThatGoesFirstEmptiesItsSlots) {
    auto gone = std::make_unique<qzResourceManager>();
    // On the heap: slots left holding would be leaked here rather than torn down through a dead manager.
    auto text = std::make_unique<qzResourceHandleSlot>();
    auto types = std::make_unique<qzResourceHandleSlot>();
    text->Hold(gone.get(), gone->Acquire("a.bin", g_bytes, sizeof g_bytes));
    types->Hold(gone.get(), gone->Acquire("b.bin", g_bytes, sizeof g_bytes));
    gone.reset();
    if (text->Handle() || text->Owner() || types->Handle() || types->Owner()) {
        (void)text.release();
        (void)types.release();
        FAIL() << "a slot still holds a handle of a manager that is gone";
    }

    // The next load holds the new manager's handle without reaching the old manager.
    qzResourceManager next;
    qzResourceHandle* handle = next.Acquire("a.bin", g_bytes, sizeof g_bytes);
    text->Hold(&next, handle);
    EXPECT_EQ(text->Handle(), handle);
    EXPECT_EQ(handle->RefCount(), 1);
    text->Release();
    EXPECT_EQ(next.HandleCount(), 0u);
}

TEST(qzResourceHandleSlot, ASlotThatGoesFirstReleasesAndLeavesTheManager) {
    qzResourceManager resources;
    qzResourceHandle* handle = resources.Acquire("a.bin", g_bytes, sizeof g_bytes);
    {
        auto slot = std::make_unique<qzResourceHandleSlot>();
        slot->Hold(&resources, resources.Acquire("a.bin", g_bytes, sizeof g_bytes));
        EXPECT_EQ(handle->RefCount(), 2);
    }
    // The manager's teardown below must not reach the slot that is gone.
    EXPECT_EQ(handle->RefCount(), 1);
    resources.Release(handle);
}
