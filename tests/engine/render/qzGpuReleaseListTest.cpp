/*
 * Exercises the byte-stream release list. Queue appends a record made of a kind, optional flag
 * bytes and an object pointer. Run then walks the records in queue order, destroys what they point
 * to and returns how many it handled. Rewind empties the list, so a second Run finds nothing to
 * destroy twice. Destruction is observed through a counting object and the fake device's event
 * log.
 */
#include "engine/render/qzGpuReleaseList.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/render/qzGpuBuffer.h"
#include "engine/render/qzIndexBuffer.h"
#include "engine/render/qzTexture.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/LogCapture.h"

namespace gpu_release_list_test {

// Shared by the tests here and not reset between them, so a test that checks it zeroes it first.
int g_deleted = 0;
struct Counted : qzGpuReleasable {
    ~Counted() override { ++g_deleted; }
};

TEST(qzGpuReleaseList, RecordsAreEightOrTwelveBytesPlusTheWiderPointer) {
    // Kinds 1, 6, 8, 9 carry the object only; the others three flag bytes and a pad byte.
    const uint32_t sizes[qzGpuReleaseList::kKindCount] = {16, 12, 16, 16, 16, 16, 12, 16, 12, 12};
    // A fresh list per kind makes Used() the size of one record: 4 bytes of kind plus an 8-byte
    // pointer gives 12, and 4 more bytes of flags and padding give 16.
    for (uint32_t kind = 0; kind < qzGpuReleaseList::kKindCount; ++kind) {
        qzGpuReleaseList list(64);
        ASSERT_TRUE(list.Queue(kind, nullptr));
        EXPECT_EQ(list.Used(), sizes[kind]) << "kind " << kind;
    }
    LogCapture log;
    qzGpuReleaseList list(64);
    EXPECT_FALSE(list.Queue(10, nullptr));
    EXPECT_EQ(list.Used(), 0u);
}

TEST(qzGpuReleaseList, RunDestroysWhatWasQueuedOnce) {
    render_test::FakeRenderDevice rd;
    ASSERT_TRUE(rd.created);
    sys::gpu::Device* d = rd.fake;
    auto* texture = new qzTexture;
    ASSERT_EQ(d->CreateTexture(4, 4, 1, 0, sys::gpu::Format::kA8R8G8B8, sys::gpu::Pool::kDefault,
                               &texture->deviceTexture),
              sys::gpu::Result::kOk);
    rd.Alias("TEX");
    auto* vertices = new qzGpuBuffer;
    ASSERT_EQ(d->CreateVertexBuffer(64, 0, sys::gpu::Pool::kDefault, &vertices->deviceBuffer),
              sys::gpu::Result::kOk);
    rd.Alias("VB");
    auto* indices = new qzIndexBuffer;
    ASSERT_EQ(d->CreateIndexBuffer(64, 0, sys::gpu::Format::kIndex16, sys::gpu::Pool::kDefault,
                                   &indices->deviceBuffer),
              sys::gpu::Result::kOk);
    rd.Alias("IB");
    g_deleted = 0;

    qzGpuReleaseList list(0x1000);
    ASSERT_TRUE(list.Queue(qzGpuReleaseList::kKind_Texture, texture, 0, 0, 1));
    ASSERT_TRUE(list.Queue(qzGpuReleaseList::kKind_Object, vertices));
    ASSERT_TRUE(list.Queue(qzGpuReleaseList::kKind_DeviceObject, indices));
    ASSERT_TRUE(list.Queue(qzGpuReleaseList::kKind_Renderable, new Counted));
    ASSERT_TRUE(list.Queue(qzGpuReleaseList::kKind_Object7, new Counted));
    ASSERT_TRUE(list.Queue(qzGpuReleaseList::kKind_None, nullptr));
    ASSERT_TRUE(list.Queue(qzGpuReleaseList::kKind_Object, nullptr)); // skipped
    // Run counts records, not deletions, so the None record and the null object are part of the
    // seven.
    EXPECT_EQ(list.Run(), 7u);
    EXPECT_EQ(g_deleted, 2);
    // The events come in queue order; the two Counted objects own no device object and leave no
    // event.
    EXPECT_EQ(rd.Take(), (std::vector<std::string>{"Destroyed(TEX)", "Destroyed(VB)", "Destroyed(IB)"}));
    list.Rewind();
    EXPECT_EQ(list.Run(), 0u);
    EXPECT_EQ(g_deleted, 2);
}

TEST(qzGpuReleaseList, AFullListRefusesWithALogLine) {
    LogCapture log;
    // The first record takes at least 12 of the 20 bytes, leaving at most 8, less than the
    // smallest record needs.
    qzGpuReleaseList list(20);
    EXPECT_TRUE(list.Queue(qzGpuReleaseList::kKind_None, nullptr));
    EXPECT_FALSE(list.Queue(qzGpuReleaseList::kKind_Texture, nullptr));
    EXPECT_TRUE(log.Contains("do not fit"));
    EXPECT_EQ(list.Run(), 1u);
}

TEST(qzGpuReleaseList, AnUnreadableRecordEndsTheRun) {
    LogCapture log;
    g_deleted = 0;
    qzGpuReleaseList list(64);
    ASSERT_TRUE(list.Queue(qzGpuReleaseList::kKind_Renderable, new Counted));
    const uint32_t bad = 12;
    // Writes a bare kind straight into the stream, since Queue refuses a kind that is out of
    // range. Advance is what makes the four bytes part of the list.
    std::memcpy(list.Reserve(4), &bad, 4);
    list.Advance(4);
    // Only the good record in front of the unreadable one is counted.
    EXPECT_EQ(list.Run(), 1u);
    EXPECT_EQ(g_deleted, 1);
    EXPECT_TRUE(log.Contains("unreadable record"));
}

TEST(qzGpuReleaseList, FormsThatComeLaterAreLoggedAndLeftAlone) {
    LogCapture log;
    // Lives on the stack, so a Run that deleted it would be an error in itself; its own destructor
    // runs only after the checks.
    Counted kept;
    g_deleted = 0;
    qzGpuReleaseList list(64);
    ASSERT_TRUE(list.Queue(qzGpuReleaseList::kKind_Object, &kept, 1)); // an array form
    ASSERT_TRUE(list.Queue(qzGpuReleaseList::kKind_ObjectPair, &kept));
    EXPECT_EQ(list.Run(), 2u);
    EXPECT_EQ(g_deleted, 0);
    EXPECT_EQ(log.Lines().size(), 2u);
}

} // namespace gpu_release_list_test
