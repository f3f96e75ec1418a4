/*
 * Checks the texture object on a fake render device, mostly by comparing the exact list of device
 * calls and the bytes that end up in the device texture. Create uploads at once through a
 * short-lived staging texture, while CreateAsync decodes compressed pixels, on a worker if a
 * decompressor is set, and leaves the upload to FinishUpload. Failures end in a ready texture
 * without a device texture, plus a log line. The later tests cover mip chains, release records,
 * the memory counters and decodes left behind by a stopped decompressor. The decompressor pointer
 * is shared by all textures, so tests that set it must clear it again.
 */
#include "engine/render/qzTexture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/render/TextureMemoryCounters.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/resource/qzLzDecompressor.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tools/qzLzWriter.h"
#include "tools/qzTextureWriter.h"

namespace texture_test {

using sys::gpu::Format;
using sys::gpu::Result;

// The term i / 13 keeps the bytes from repeating every 256, so misplaced rows or blocks show up.
// With seed 1, index 0 gives 1, index 13 gives 1 + 91 + 1 = 93, and index 256 gives 20 instead of
// 1 again.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(seed + i * 7 + i / 13);
    return bytes;
}

class TextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_rd.created);
        m_rd.device.Publish();
        m_rd.fake->TakeCalls();
        // Counted after the device is set up, so tests can check that a failed texture leaves no
        // object behind.
        m_liveAtStart = m_rd.fake->LiveObjects();
    }
    void TearDown() override {
        // The decompressor is a local of the test that set it. Clearing the pointer here also
        // covers a test that an assertion ended early.
        qzTexture::SetDecompressor(nullptr);
        m_rd.device.Unpublish();
    }

    // The bytes of a level of a fake texture, rows tightly packed.
    std::vector<uint8_t> Contents(sys::gpu::Texture* texture, uint32_t level, uint32_t format) {
        sys::gpu::SurfaceDesc desc{};
        EXPECT_EQ(texture->GetLevelDesc(level, &desc), Result::kOk);
        // Block formats are measured in rows of blocks: 64 x 64 in DXT1 is 16 rows of 128 bytes,
        // 2048 in all.
        const uint32_t rowBytes = qzTexture::RowBytes(format, desc.width);
        const uint32_t rows = qzTexture::BlockRows(format, desc.height);
        sys::gpu::LockedRect locked{};
        std::vector<uint8_t> bytes;
        // A refused lock gives an empty result, which then fails the caller's comparison.
        if (texture->LockRect(level, &locked, nullptr, sys::gpu::lock::kReadOnly) != Result::kOk)
            return bytes;
        for (uint32_t row = 0; row < rows; ++row) {
            const uint8_t* at =
                static_cast<const uint8_t*>(locked.bits) + size_t(row) * uint32_t(locked.pitch);
            // Copies the used part of the row only; the padding up to the pitch is left out.
            bytes.insert(bytes.end(), at, at + rowBytes);
        }
        texture->UnlockRect(level);
        // Drops the lock and unlock made here, and with them any earlier calls not yet taken. A
        // test must take the calls it wants to check before it asks for the contents.
        m_rd.fake->TakeCalls();
        return bytes;
    }

    render_test::FakeRenderDevice m_rd;
    size_t m_liveAtStart = 0;
};

// ---- the format table and synchronous creation -----------------------------------------------------

