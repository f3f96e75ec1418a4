#include "engine/render/qzScreenshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/core/qzLog.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzRenderTargetTable.h"

namespace gpu = sys::gpu;

namespace {

qzScreenshot g_hooks[2];

constexpr uint32_t kBitFields = 3;
constexpr uint32_t kPixelsPerMetre = 2835;
constexpr uint32_t kWindowsColorSpace = 0x57696E20; // 'Win '

void Put16(uint8_t*& at, uint16_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
    at += 2;
}

void Put32(uint8_t*& at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
    at += 4;
}

// The surface a render-target index stands for, with its size.
gpu::Surface* SourceSurface(qzRenderDevice& device, int32_t index, uint32_t* width, uint32_t* height) {
    if (index == -1) {
        *width = device.backBufferWidth;
        *height = device.backBufferHeight;
        return device.BackBuffer();
    }
    qzRenderTargetTable* table = qzRenderTargetTable::Instance();
    const qzRenderTargetTable::Entry* entry = table ? table->Find(index) : nullptr;
    if (!entry) return nullptr;
    *width = entry->width;
    *height = entry->height;
    return entry->surface;
}

} // namespace

qzScreenshot::qzScreenshot() : qzRenderable(0) {}

qzScreenshot& qzScreenshot::Get(uint32_t hook) {
    return g_hooks[hook & 1];
}

void qzScreenshot::BuildHeader(uint32_t width, uint32_t height, uint8_t out[kHeaderBytes]) {
    std::memset(out, 0, kHeaderBytes);
    const uint32_t imageBytes = width * height * 4;
    uint8_t* at = out;
    *at++ = 'B';
    *at++ = 'M';
    Put32(at, imageBytes + kHeaderBytes);
    Put32(at, 0);
    Put32(at, kHeaderBytes);
    Put32(at, kInfoHeaderBytes);
    Put32(at, width);
    Put32(at, height); // positive: rows bottom-up
    Put16(at, 1);
    Put16(at, 32);
    Put32(at, kBitFields);
    Put32(at, imageBytes);
    Put32(at, kPixelsPerMetre);
    Put32(at, kPixelsPerMetre);
    Put32(at, 0); // colours used
    Put32(at, 0); // colours important
    Put32(at, 0x00FF0000u);
    Put32(at, 0x0000FF00u);
    Put32(at, 0x000000FFu);
    Put32(at, 0xFF000000u);
    Put32(at, kWindowsColorSpace);
    // The 36 bytes of end points and three gamma words stay zero.
}

void qzScreenshot::Draw(qzRenderLayer&, qzRenderContext& context) {
    if (!IsRequested()) return;
    context.WriteCallback(&qzScreenshot::Write, this);
}

void qzScreenshot::Finish(bool written) {
    if (completion) completion(*this, written);
    m_requested.store(false);
}

void qzScreenshot::Write(void* argument) {
    qzScreenshot* shot = static_cast<qzScreenshot*>(argument);
    qzRenderDevice* renderDevice = qzRenderDevice::Instance();
    gpu::Device* device = renderDevice ? renderDevice->Device() : nullptr;
    if (!shot || !device) return;

    uint32_t width = 0, height = 0;
    gpu::Surface* source = SourceSurface(*renderDevice, shot->renderTarget, &width, &height);
    if (!source || width == 0 || height == 0 || width > 16384 || height > 16384) {
        qzPrintf("qzScreenshot::Write(ERROR) : render target %d does not exist\n", shot->renderTarget);
        shot->Finish(false);
        return;
    }
    gpu::Surface* copy = nullptr;
    if (gpu::Failed(device->CreateOffscreenPlainSurface(width, height, gpu::Format::kA8R8G8B8,
                                                        gpu::Pool::kSystemMem, &copy)) ||
        !copy)
        return; // tried again next frame
    const gpu::Result read = device->GetRenderTargetData(source, copy);
    if (gpu::Failed(read)) {
        qzPrintf("qzScreenshot::Write(ERROR) : render target %d could not be read back (%s)\n",
                 shot->renderTarget, gpu::ResultName(read));
        copy->Release();
        shot->Finish(false);
        return;
    }

    std::FILE* file = std::fopen(shot->fileName, "wb");
    if (!file) {
        qzPrintf("qzScreenshot::Write(ERROR) : %s could not be opened for writing (%s)\n", shot->fileName,
                 std::strerror(errno));
        copy->Release();
        shot->Finish(false);
        return;
    }
    uint8_t header[kHeaderBytes];
    BuildHeader(width, height, header);
    bool written = std::fwrite(header, 1, kHeaderBytes, file) == kHeaderBytes;
    gpu::LockedRect locked{};
    if (written && gpu::Succeeded(copy->LockRect(&locked, nullptr, gpu::lock::kReadOnly)) && locked.bits) {
        const uint8_t* rows = static_cast<const uint8_t*>(locked.bits);
        for (uint32_t row = height; written && row-- > 0;)
            written = std::fwrite(rows + size_t(row) * size_t(locked.pitch), 1, size_t(width) * 4, file) ==
                      size_t(width) * 4;
        copy->UnlockRect();
    } else {
        written = false;
    }
    if (std::fclose(file) != 0) written = false;
    if (!written) {
        // No half-written picture is left behind.
        std::remove(shot->fileName);
        qzPrintf("qzScreenshot::Write(ERROR) : %s could not be written\n", shot->fileName);
    }
    copy->Release();
    shot->Finish(written);
}
