// Shared pieces of the animation-instance and sprite-quad tests: banks written with the bank writer
// and made resident in a resource manager, a render device over the recording fake device (page quads
// need vertex buffers), the render list set up, and everything given back at the end.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "engine/core/qzServices.h"
#include "engine/render/qzAnimBank.h"
#include "engine/render/qzAnimBankCache.h"
#include "engine/render/qzAnimPage.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzTransformStack.h"
#include "engine/resource/qzResourceManager.h"
#include "tests/engine/render/AnimPictureSupport.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tools/qzAnimBankWriter.h"

namespace anim_test {

// A bank of one 4 x 4 page per colour (bounds -2..2 pixels each way) and the given animations.
inline qzAnimBankSource PagesOf(const std::vector<uint32_t>& colors,
                                std::vector<qzAnimAnimationSource> animations) {
    qzAnimBankSource source;
    for (uint32_t color : colors)
        source.pages.push_back(qzAnimBankWriter::PageOfPicture(kAnimImage_Argb, 4, 4, Solid(4, 4, color)));
    source.animations = std::move(animations);
    return source;
}

class AnimFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_gpu.created);
        m_gpu.device.Publish();
        qzServices::Set(qzServices::kSlot_ResourceManager, &m_resources);
        qzRenderList::FreeLayerPools();
        qzRenderList::Init();
        qzTransformStack::Reset();
    }

    void TearDown() override {
        // Banks that only the cache holds go at the pump; their pages through the release lists.
        qzAnimBank::PumpPageLoads();
        EXPECT_EQ(qzAnimBank::BankCount(), 0u) << "an instance kept a bank reference";
        // The shared index buffer holds an object of this test's device.
        qzAnimPage::ReleaseQuadIndexBuffer();
        for (uint32_t i = 0; i < 2; ++i) {
            qzGpuReleaseList::Get(i).Run();
            qzGpuReleaseList::Get(i).Rewind();
        }
        qzRenderList::FreeLayerPools();
        for (qzResourceHandle* handle : m_handles) m_resources.Release(handle);
        qzServices::ClearIf(qzServices::kSlot_ResourceManager, &m_resources);
        m_gpu.device.Unpublish();
    }

    // Makes the written bank resident under name.
    void AddBank(const char* name, const qzAnimBankSource& source) {
        m_files.push_back(qzAnimBankWriter::Write(source));
        ASSERT_FALSE(m_files.back().empty()) << name;
        m_handles.push_back(
            m_resources.Acquire(name, m_files.back().data(), uint32_t(m_files.back().size())));
        ASSERT_NE(m_handles.back(), nullptr);
    }

    render_test::FakeRenderDevice m_gpu;
    qzResourceManager m_resources;
    std::deque<std::vector<uint8_t>> m_files;
    std::vector<qzResourceHandle*> m_handles;
};

} // namespace anim_test