TEST_F(TextureTest, EveryFormatUploadsItsLevelThroughAStagingTexture) {
    struct Case {
        uint32_t format;
        const char* name;
        Format device;
        uint32_t width, height;
        uint64_t bytes; // level 0, what the budget counts
    };
    // Sizes follow from the format: DXT1 at 64 x 64 is 16 x 16 blocks of 8 bytes = 2048, DXT5 at 8
    // x 8 is 2 x 2 blocks of 16 bytes = 64, and QZ_HALF4 at 8 x 4 is 32 pixels of 8 bytes = 256.
    const Case cases[] = {
        {QZ_ARGB, "QZ_ARGB", Format::kA8R8G8B8, 8, 4, 128},
        {QZ_ARGB_SRGB, "QZ_ARGB_SRGB", Format::kA8R8G8B8, 8, 4, 128},
        {QZ_ARGB_SWIZZLED, "QZ_ARGB_SWIZZLED", Format::kA8R8G8B8, 8, 4, 128},
        {QZ_ARGB_SRGB_SWIZZLED, "QZ_ARGB_SRGB_SWIZZLED", Format::kA8R8G8B8, 8, 4, 128},
        {QZ_DXT1, "QZ_DXT1", Format::kDxt1, 64, 64, 2048},
        {QZ_DXT5, "QZ_DXT5", Format::kDxt5, 8, 8, 64},
        {QZ_XRGB, "QZ_XRGB", Format::kX8R8G8B8, 8, 4, 128},
        {QZ_A8R8, "QZ_A8R8", Format::kA8L8, 8, 4, 64},
        {QZ_BYTE, "QZ_BYTE", Format::kL8, 8, 4, 32},
        {QZ_F32, "QZ_F32", Format::kR32F, 8, 4, 128},
        {QZ_FLOAT4, "QZ_FLOAT4", Format::kA32B32G32R32F, 4, 4, 256},
        {QZ_HALF4, "QZ_HALF4", Format::kA16B16G16R16F, 8, 4, 256},
        {QZ_U16, "QZ_U16", Format::kA1R5G5B5, 8, 4, 64},
    };
    // A format added to the table does not compile here until it gets a case of its own.
    static_assert(std::size(cases) == kTextureFormatCount);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The format value is the index into the table, so an entry out of place shows up by its
        // name.
        EXPECT_STREQ(TextureFormatTable[c.format].name, c.name);
        EXPECT_EQ(TextureFormatTable[c.format].deviceFormat, c.device);
        ASSERT_EQ(qzTexture::ByteSize(c.format, c.width, c.height), c.bytes);

        const std::vector<uint8_t> data = Pattern(size_t(c.bytes), uint8_t(c.format));
        m_rd.fake->TakeCalls(); // the previous case's texture going
        qzTexture texture;
        // Set beforehand to show that Create puts it back to 0.
        texture.srgb = 1;
        texture.Create(data.data(), c.width, c.height, c.format, 1);
        const std::vector<std::string> calls = m_rd.fake->TakeCalls();
        // Must hold before the first two calls are picked apart for the object names below.
        ASSERT_EQ(calls.size(), 6u);
        const std::string dev = render_test::MadeBy(calls[0]), stage = render_test::MadeBy(calls[1]);
        const std::string size = std::to_string(c.width) + ", " + std::to_string(c.height);
        const std::string fmt = std::to_string(unsigned(c.device));
        // The two textures are created alike except for the last argument, 0 for the device one
        // and 2 for the staging one. The pixels are written to the staging texture under the lock,
        // copied over by UpdateTexture, and the staging texture goes at once.
        EXPECT_EQ(calls, (std::vector<std::string>{
                             "CreateTexture(" + size + ", 1, 0x0, " + fmt + ", 0) -> " + dev,
                             "CreateTexture(" + size + ", 1, 0x0, " + fmt + ", 2) -> " + stage,
                             "LockRect(" + stage + ", 0, 0x0)", "UnlockRect(" + stage + ", 0)",
                             "UpdateTexture(" + stage + ", " + dev + ")", "Destroyed(" + stage + ")"}));
        EXPECT_TRUE(texture.IsReady());
        EXPECT_EQ(texture.srgb, 0);
        EXPECT_EQ(texture.ByteSize(), c.bytes);
        EXPECT_EQ(Contents(texture.deviceTexture, 0, c.format), data);
    }
}

