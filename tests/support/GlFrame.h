// Whole frames on a real device for pixel tests: one frame recorded through every render layer and
// executed at once, as the render thread would, and the back buffer read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzRenderList.h"

namespace gl_frame {

// Culls, records every layer into the update-side context and executes it on the device.
inline void RunLayerFrame(qzRenderDevice& device) {
    qzRenderList::PrepareFrame();
    qzRenderContext& context = qzRenderContext::Get(device.updateFrameIndex);
    context.Rewind();
    context.Reset();
    qzRenderList::RecordFrame(context);
    device.renderFrameIndex = device.updateFrameIndex;
    context.Execute(device);
    context.Rewind();
    context.Reset();
}

// The back buffer as A8R8G8B8 words, rows top first.
inline std::vector<uint32_t> ReadBackBuffer(qzRenderDevice& device, sys::gpu::Device* d, uint32_t width,
                                            uint32_t height) {
    using namespace sys::gpu;
    std::vector<uint32_t> pixels(size_t(width) * height);
    Surface* readback = nullptr;
    EXPECT_EQ(d->CreateOffscreenPlainSurface(width, height, Format::kA8R8G8B8, Pool::kSystemMem, &readback),
              Result::kOk);
    if (!readback) return pixels;
    EXPECT_EQ(d->GetRenderTargetData(device.BackBuffer(), readback), Result::kOk);
    LockedRect locked{};
    EXPECT_EQ(readback->LockRect(&locked, nullptr, lock::kReadOnly), Result::kOk);
    for (uint32_t y = 0; y < height && locked.bits; ++y)
        std::memcpy(&pixels[y * width], static_cast<uint8_t*>(locked.bits) + y * size_t(locked.pitch),
                    width * 4);
    readback->UnlockRect();
    readback->Release();
    return pixels;
}

} // namespace gl_frame
