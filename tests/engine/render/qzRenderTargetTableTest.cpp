// Render targets over the recording device: the standard targets sized from the back buffer, absolute
// and separate-surface targets, a full table, the resolve and the release.
#include "engine/render/qzRenderTargetTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/qzRenderContext.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace sys::gpu;

// Gives the fake device a 1280 x 720 back buffer, the base for the sizes expected of relative
// targets below.
qzRenderConfig Config720p() {
    qzRenderConfig config;
    config.word720p = true;
    return config;
}

class RenderTargetTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_rd.created);
        // The table's create calls are not handed a device, so it is published before a test makes
        // any target.
        m_rd.device.Publish();
        // Take returns the calls recorded so far and empties the record, so a test starts without
        // those made while the device was created.
        m_rd.Take();
    }
    void TearDown() override {
        // Targets go before the device is unpublished. This also runs after a test that has
        // already released the table, so a second Release must be harmless.
        m_table.Release(nullptr);
        m_rd.device.Unpublish();
    }

    render_test::FakeRenderDevice m_rd{Config720p()};
    // Declared after m_rd and therefore destroyed before it, while the device still exists.
    qzRenderTargetTable m_table;
};

TEST_F(RenderTargetTableTest, StandardTargetsAreSizedFromA720pBackBuffer) {
    ASSERT_TRUE(m_table.CreateStandardTargets());
    struct Expected {
        uint32_t width, height;
        float widthScale, heightScale;
    };
    // Each size is the back buffer's times the scale: 1280 x 0.25 = 320 and 720 x 0.25 = 180. The
    // last slot shrinks only its width, giving 320 x 720.
    const Expected expected[qzRenderTargetTable::kStandardCount] = {
        {320, 180, 0.25f, 0.25f}, {1280, 720, 1.0f, 1.0f},  {1280, 720, 1.0f, 1.0f},
        {320, 180, 0.25f, 0.25f}, {320, 180, 0.25f, 0.25f}, {320, 720, 0.25f, 1.0f},
    };
    for (int32_t slot = 0; slot < int32_t(qzRenderTargetTable::kStandardCount); ++slot) {
        SCOPED_TRACE(slot);
        const qzRenderTargetTable::Entry* entry = m_table.Find(slot);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->width, expected[slot].width);
        EXPECT_EQ(entry->height, expected[slot].height);
        EXPECT_EQ(entry->widthScale, expected[slot].widthScale);
        EXPECT_EQ(entry->heightScale, expected[slot].heightScale);
        EXPECT_EQ(entry->separateSurface, 0);
        ASSERT_NE(entry->texture, nullptr);
        ASSERT_NE(entry->surface, nullptr);
        SurfaceDesc desc = entry->surface->GetDesc();
        EXPECT_EQ(desc.format, Format::kA8R8G8B8);
        EXPECT_EQ(desc.width, expected[slot].width);
        EXPECT_NE(desc.usage & usage::kRenderTarget, 0u);
        EXPECT_EQ(entry->texture->GetLevelCount(), 1u);
    }
    // The standard targets fill slots 0 to 5 and no more, so the next slot is still empty.
    EXPECT_EQ(m_table.Find(int32_t(qzRenderTargetTable::kStandardCount)), nullptr);
    // Without separate surfaces each target renders into its texture's top level.
    EXPECT_EQ(m_rd.fake->CountCalls("CreateRenderTarget"), 0u);
    EXPECT_EQ(m_rd.fake->CountCalls("GetSurfaceLevel"), size_t(qzRenderTargetTable::kStandardCount));
}

TEST_F(RenderTargetTableTest, FormatIndicesChooseTheDeviceFormat) {
    // Indexed by the format argument: 0, 1 and 4 share one device format, while 2 and 3 have their
    // own.
    const Format formats[] = {Format::kA8R8G8B8, Format::kA8R8G8B8, Format::kX8R8G8B8, Format::kA16B16G16R16F,
                              Format::kA8R8G8B8};
    for (uint32_t index = 0; index < qzRenderTargetTable::kFormatCount; ++index) {
        const int32_t slot = m_table.CreateAbsolute(64, 32, index, false);
        // Slots are handed out from the lowest up, so in a fresh table the slot equals the loop
        // index.
        ASSERT_EQ(slot, int32_t(index));
        SurfaceDesc desc{};
        ASSERT_EQ(m_table.Find(slot)->texture->GetLevelDesc(0, &desc), Result::kOk);
        EXPECT_EQ(desc.format, formats[index]) << index;
        // A scale of 0 tells an absolute target from one sized by the back buffer.
        EXPECT_EQ(m_table.Find(slot)->widthScale, 0.0f);
    }
    LogCapture log;
    // Index 5 is the first one past the table of five formats.
    EXPECT_EQ(m_table.CreateAbsolute(64, 32, 5, false), -1);
    EXPECT_TRUE(log.Contains("format 5"));
    EXPECT_EQ(m_table.Find(5), nullptr) << "a refused target leaves its slot free";
}