TEST_F(TextureTest, ATextureMadeWithoutDataIsReadyAtOnce) {
    qzTexture texture;
    texture.Create(nullptr, 16, 8, QZ_BYTE, 1);
    EXPECT_TRUE(texture.IsReady());
    EXPECT_NE(texture.deviceTexture, nullptr);
    EXPECT_EQ(texture.stagingTexture, nullptr);
    // The one call creates the device texture; with no pixels to bring over, no staging texture is
    // made.
    EXPECT_EQ(m_rd.fake->TakeCalls().size(), 1u);
}

TEST_F(TextureTest, RowsAreCopiedAtTheStagingPitch) {
    // A row is 3 x 4 = 12 bytes but the staging rows now start 64 apart. Copying all 60 bytes in
    // one piece would put every row into the first one.
    m_rd.fake->SetStagingPitchAlignment(64);
    const std::vector<uint8_t> data = Pattern(3 * 4 * 5, 1); // 3 x 5 pixels of 4 bytes
    qzTexture texture;
    texture.Create(data.data(), 3, 5, QZ_ARGB, 1);
    EXPECT_EQ(texture.pitch, 64u);
    EXPECT_EQ(Contents(texture.deviceTexture, 0, QZ_ARGB), data);
}

TEST_F(TextureTest, FailuresGiveAMissingTextureWithALogLine) {
    struct Case {
        const char* name;
        const char* failCall; // or none
        uint32_t width, height, format;
    };
    // In the lock case the device texture already exists when the failure comes, so it has to be
    // released again. kTextureFormatCount is one past the last table entry, and kMaxSide + 1 is
    // the first width refused.
    const Case cases[] = {
        {"device texture refused", "CreateTexture", 4, 4, QZ_ARGB},
        {"staging lock refused", "LockRect", 4, 4, QZ_ARGB},
        {"unknown format", nullptr, 4, 4, kTextureFormatCount},
        {"no width", nullptr, 0, 4, QZ_ARGB},
        {"too wide", nullptr, qzTexture::kMaxSide + 1, 4, QZ_ARGB},
    };
    const std::vector<uint8_t> data = Pattern(64, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        if (c.failCall) m_rd.fake->FailCall(c.failCall, Result::kOutOfMemory);
        qzTexture texture;
        texture.Create(data.data(), c.width, c.height, c.format, 1);
        // Cleared straight after the call, so the failure does not carry over to the next case.
        m_rd.fake->ClearFailures();
        // Ready in spite of the failure, so code that waits for the texture does not wait for
        // ever.
        EXPECT_TRUE(texture.IsReady());
        EXPECT_EQ(texture.deviceTexture, nullptr);
        EXPECT_EQ(texture.stagingTexture, nullptr);
        EXPECT_FALSE(log.Lines().empty());
        EXPECT_EQ(m_rd.fake->LiveObjects(), m_liveAtStart);
    }
    // Without a render device nothing can be made either.
    m_rd.device.Unpublish();
    LogCapture log;
    qzTexture texture;
    texture.Create(data.data(), 4, 4, QZ_ARGB, 1);
    EXPECT_TRUE(texture.IsReady());
    EXPECT_EQ(texture.deviceTexture, nullptr);
    EXPECT_TRUE(log.Contains("no render device"));
}

// ---- creation through a decode job -------------------------------------------------------------------

