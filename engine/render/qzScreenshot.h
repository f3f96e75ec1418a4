// A screenshot hook: while its request flag is set, its Draw records a callback that writes a render
// target to a 32-bit BMP file with a BITMAPV4HEADER (rows bottom-up, bit-field masks for red, green,
// blue and alpha). There are two hooks, one in the lit-scene layer's post-draw list and one in the last
// layer's; nothing in the engine sets their flags: requesting is the capture interface.
//
// The engine thread requests and records; the write runs on the render thread, which clears the flag
// when it is done (or gave up). A frame whose read-back surface cannot be made keeps the request for the
// next frame.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/render/qzRenderable.h"

class qzScreenshot : public qzRenderable {
public:
    static constexpr const char* kFileName = "screenshot.bmp";
    // File header (14 bytes) and BITMAPV4HEADER (108 bytes): where the pixels start.
    static constexpr uint32_t kHeaderBytes = 122;
    static constexpr uint32_t kInfoHeaderBytes = 108;

    // Render thread, after the write: written is false when the file could not be written.
    using CompletionCallback = void (*)(qzScreenshot& shot, bool written);

    qzScreenshot();

    // Hook 0 sits in the lit-scene layer, hook 1 in the last layer; both built before main.
    static qzScreenshot& Get(uint32_t hook);

    // Records the write while a capture is requested.
    void Draw(qzRenderLayer& layer, qzRenderContext& context) override;
    // Render thread: writes the render target to the file, calls the completion callback and clears the
    // request; when the read-back surface cannot be created the request stays for the next frame.
    static void Write(void* shot);

    void Request() { m_requested.store(true); }
    bool IsRequested() const { return m_requested.load(); }

    // The file and information headers of a width x height picture.
    static void BuildHeader(uint32_t width, uint32_t height, uint8_t out[kHeaderBytes]);

    CompletionCallback completion = nullptr;
    int32_t renderTarget = 2; // -1 the back buffer
    const char* fileName = kFileName;

private:
    void Finish(bool written);

    std::atomic<bool> m_requested{false};
};
