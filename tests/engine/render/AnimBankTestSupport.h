// Animation banks for tests: written with the bank writer, registered as resident resources of a test
// resource manager, loaded over the fake render device. The fixture leaves no bank, page or release
// record behind.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "engine/core/qzServices.h"
#include "engine/render/qzAnimBank.h"
#include "engine/render/qzAnimBankCache.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/resource/qzResourceManager.h"
#include "tests/engine/render/AnimPictureSupport.h"
#include "tests/engine/render/RenderTestSupport.h"
#include "tools/qzAnimBankWriter.h"
#include "tools/qzTextureWriter.h"

namespace anim_test {

// A bank of count pages of width x height 32-bit pixels (each its own colour) and one animation "run"
// showing every page in turn for 0.1 s.
inline qzAnimBankSource PagesBank(uint32_t count, uint32_t width = 8, uint32_t height = 8) {
    qzAnimBankSource source;
    std::vector<uint32_t> pages;
    for (uint32_t i = 0; i < count; ++i) {
        source.pages.push_back(qzAnimBankWriter::PageOfPicture(kAnimImage_Argb, width, height,
                                                               Solid(width, height, 0xFF000010u + i)));
        pages.push_back(i);
    }
    source.animations.push_back(qzAnimBankWriter::Animation("run", pages, 0.1f));
    return source;
}

class AnimBankFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_rd.created);
        m_rd.device.Publish();
        qzServices::Set(qzServices::kSlot_ResourceManager, &m_resources);
        qzAnimPage::SetMemoryBudget(qzAnimPage::kDefaultMemoryBudget);
    }
    void TearDown() override {
        // Whatever the test still holds goes to the cache alone; the pump frees it.
        qzAnimBank::WaitForPageLoads();
        qzAnimBank::PumpPageLoads();
        EXPECT_EQ(qzAnimBank::BankCount(), 0u);
        qzAnimPage::ReleaseQuadIndexBuffer();
        RunReleaseLists();
        for (qzResourceHandle* handle : m_handles) m_resources.Release(handle);
        qzServices::ClearIf(qzServices::kSlot_ResourceManager, &m_resources);
        qzAnimPage::SetMemoryBudget(qzAnimPage::kDefaultMemoryBudget);
        m_rd.device.Unpublish();
    }

    // Registers bytes as the resident resource name (the fixture keeps them alive).
    const char* Add(const std::string& name, std::vector<uint8_t> bytes) {
        m_files.push_back(std::move(bytes));
        m_names.push_back(name);
        std::vector<uint8_t>& file = m_files.back();
        m_handles.push_back(m_resources.Acquire(name.c_str(), file.data(), uint32_t(file.size())));
        return m_names.back().c_str();
    }
    const char* AddBank(const std::string& name, const qzAnimBankSource& source) {
        std::vector<uint8_t> bytes = qzAnimBankWriter::Write(source);
        EXPECT_FALSE(bytes.empty());
        return Add(name, std::move(bytes));
    }

    // What the GPU worker does once the frames are done.
    static void RunReleaseLists() {
        for (uint32_t i = 0; i < 2; ++i) {
            qzGpuReleaseList& list = qzGpuReleaseList::Get(i);
            list.Run();
            list.Rewind();
        }
    }

    render_test::FakeRenderDevice m_rd;
    qzResourceManager m_resources;
    std::deque<std::vector<uint8_t>> m_files;
    std::deque<std::string> m_names;
    std::vector<qzResourceHandle*> m_handles;
};

} // namespace anim_test
