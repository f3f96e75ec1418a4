/*
 * Drives the dynamic buffer list through its per-frame flip and checks which of a buffer's two
 * copies a frame uploads. Flip(u) settles the copy for frame index u, moves the writer to the
 * other one and records an upload in render context u, which the tests read back record by record.
 * The two contexts are shared by the whole program, so the tests that flip empty them before and
 * after.
 */
#include "engine/render/qzDynamicBufferList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/render/qzGpuBuffer.h"
#include "engine/render/qzRenderContext.h"

namespace {

void ClearContexts() {
    for (uint32_t i = 0; i < 2; ++i) {
        qzRenderContext::Get(i).Rewind();
        qzRenderContext::Get(i).Reset();
    }
}

// The buffers whose upload the context of frame index u records.
std::vector<const qzGpuBuffer*> Uploads(uint32_t u) {
    std::vector<const qzGpuBuffer*> buffers;
    const qzRenderContext& context = qzRenderContext::Get(u);
    // Steps by one record size, so this works only while the context holds nothing but upload
    // records; the code check below catches anything else.
    for (const uint8_t* at = context.Start(); at < context.Cursor(); at += sizeof(qzCmdVertexBuffer)) {
        const auto* record = reinterpret_cast<const qzCmdVertexBuffer*>(at);
        EXPECT_EQ(record->code, uint32_t(kCmd_UploadDynamicBuffer));
        const qzGpuBuffer* buffer = record->buffer; // the record is packed: copy before binding
        buffers.push_back(buffer);
    }
    return buffers;
}

TEST(qzDynamicBufferList, AWrittenBufferAlternatesItsCopiesAndRecordsItsUpload) {
    ClearContexts();
    auto list = std::make_unique<qzDynamicBufferList>();
    qzGpuBuffer buffer;
    ASSERT_TRUE(list->Add(&buffer));
    const uint8_t expectedCopies[] = {0, 1, 0, 1};
    for (uint32_t frame = 0; frame < 4; ++frame) {
        const uint32_t u = frame & 1;
        EXPECT_EQ(buffer.writeCopy, expectedCopies[frame]);
        buffer.vertexCount = 10 + frame;
        buffer.written = 1;
        list->Flip(u);
        EXPECT_EQ(buffer.frameCopy[u], expectedCopies[frame]);
        EXPECT_EQ(buffer.writtenCounts[expectedCopies[frame]], 10 + frame);
        EXPECT_EQ(buffer.written, 0);
        EXPECT_EQ(Uploads(u), std::vector<const qzGpuBuffer*>{&buffer});
        // Frame 2 records into context 0 again; without the rewind it would still hold frame 0's
        // upload and the single-entry comparison would fail.
        qzRenderContext::Get(u).Rewind();
    }
    ClearContexts();
}

TEST(qzDynamicBufferList, ABufferNotWrittenKeepsWhatItUploadedLast) {
    ClearContexts();
    auto list = std::make_unique<qzDynamicBufferList>();
    qzGpuBuffer buffer;
    ASSERT_TRUE(list->Add(&buffer));
    buffer.written = 1;
    list->Flip(0); // frame index 0 uploads copy 0
    list->Flip(1); // not written: frame index 1 draws copy 0 too
    EXPECT_EQ(buffer.frameCopy[1], 0);
    EXPECT_TRUE(Uploads(1).empty());
    // The first flip moved the writer from copy 0 to copy 1, and the unwritten flip left it there.
    EXPECT_EQ(buffer.writeCopy, 1);
    ClearContexts();
}

// A writer that fills the buffer while frame index u is recorded, after the flip: whatever the update
// side did, it never touches the copy the frame before uploads, and that frame's context uploads it.
TEST(qzDynamicBufferList, AWriterWhileRecordingLeavesTheCopyTheFrameBeforeUploads) {
    ClearContexts();
    auto list = std::make_unique<qzDynamicBufferList>();
    qzGpuBuffer buffer;
    uint8_t copies[2][4] = {};
    buffer.cpuCopies[0] = copies[0];
    buffer.cpuCopies[1] = copies[1];
    buffer.capacity = 100;
    ASSERT_TRUE(list->Add(&buffer));
    // The second pass carries on with the buffer as the first left it, so writing starts from a
    // used state.
    for (bool updateWrites : {false, true})
        for (uint32_t frame = 0; frame < 4; ++frame) {
            SCOPED_TRACE(testing::Message() << "update writes " << updateWrites << ", frame " << frame);
            const uint32_t u = frame & 1;
            if (updateWrites) buffer.MarkWritten(5);
            list->Flip(u);
            const uint8_t before = buffer.frameCopy[u ^ 1];
            uint8_t* copy = buffer.RecordingCopy(u);
            EXPECT_NE(copy, buffer.cpuCopies[before]);
            buffer.MarkRecorded(qzRenderContext::Get(u), u, 7);
            EXPECT_EQ(buffer.cpuCopies[buffer.frameCopy[u]], copy);
            EXPECT_EQ(buffer.writtenCounts[buffer.frameCopy[u]], 7u);
            // Looks at the last record only, since with an update-side write the flip may already
            // have recorded an upload.
            EXPECT_EQ(Uploads(u).back(), &buffer);
            // The next frame's update side writes while this one is uploaded.
            EXPECT_NE(buffer.WriteCopy(), copy);
            qzRenderContext::Get(u).Rewind();
        }
    list->Remove(&buffer);
    // The arrays were declared after the buffer and so are gone before its destructor runs; it
    // must not find pointers to them.
    buffer.cpuCopies[0] = buffer.cpuCopies[1] = nullptr;
    ClearContexts();
}

// Removing a from a, b, c moves c into its slot, so the flip records c before b. Removing a buffer
// that was not added changes nothing.
TEST(qzDynamicBufferList, RemoveSwapsTheLastEntryIn) {
    auto list = std::make_unique<qzDynamicBufferList>();
    qzGpuBuffer a, b, c, stranger;
    list->Add(&a);
    list->Add(&b);
    list->Add(&c);
    list->Remove(&stranger);
    EXPECT_EQ(list->Count(), 3u);
    list->Remove(&a);
    EXPECT_EQ(list->Count(), 2u);
    ClearContexts();
    a.written = b.written = c.written = 1;
    list->Flip(0);
    EXPECT_EQ(Uploads(0), (std::vector<const qzGpuBuffer*>{&c, &b}));
    ClearContexts();
}

} // namespace