TEST_F(TextureTest, DecodedPixelsReachTheDeviceOnceTheUploadIsFinished) {
    // A row is 6 x 4 = 24 bytes. At alignment 1 the staging rows lie back to back and can take the
    // decoded bytes directly; at 64 there are gaps, so the decoded rows must be spread out.
    const uint32_t width = 6, height = 5;
    const std::vector<uint8_t> pixels =
        qzTextureWriter::Convert(QZ_ARGB, width, height, qzTextureWriter::TestPicture(width, height));
    const std::vector<uint8_t> block = LzCompressBlock(pixels.data(), pixels.size());
    struct Case {
        const char* name;
        bool workers;
        uint32_t pitchAlignment; // 64: decoded into a buffer of its own, then copied row by row
    };
    const Case cases[] = {
        {"here, straight into the staging memory", false, 1},
        {"here, through a buffer", false, 64},
        {"on a worker, straight into the staging memory", true, 1},
        {"on a worker, through a buffer", true, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_rd.fake->SetStagingPitchAlignment(c.pitchAlignment);
        // Declared before the texture, so it is destroyed after it.
        qzLzDecompressor decompressor;
        if (c.workers) qzTexture::SetDecompressor(&decompressor);
        qzTexture texture;
        texture.CreateAsync(block.data(), uint32_t(block.size()), width, height, QZ_ARGB);
        EXPECT_FALSE(texture.IsReady());
        if (c.workers) {
            // The manager is not running yet: the job waits in its ring, and nothing can be finished.
            EXPECT_TRUE(texture.IsDecodePending());
            EXPECT_EQ(qzTexture::PendingDecodeCount(), 1);
            m_rd.fake->TakeCalls();
            // Finishing too early must be harmless: with the decode still pending it makes no
            // device call and leaves the texture as it was.
            texture.FinishUpload();
            EXPECT_TRUE(m_rd.fake->TakeCalls().empty());
            ASSERT_TRUE(decompressor.StartDecompressionThread(2));
            while (texture.IsDecodePending()) sys::YieldThread();
        }
        // Decoded but not yet uploaded. Without a decompressor the decode has already run inside
        // CreateAsync; in both cases only FinishUpload makes the texture ready.
        EXPECT_EQ(qzTexture::PendingDecodeCount(), 0);
        EXPECT_FALSE(texture.IsReady());
        texture.FinishUpload();
        EXPECT_TRUE(texture.IsReady());
        EXPECT_EQ(texture.stagingTexture, nullptr);
        EXPECT_EQ(Contents(texture.deviceTexture, 0, QZ_ARGB), pixels);
        // Clears the shared pointer before this round's decompressor goes out of scope.
        qzTexture::SetDecompressor(nullptr);
    }
}

TEST_F(TextureTest, PixelsThatDoNotDecodeGiveAMissingTexture) {
    const std::vector<uint8_t> pixels = Pattern(16 * 16 * 4, 9);
    // Holds 16 x 16 x 4 = 1024 bytes of pixels, which is right for a 16 x 16 texture only.
    const std::vector<uint8_t> block = LzCompressBlock(pixels.data(), pixels.size());
    // Without its end token the block runs out of bytes; the header still looks fine.
    const std::vector<uint8_t> cut(block.begin(), block.end() - 4);
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        uint32_t width;
        const char* line;
    };
    // At width 32 the texture needs 32 x 16 x 4 = 2048 bytes and the block gives 1024, so the
    // sizes disagree. The cut block still announces the right size and fails only while decoding,
    // hence its different log line.
    const Case cases[] = {
        {"too few pixels for the size", block, 32, "decodes to"},
        {"no LZ data", Pattern(40, 1), 16, "decodes to"},
        {"cut short", cut, 16, "did not decode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        qzTexture texture;
        texture.CreateAsync(c.data.data(), uint32_t(c.data.size()), c.width, 16, QZ_ARGB);
        texture.FinishUpload();
        EXPECT_TRUE(texture.IsReady());
        EXPECT_EQ(texture.deviceTexture, nullptr);
        EXPECT_TRUE(log.Contains(c.line));
        // The staging texture of the failed upload is released too.
        EXPECT_EQ(m_rd.fake->LiveObjects(), m_liveAtStart);
    }
    // On a worker, decoding into a buffer of the manager's, which keeps it when the decode fails.
    LogCapture log;
    // Rows are 64 bytes and the staging rows now 256 apart, so the decode cannot go straight into
    // the staging memory.
    m_rd.fake->SetStagingPitchAlignment(256);
    qzLzDecompressor decompressor;
    ASSERT_TRUE(decompressor.StartDecompressionThread(1));
    qzTexture::SetDecompressor(&decompressor);
    qzTexture texture;
    texture.CreateAsync(cut.data(), uint32_t(cut.size()), 16, 16, QZ_ARGB);
    while (texture.IsDecodePending()) sys::YieldThread();
    texture.FinishUpload();
    EXPECT_TRUE(texture.IsReady());
    EXPECT_EQ(texture.deviceTexture, nullptr);
    EXPECT_TRUE(log.Contains("did not decode"));
    qzTexture::SetDecompressor(nullptr);
}

TEST_F(TextureTest, TheMipChainFillsEveryLevelThroughOneStagingTexture) {
    qzTexture texture;
    texture.Create(nullptr, 32, 32, QZ_DXT1, 4);
    texture.SetFlags(qzTexture::kFlag_FullMipChain);
    // SetFlags adds to the flags already set, so both bits must be there afterwards.
    texture.SetFlags(1);
    EXPECT_EQ(texture.flags, qzTexture::kFlag_FullMipChain | 1);
    // Without data Create makes one call, and that one names the device texture.
    const std::string dev = render_test::MadeBy(m_rd.fake->TakeCalls().at(0));
    // 8 x 8, 4 x 4, 2 x 2 and 1 x 1 blocks of 8 bytes.
    const std::vector<uint8_t> levels[4] = {Pattern(512, 1), Pattern(128, 2), Pattern(32, 3), Pattern(8, 4)};
    const void* pointers[4] = {levels[0].data(), levels[1].data(), levels[2].data(), levels[3].data()};
    texture.UploadMipChain(pointers);
    const std::vector<std::string> calls = m_rd.fake->TakeCalls();
    // One creation, a lock and an unlock for each of the four levels, one update and one
    // destruction: 1 + 8 + 2 = 11. This puts the update at index 9 and the destruction at index
    // 10.
    ASSERT_EQ(calls.size(), 11u);
    const std::string stage = render_test::MadeBy(calls[0]);
    EXPECT_EQ(calls[0], "CreateTexture(32, 32, 4, 0x0, 827611204, 2) -> " + stage);
    EXPECT_EQ(calls[9], "UpdateTexture(" + stage + ", " + dev + ")");
    EXPECT_EQ(calls[10], "Destroyed(" + stage + ")");
    for (uint32_t level = 0; level < 4; ++level)
        EXPECT_EQ(Contents(texture.deviceTexture, level, QZ_DXT1), levels[level]) << "level " << level;
}

// ---- release records and counters --------------------------------------------------------------------

TEST_F(TextureTest, ReleaseRecordsFreeOneTextureOrAWholeArrayLastFirst) {
    // Goes to the fake device directly, so each texture holds one known object, and the alias
    // makes the order of destruction readable in the log. An assertion that fails here leaves only
    // the lambda, not the test.
    auto makeDeviceTexture = [&](qzTexture& texture, const char* alias) {
        ASSERT_EQ(m_rd.fake->CreateTexture(4, 4, 1, 0, Format::kA8R8G8B8, sys::gpu::Pool::kDefault,
                                           &texture.deviceTexture),
                  Result::kOk);
        m_rd.Alias(alias);
    };
    qzTexture* array = qzTexture::NewArray(3);
    // The count is found from the array pointer alone, which is what a release record has to work
    // with.
    ASSERT_EQ(qzTexture::ArrayCount(array), 3u);
    makeDeviceTexture(array[0], "A0");
    makeDeviceTexture(array[1], "A1");
    makeDeviceTexture(array[2], "A2");
    qzTexture* single[3] = {new qzTexture, new qzTexture, new qzTexture};
    makeDeviceTexture(*single[0], "B");
    makeDeviceTexture(*single[1], "C");
    makeDeviceTexture(*single[2], "PLAIN");

    qzGpuReleaseList list(0x200);
    // The first flag marks the pointer as a whole array; the other records each name a single
    // texture. The list frees the objects when it runs, so the test must not delete them.
    ASSERT_TRUE(list.Queue(qzGpuReleaseList::kKind_Texture, array, 1, 0, 0));
    ASSERT_TRUE(list.Queue(qzGpuReleaseList::kKind_Texture, single[0], 0, 1, 0));
    ASSERT_TRUE(list.Queue(qzGpuReleaseList::kKind_Texture, single[1], 0, 0, 1));
    ASSERT_TRUE(list.Queue(qzGpuReleaseList::kKind_Texture, single[2]));
    EXPECT_EQ(list.Run(), 4u);
    // Records run in the order they were queued, but the elements of an array go from the last to
    // the first, as with delete[].
    EXPECT_EQ(m_rd.Take(), (std::vector<std::string>{"Destroyed(A2)", "Destroyed(A1)", "Destroyed(A0)",
                                                     "Destroyed(B)", "Destroyed(C)", "Destroyed(PLAIN)"}));
}

TEST_F(TextureTest, AReleaseRecordLeavesATextureWhoseDecodeRuns) {
    LogCapture log;
    // Lives on the stack, so the record really must leave it alone. The pending decode is set by
    // hand, with no job behind it.
    qzTexture decoding;
    decoding.decodePending = 1;
    qzGpuReleaseList list(0x100);
    ASSERT_TRUE(list.Queue(qzGpuReleaseList::kKind_Texture, &decoding, 0, 0, 1));
    // The record counts as run although its texture was left; the log line is what tells the
    // difference.
    EXPECT_EQ(list.Run(), 1u);
    EXPECT_TRUE(log.Contains("decode runs"));
}

TEST(TextureMemoryCounters, AtlasBytesRaiseBothTotalsAndReleasesLowerTheHeldOne) {
    // The counters are shared by the whole process, so earlier tests could have changed them.
    TextureMemoryCounters::ResetForTest();
    TextureMemoryCounters::Raise(256 * 128 * 2);
    TextureMemoryCounters::Raise(64 * 64 * 2);
    TextureMemoryCounters::Lower(64 * 64 * 2);
    // Held is 65536 + 8192 - 8192 = 65536 bytes, while the created total never goes down and stays
    // at 73728.
    EXPECT_EQ(TextureMemoryCounters::HeldBytes(), 256u * 128 * 2);
    EXPECT_EQ(TextureMemoryCounters::CreatedBytes(), 256u * 128 * 2 + 64 * 64 * 2);
}


TEST_F(TextureTest, ADecodeAbandonedByAStoppedDecompressorFailsAndTheTextureCanBeReleased) {
    const uint32_t width = 4, height = 4;
    const std::vector<uint8_t> pixels =
        qzTextureWriter::Convert(QZ_ARGB, width, height, qzTextureWriter::TestPicture(width, height));
    const std::vector<uint8_t> block = LzCompressBlock(pixels.data(), pixels.size());
    qzLzDecompressor decompressor;
    qzTexture::SetDecompressor(&decompressor);
    // On the heap, because the release at the end frees it.
    auto* texture = new qzTexture;
    texture->CreateAsync(block.data(), uint32_t(block.size()), width, height, QZ_ARGB);
    ASSERT_TRUE(texture->IsDecodePending());
    // Stopped before it ever ran: the queued job is dropped without a completion.
    decompressor.StopDecompressionThread();
    // With its job dropped nobody would ever clear the pending state, and a release would leave
    // the texture alone as if a worker still wrote to it.
    EXPECT_TRUE(texture->IsDecodePending());

    // Settles the decodes that no worker will complete. It comes after the stop, when no worker
    // can still be writing to the texture's memory.
    qzTexture::AbandonDecodes();
    EXPECT_FALSE(texture->IsDecodePending());
    EXPECT_EQ(qzTexture::PendingDecodeCount(), 0);
    LogCapture log;
    // With all three flags false this is the plain release of a single texture. The log is opened
    // just before, so it holds only what the release itself reports.
    qzTexture::RunRelease(texture, false, false, false);
    EXPECT_FALSE(log.Contains("kept"));
    qzTexture::SetDecompressor(nullptr);
}

} // namespace texture_test
