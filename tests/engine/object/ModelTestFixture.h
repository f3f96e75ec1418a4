// A fixture for the model-component tests: the recording device published, a resource manager in the
// services record holding written model files under their names, the render list set up; at the end
// the release lists run and the GPU handle table must be back where it started.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/core/qzServices.h"
#include "engine/render/qzGpuHandleTable.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzTransformStack.h"
#include "engine/resource/qzResourceManager.h"
#include "tests/engine/render/ModelTestSupport.h"
#include "tests/engine/render/RenderTestSupport.h"

class ModelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_gpu.created);
        m_gpu.device.Publish();
        qzServices::Set(qzServices::kSlot_ResourceManager, &m_resources);
        qzRenderList::FreeLayerPools();
        qzRenderList::Init();
        qzTransformStack::Reset();
        m_slotsBefore = qzGpuHandleTable::Global().UsedCount();
    }
    void TearDown() override {
        EXPECT_EQ(qzGpuHandleTable::Global().UsedCount(), m_slotsBefore) << "a GPU handle was kept";
        for (uint32_t i = 0; i < 2; ++i) {
            qzGpuReleaseList::Get(i).Run();
            qzGpuReleaseList::Get(i).Rewind();
        }
        qzRenderList::FreeLayerPools();
        for (qzResourceHandle* handle : m_handles) m_resources.Release(handle);
        qzServices::ClearIf(qzServices::kSlot_ResourceManager, &m_resources);
        m_gpu.device.Unpublish();
    }

    // Makes the file resident under name.
    void AddFile(const char* name, std::vector<uint8_t> bytes) {
        ASSERT_FALSE(bytes.empty()) << name;
        m_files.push_back(std::move(bytes));
        m_handles.push_back(
            m_resources.Acquire(name, m_files.back().data(), uint32_t(m_files.back().size())));
        ASSERT_NE(m_handles.back(), nullptr);
    }
    void AddModel(const char* name, const qzModelSpec& spec) { AddFile(name, qzModelWriter::Write(spec)); }

    render_test::FakeRenderDevice m_gpu;
    qzResourceManager m_resources;
    std::deque<std::vector<uint8_t>> m_files;
    std::vector<qzResourceHandle*> m_handles;
    uint32_t m_slotsBefore = 0;
};
