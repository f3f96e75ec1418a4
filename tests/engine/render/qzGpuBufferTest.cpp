// Vertex and index buffers over the recording device: creation by each constructor, the dynamic
// buffers' double-buffered upload through the flip and the command stream, and release after the frame.
#include "engine/render/qzGpuBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/render/qzDynamicBufferList.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzIndexBuffer.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzVertexBuffer.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace sys::gpu;

// Contexts and release lists are reached through static Get calls and outlive a test, so both
// frame indices are emptied to keep one test's commands and pending releases out of the next.
void ClearFrames() {
    for (uint32_t i = 0; i < 2; ++i) {
        qzRenderContext::Get(i).Rewind();
        qzRenderContext::Get(i).Reset();
        qzGpuReleaseList::Get(i).Rewind();
    }
}

// Copies the device buffer's bytes while it is locked, since the pointer is good only until
// Unlock. A null buffer or a failed lock gives an empty vector. The lock and unlock are recorded
// by the device like other calls, so callers that compare calls afterwards drain them with Take
// first.
template <class Buffer> std::vector<uint8_t> Contents(Buffer* buffer) {
    void* data = nullptr;
    if (!buffer || Failed(buffer->Lock(0, 0, &data, lock::kReadOnly))) return {};
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    std::vector<uint8_t> contents(bytes, bytes + buffer->GetSize());
    buffer->Unlock();
    return contents;
}

// Values wrap at 256, and since 7 is odd they repeat only after 256 bytes, so shifted or misplaced
// data shows up. With seed 40 the bytes run 40, 47, 54 and reach 1 at index 31.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(seed + i * 7);
    return bytes;
}

// Publishes the recording device, because the buffer factories take no device argument and fail
// without a published one. It is unpublished again after each test so that the next fixture can
// publish its own.
class GpuBufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_rd.created);
        m_rd.device.Publish();
        ClearFrames();
    }
    void TearDown() override {
        ClearFrames();
        m_rd.device.Unpublish();
    }

    // Runs the release list of frame index u as the GPU worker does after that frame.
    void RunReleases(uint32_t u) {
        qzGpuReleaseList& list = qzGpuReleaseList::Get(u);
        list.Run();
        list.Rewind();
    }

    render_test::FakeRenderDevice m_rd;
};

TEST_F(GpuBufferTest, EachMeshFactoryCopiesItsDataInItsFormat) {
    struct Case {
        uint32_t layout;
        int32_t format;
        uint32_t stride;
    };
    // Layout, expected vertex format and stride. The layouts run from 0 to 8 without a gap, which
    // makes 9 the first one to be refused below.
    const Case cases[] = {{0, 9, 24},  {1, 20, 32}, {2, 24, 28}, {3, 22, 36}, {4, 11, 40},
                          {5, 21, 48}, {6, 25, 44}, {7, 23, 52}, {8, 10, 28}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        // Drops what the previous round recorded while reading and deleting its buffer, so that
        // calls[0] is this round's creation.
        m_rd.Take();
        const std::vector<uint8_t> data = Pattern(3 * c.stride, uint8_t(c.layout));
        qzVertexBuffer* buffer = qzVertexBuffer::CreateMesh(c.layout, 3, data.data());
        ASSERT_NE(buffer, nullptr);
        const std::vector<std::string> calls = m_rd.Take();
        ASSERT_FALSE(calls.empty());
        // Compares only the call itself, up to its closing bracket. Without a bracket, npos + 1
        // wraps to 0 and the empty string fails the comparison. Layout 0 asks for 3 * 24 = 72
        // bytes.
        EXPECT_EQ(calls[0].substr(0, calls[0].find(')') + 1),
                  "CreateVertexBuffer(" + std::to_string(3 * c.stride) + ", 0x8, 0)");
        EXPECT_EQ(buffer->vertexFormat, c.format);
        EXPECT_EQ(buffer->stride, c.stride);
        EXPECT_EQ(buffer->flags, qzGpuBuffer::kFlag_InitialData);
        EXPECT_EQ(buffer->capacity, 3u);
        EXPECT_EQ(buffer->vertexCount, 3u);
        // Mesh data goes straight to the device buffer; only dynamic buffers keep copies on the
        // CPU side.
        EXPECT_EQ(buffer->cpuCopies[0], nullptr);
        EXPECT_EQ(Contents(buffer->deviceBuffer), data);
        delete buffer;
    }
    LogCapture log;
    EXPECT_EQ(qzVertexBuffer::CreateMesh(9, 3, Pattern(96, 0).data()), nullptr);
    EXPECT_TRUE(log.Contains("no vertex layout 9"));
}

