/*
 * Saves a render target or the back buffer as a 32-bit bitmap file. Request queues a job, Draw
 * moves waiting jobs to the recorded queue and records one callback for each, and Write later
 * takes one job per callback on the render thread. The lock guards the two queues and is not held
 * during device or file work. A job ends in its completion call, except when no system-memory copy
 * could be made, which puts it back in the queue.
 */
#include "engine/render/qzScreenshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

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

// Writes the low byte first whatever the host's byte order: 0x57696E20 becomes 20 6E 69 57.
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
    // Only the low bit counts, so hook 2 gives the same object as hook 0.
    return g_hooks[hook & 1];
}

void qzScreenshot::BuildHeader(uint32_t width, uint32_t height, uint8_t out[kHeaderBytes]) {
    std::memset(out, 0, kHeaderBytes);
    // 1280 x 720 gives 3,686,400 bytes. Write limits each side to 16384, so the product is at most
    // 2^30 and cannot wrap.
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
    // Red, green, blue and alpha masks. They match the A8R8G8B8 copy, so Write can store its
    // pixels without reordering the channels.
    Put32(at, 0x00FF0000u);
    Put32(at, 0x0000FF00u);
    Put32(at, 0x000000FFu);
    Put32(at, 0xFF000000u);
    Put32(at, kWindowsColorSpace);
    // The 36 bytes of end points and three gamma words stay zero.
}

void qzScreenshot::Request() {
    std::lock_guard<std::mutex> lock(m_lock);
    // The job takes the name, completion and target as they are now; changing the fields later
    // does not affect it.
    m_waiting.push_back({fileName ? fileName : kFileName, completion, renderTarget});
}

bool qzScreenshot::IsRequested() const {
    std::lock_guard<std::mutex> lock(m_lock);
    // Turns false once Write has taken the last job, which is before its file is finished. Only
    // the completion tells that the picture is on disk.
    return !m_waiting.empty() || !m_recorded.empty();
}

void qzScreenshot::Draw(qzRenderLayer&, qzRenderContext& context) {
    size_t count = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Counted under the lock, so the number of callbacks equals the number of jobs moved, even
        // if another request arrives straight afterwards.
        count = m_waiting.size();
        for (; !m_waiting.empty(); m_waiting.pop_front()) m_recorded.push_back(std::move(m_waiting.front()));
    }
    // The render thread runs the frame later, while the next frames are recorded: each request is
    // recorded once, so it is written once and captures the frame it was asked for.
    for (size_t i = 0; i < count; ++i) context.WriteCallback(&qzScreenshot::Write, this);
}

void qzScreenshot::Finish(const Job& job, bool written) {
    // Called without the lock held, so a completion may call Request. The path belongs to the job
    // and is valid only during the call.
    if (job.completion) job.completion(*this, job.fileName.c_str(), written);
}

void qzScreenshot::Write(void* argument) {
    qzScreenshot* shot = static_cast<qzScreenshot*>(argument);
    qzRenderDevice* renderDevice = qzRenderDevice::Instance();
    gpu::Device* device = renderDevice ? renderDevice->Device() : nullptr;
    if (!shot || !device) return;

    Job job;
    {
        std::lock_guard<std::mutex> lock(shot->m_lock);
        // Recorded jobs go first, oldest first. The waiting queue is used only when Write runs
        // with nothing recorded.
        std::deque<Job>& from = shot->m_recorded.empty() ? shot->m_waiting : shot->m_recorded;
        if (from.empty()) return;
        job = std::move(from.front());
        from.pop_front();
    }
    const char* path = job.fileName.c_str();

    uint32_t width = 0, height = 0;
    gpu::Surface* source = SourceSurface(*renderDevice, job.renderTarget, &width, &height);
    // A free or out-of-range slot yields a null source and ends the job here, as does a size
    // outside 1 to 16384.
    if (!source || width == 0 || height == 0 || width > 16384 || height > 16384) {
        qzPrintf("qzScreenshot::Write(ERROR) : render target %d does not exist\n", job.renderTarget);
        shot->Finish(job, false);
        return;
    }
    gpu::Surface* copy = nullptr;
    if (gpu::Failed(device->CreateOffscreenPlainSurface(width, height, gpu::Format::kA8R8G8B8,
                                                        gpu::Pool::kSystemMem, &copy)) ||
        !copy) {
        // Tried again next frame.
        std::lock_guard<std::mutex> lock(shot->m_lock);
        // Put at the front so it stays ahead of later requests. No completion is called, and
        // IsRequested stays true.
        shot->m_waiting.push_front(std::move(job));
        return;
    }
    // Unlike a missing copy, a refused read-back is final and the job is reported as failed.
    const gpu::Result read = device->GetRenderTargetData(source, copy);
    if (gpu::Failed(read)) {
        qzPrintf("qzScreenshot::Write(ERROR) : render target %d could not be read back (%s)\n",
                 job.renderTarget, gpu::ResultName(read));
        copy->Release();
        shot->Finish(job, false);
        return;
    }

    // Opened only after the read-back has worked, because opening for writing empties an existing
    // file of that name.
    std::FILE* file = std::fopen(path, "wb");
    if (!file) {
        qzPrintf("qzScreenshot::Write(ERROR) : %s could not be opened for writing (%s)\n", path,
                 std::strerror(errno));
        copy->Release();
        shot->Finish(job, false);
        return;
    }
    uint8_t header[kHeaderBytes];
    BuildHeader(width, height, header);
    bool written = std::fwrite(header, 1, kHeaderBytes, file) == kHeaderBytes;
    gpu::LockedRect locked{};
    if (written && gpu::Succeeded(copy->LockRect(&locked, nullptr, gpu::lock::kReadOnly)) && locked.bits) {
        const uint8_t* rows = static_cast<const uint8_t*>(locked.bits);
        const size_t rowBytes = size_t(width) * 4;
        std::vector<uint8_t> line(rowBytes);
        // Goes from the last row to the first, as the positive height in the header demands: for
        // 720 rows, 719 down to 0. A failed write ends the loop.
        for (uint32_t row = height; written && row-- > 0;) {
            // The pitch may exceed the row's own bytes, so rows are located by pitch and the
            // padding is not written.
            std::memcpy(line.data(), rows + size_t(row) * size_t(locked.pitch), rowBytes);
            // What blending left in the alpha channel is no part of the picture.
            for (size_t at = 3; at < rowBytes; at += 4) line[at] = 0xFF;
            written = std::fwrite(line.data(), 1, rowBytes, file) == rowBytes;
        }
        copy->UnlockRect();
    } else {
        written = false;
    }
    // Closing flushes buffered data, so a full disk may show up only here.
    if (std::fclose(file) != 0) written = false;
    if (!written) {
        // No half-written picture is left behind.
        std::remove(path);
        qzPrintf("qzScreenshot::Write(ERROR) : %s could not be written\n", path);
    }
    copy->Release();
    // Comes after the file is closed, so the completion can open the finished picture.
    shot->Finish(job, written);
}
