// A particle test over the recording device: render groups get their instance buffers registered in a
// test list, and what the groups and the manager queued for release is run when the test ends.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/qzEngineServices.h"
#include "engine/render/qzDynamicBufferList.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzRenderContext.h"
#include "tests/engine/particles/ParticleTestSupport.h"
#include "tests/engine/render/RenderTestSupport.h"

namespace particle_test {

inline qzDynamicBufferList*& TestBufferList() {
    static qzDynamicBufferList* list = nullptr;
    return list;
}

inline qzDynamicBufferList* TestBuffers() {
    return TestBufferList();
}

inline void ClearFrames() {
    for (uint32_t i = 0; i < 2; ++i) {
        qzRenderContext::Get(i).Rewind();
        qzRenderContext::Get(i).Reset();
        qzGpuReleaseList::Get(i).Rewind();
    }
}

class GpuTest : public SeededTest {
protected:
    void SetUp() override {
        SeededTest::SetUp();
        ASSERT_TRUE(m_rd.created);
        m_rd.device.Publish();
        TestBufferList() = &m_buffers;
        qzEngineServices::Get().dynamicBuffers = &TestBuffers;
        ClearFrames();
    }
    void TearDown() override {
        // As the GPU worker does after a frame.
        for (uint32_t i = 0; i < 2; ++i) qzGpuReleaseList::Get(i).Run();
        ClearFrames();
        qzEngineServices::Get().dynamicBuffers = nullptr;
        TestBufferList() = nullptr;
        m_rd.device.Unpublish();
        SeededTest::TearDown();
    }

    render_test::FakeRenderDevice m_rd;
    qzDynamicBufferList m_buffers;
};

} // namespace particle_test