TEST_F(RenderTargetTableTest, ASeparateSurfaceIsResolvedIntoItsTextureAndADirectOneIsNot) {
    const int32_t direct = m_table.CreateAbsolute(16, 16, 0, false);
    const int32_t separate = m_table.CreateAbsolute(16, 16, 0, true);
    ASSERT_EQ(direct, 0);
    ASSERT_EQ(separate, 1);
    const qzRenderTargetTable::Entry* entry = m_table.Find(separate);
    EXPECT_EQ(entry->separateSurface, 1);
    SurfaceDesc desc = entry->surface->GetDesc();
    EXPECT_EQ(desc.width, 16u);
    // Two targets were made but only one asked for its own surface; the direct one draws into its
    // texture and needs none.
    EXPECT_EQ(m_rd.fake->CountCalls("CreateRenderTarget"), 1u);
    m_rd.Take();

    m_rd.device.BeginFrame();
    // The first argument is the table slot and the second the device's target index; -1 leaves
    // that index without a target.
    m_rd.device.SetRenderTargetSlot(direct, 0);
    m_rd.device.SetRenderTargetSlot(-1, 1);
    m_rd.Take();
    m_rd.device.ResolveRenderTargets();
    EXPECT_EQ(m_rd.fake->CountCalls("StretchRect"), 0u) << "a target without a separate surface";
    // The direct target is still bound at index 0, so exactly one StretchRect shows that the
    // resolve looks past index 0 and picks by the separate-surface mark.
    m_rd.device.SetRenderTargetSlot(separate, 1);
    m_rd.Take();
    m_rd.device.ResolveRenderTargets();
    EXPECT_EQ(m_rd.fake->CountCalls("StretchRect"), 1u);
    m_rd.device.SetRenderTargetSlot(-1, 1);
    // Puts the back buffer in place of the table's target and ends the scene, so nothing is bound
    // or open when TearDown releases the table.
    m_rd.device.Device()->SetRenderTarget(0, m_rd.device.BackBuffer());
    m_rd.device.Device()->EndScene();
}

TEST_F(RenderTargetTableTest, AFullTableRefusesWithALogLine) {
    for (uint32_t i = 0; i < qzRenderTargetTable::kSlotCount; ++i)
        ASSERT_EQ(m_table.CreateRelative(0.125f, 0.125f, 0, false), int32_t(i));
    LogCapture log;
    EXPECT_EQ(m_table.CreateAbsolute(8, 8, 0, false), -1);
    EXPECT_TRUE(log.Contains("all 16 render targets are in use"));
}

TEST_F(RenderTargetTableTest, ARefusedTextureLeavesTheSlotFree) {
    LogCapture log;
    m_rd.fake->FailCall("CreateTexture", Result::kOutOfMemory);
    EXPECT_EQ(m_table.CreateRelative(1.0f, 1.0f, 0, false), -1);
    // The logged size is the computed one: a scale of 1.0 on both sides of the back buffer.
    EXPECT_TRUE(log.Contains("refused a 1280 x 720 render target"));
    m_rd.fake->ClearFailures();
    // Getting slot 0 shows that the failed attempt did not use it up.
    EXPECT_EQ(m_table.CreateRelative(1.0f, 1.0f, 0, false), 0);
}

TEST_F(RenderTargetTableTest, ReleaseUnbindsAndReleasesEveryTarget) {
    // The device has live objects of its own, so the check at the end compares with this count and
    // not with 0.
    const size_t before = m_rd.fake->LiveObjects();
    ASSERT_TRUE(m_table.CreateStandardTargets());
    // Slot 6 follows the six standard targets. Its separate surface makes Release deal with both
    // kinds of target.
    ASSERT_EQ(m_table.CreateAbsolute(8, 8, 0, true), 6);
    EXPECT_GT(m_rd.fake->LiveObjects(), before);
    m_rd.Take();
    m_table.Release(m_rd.device.Device());
    const std::vector<std::string> calls = m_rd.Take();
    ASSERT_GE(calls.size(), 3u);
    // The unbinding must come first, before any target is released. Index 0 is not among these
    // calls, as Direct3D 9 does not accept a null target there.
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 3),
              (std::vector<std::string>{"SetRenderTarget(1, null)", "SetRenderTarget(2, null)",
                                        "SetRenderTarget(3, null)"}));
    EXPECT_EQ(m_rd.fake->LiveObjects(), before);
    EXPECT_EQ(qzRenderTargetTable::Instance(), nullptr);
    EXPECT_EQ(m_table.Find(0), nullptr);
}

} // namespace