TEST_F(GpuBufferTest, StaticQuadBufferIsMadeEmptyForItsOwnerToLock) {
    qzVertexBuffer* buffer = qzVertexBuffer::InitStatic(10);
    ASSERT_NE(buffer, nullptr);
    const std::vector<std::string> calls = m_rd.Take();
    // A single call means that nothing was locked or filled during creation. Ten vertices of 24
    // bytes make the 240.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].substr(0, calls[0].find(')') + 1), "CreateVertexBuffer(240, 0x8, 0)");
    EXPECT_EQ(buffer->vertexFormat, 4);
    EXPECT_EQ(buffer->stride, 24u);
    EXPECT_EQ(buffer->flags, qzGpuBuffer::kFlag_StaticEmpty);
    EXPECT_EQ(buffer->cpuCopies[0], nullptr);
    EXPECT_EQ(buffer->cpuCopies[1], nullptr);
    EXPECT_EQ(buffer->registeredList, nullptr);
    delete buffer;
}

TEST_F(GpuBufferTest, DynamicBufferStaysInTheListUntilItsReleaseAndDiesAfterTheFrame) {
    qzDynamicBufferList list;
    qzVertexBuffer* buffer = qzVertexBuffer::InitDynamic(8, &list);
    ASSERT_NE(buffer, nullptr);
    const std::vector<std::string> calls = m_rd.Take();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].substr(0, calls[0].find(')') + 1), "CreateVertexBuffer(192, 0x208, 0)");
    // The device's name for the buffer is kept now, because the buffer object itself is gone by
    // the time its destruction is checked.
    const std::string vb = render_test::MadeBy(calls[0]);
    EXPECT_EQ(buffer->flags, qzGpuBuffer::kFlag_Dynamic);
    EXPECT_NE(buffer->cpuCopies[0], nullptr);
    EXPECT_NE(buffer->cpuCopies[1], nullptr);
    EXPECT_EQ(list.Count(), 1u);

    // Leaves the list at once but puts off the destruction until the release list of the frame
    // runs. After RunReleases the pointer must not be used.
    ASSERT_TRUE(buffer->ReleaseLater());
    EXPECT_EQ(list.Count(), 0u) << "a released buffer must not be flipped again";
    EXPECT_TRUE(m_rd.Take().empty()) << "destroyed while the GPU may still read it";
    RunReleases(0);
    EXPECT_EQ(m_rd.Take(), std::vector<std::string>{"Destroyed(" + vb + ")"});

    // A registered buffer that goes without ReleaseLater still leaves the list.
    qzVertexBuffer* other = qzVertexBuffer::InitDynamic(4, &list);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(list.Count(), 1u);
    delete other;
    EXPECT_EQ(list.Count(), 0u);
}

TEST_F(GpuBufferTest, DynamicUploadsAlternateCopiesAndAnUnwrittenFrameKeepsTheLastUpload) {
    qzDynamicBufferList list;
    qzVertexBuffer* buffer = qzVertexBuffer::InitDynamic(4, &list);
    ASSERT_NE(buffer, nullptr);
    // Gives the device buffer a fixed name, so that the expected call lines can be written out in
    // full.
    m_rd.Alias("VB");
    qzRenderDevice& device = m_rd.device;

    // One engine frame and its execution: the engine records into context u, the render thread then
    // executes it with r = u.
    auto frame = [&](uint32_t u, bool write, uint8_t seed, uint32_t count) {
        if (write) {
            // Must come before the flip, which moves the writer to the other copy; bytes written
            // after it would belong to a later frame.
            std::memcpy(buffer->WriteCopy(), Pattern(count * 24, seed).data(), count * 24);
            buffer->MarkWritten(count);
        }
        list.Flip(u);
        device.renderFrameIndex = u;
        qzRenderContext& context = qzRenderContext::Get(u);
        context.Execute(device);
        // Emptied after execution, because the same context serves again two frames later and
        // would otherwise replay this upload.
        context.Rewind();
        context.Reset();
        return m_rd.Take();
    };

    const uint8_t expectedCopies[] = {0, 1, 0, 1};
    for (uint32_t n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        const uint32_t u = n & 1;
        EXPECT_EQ(buffer->writeCopy, expectedCopies[n]);
        // Both seed and count change with n: frame 0 writes one vertex from seed 0, frame 3 writes
        // four from seed 120. A stale copy would therefore show up in the contents as well as in
        // the counts.
        const std::vector<std::string> calls = frame(u, true, uint8_t(n * 40), n + 1);
        EXPECT_EQ(calls, (std::vector<std::string>{"Lock(VB, 0, 0, 0x2000)", "Unlock(VB)"}));
        EXPECT_EQ(buffer->frameCopy[u], expectedCopies[n]);
        EXPECT_EQ(buffer->writtenCounts[expectedCopies[n]], n + 1);
        const std::vector<uint8_t> contents = Contents(buffer->deviceBuffer);
        // Reading the contents recorded a lock and an unlock, which must not appear among the next
        // frame's calls.
        m_rd.Take();
        const std::vector<uint8_t> expected = Pattern((n + 1) * 24, uint8_t(n * 40));
        // Compares only the vertices written this frame, (n + 1) * 24 bytes; the rest of the
        // 96-byte buffer is not checked.
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), contents.begin()));
    }
    // Frame index 0 next, not written: nothing is uploaded and the device keeps frame 3's vertices, which
    // frame index 0 now takes as its copy too.
    const std::vector<uint8_t> before = Contents(buffer->deviceBuffer);
    m_rd.Take();
    EXPECT_TRUE(frame(0, false, 0, 0).empty());
    // Frame 3 uploaded copy 1 under frame index 1, so frame index 0 moves from copy 0 to copy 1 as
    // well.
    EXPECT_EQ(buffer->frameCopy[0], buffer->frameCopy[1]);
    EXPECT_EQ(Contents(buffer->deviceBuffer), before);
    m_rd.Take();
    // The writer may not claim more vertices than the buffer holds.
    buffer->MarkWritten(100);
    // The claim of 100 is cut down to the capacity of 4.
    EXPECT_EQ(buffer->vertexCount, 4u);
    buffer->written = 0;
    delete buffer;
}

// Goes through the ways creation can fail: the device refuses, there is no list, the count is
// zero, or no device is published. In each case the factory returns null and logs its reason, and
// the log is cleared in between so that a message can't be mistaken for an earlier one.
TEST_F(GpuBufferTest, CreationFailuresLeaveNoBufferAndSayWhy) {
    LogCapture log;
    m_rd.fake->FailCall("CreateVertexBuffer", Result::kOutOfMemory);
    EXPECT_EQ(qzVertexBuffer::InitStatic(4), nullptr);
    EXPECT_TRUE(log.Contains("no vertex buffer of 96 bytes"));
    // The injected failure is lifted here, so the cases that follow fail for their own reasons.
    m_rd.fake->ClearFailures();

    // A dynamic buffer needs a list to be flipped from: without an engine there is none.
    log.Clear();
    EXPECT_EQ(qzVertexBuffer::InitDynamic(4), nullptr);
    EXPECT_TRUE(log.Contains("no dynamic-buffer list"));

    log.Clear();
    EXPECT_EQ(qzVertexBuffer::InitStatic(0), nullptr);
    EXPECT_TRUE(log.Contains("no buffer for 0 vertices"));

    m_rd.device.Unpublish();
    log.Clear();
    EXPECT_EQ(qzVertexBuffer::InitStatic(4), nullptr);
    EXPECT_TRUE(log.Contains("no render device"));
    // Restores what SetUp did, since TearDown expects to unpublish a published device.
    m_rd.device.Publish();
}

TEST_F(GpuBufferTest, IndexBuffersTakeTheirWidthFromTheFlagAndAreReleasedAfterTheFrame) {
    struct Case {
        bool is32;
        uint32_t usage;
        const char* line;
        Format format;
        uint32_t bytesPerIndex;
    };
    // Six indices take 12 bytes at 16 bits and 24 bytes at 32 bits. The second case also passes
    // the dynamic usage, which changes the recorded usage from 0x8 to 0x208.
    const Case cases[] = {
        {false, 0, "CreateIndexBuffer(12, 0x8, 101, 0)", Format::kIndex16, 2},
        {true, usage::kDynamic, "CreateIndexBuffer(24, 0x208, 102, 0)", Format::kIndex32, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::vector<uint8_t> data = Pattern(6 * c.bytesPerIndex, 3);
        qzIndexBuffer* buffer = qzIndexBuffer::Make(c.is32, 6, c.usage, data.data());
        ASSERT_NE(buffer, nullptr);
        std::vector<std::string> calls = m_rd.Take();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0].substr(0, calls[0].find(')') + 1), c.line);
        const std::string ib = render_test::MadeBy(calls[0]);
        EXPECT_EQ(buffer->format, c.format);
        EXPECT_EQ(buffer->bytesPerIndex, c.bytesPerIndex);
        EXPECT_EQ(buffer->indexCount, 6u);
        EXPECT_EQ(Contents(buffer->deviceBuffer), data);
        // Discards the lock and unlock from reading the contents, so that the empty check after
        // ReleaseLater speaks only for the release.
        m_rd.Take();

        ASSERT_TRUE(buffer->ReleaseLater());
        EXPECT_TRUE(m_rd.Take().empty());
        // The device buffer is destroyed only here, when the frame's release list runs, as with
        // vertex buffers.
        RunReleases(0);
        EXPECT_EQ(m_rd.Take(), std::vector<std::string>{"Destroyed(" + ib + ")"});
    }
    LogCapture log;
    m_rd.fake->FailCall("CreateIndexBuffer", Result::kOutOfMemory);
    EXPECT_EQ(qzIndexBuffer::Make(false, 6, 0, nullptr), nullptr);
    EXPECT_TRUE(log.Contains("refused 6 indices"));
}

} // namespace
