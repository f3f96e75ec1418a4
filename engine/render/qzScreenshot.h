// A screenshot hook: while its request flag is set, its Draw records a callback that writes a render
// target to a 32-bit BMP file with a BITMAPV4HEADER (rows bottom-up, bit-field masks for red, green,
// blue and alpha). There are two hooks, one in the lit-scene layer's post-draw list and one in the last
// layer's; nothing in the engine sets their flags: requesting is the capture interface.
//
// The engine thread requests and records; the write runs on the render thread, which ends the request
// when it is done (or gave up). A frame whose read-back surface cannot be made keeps the request for the
// next frame. Each request is recorded into one frame only, with its own file name and completion, so a
// request made while an earlier one is still being written captures its own frame. The pixels are
// written opaque: the frame image's alpha channel is left over from blending, not a picture's.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "engine/render/qzRenderable.h"

class qzScreenshot : public qzRenderable {
public:
    static constexpr const char* kFileName = "screenshot.bmp";
    // File header (14 bytes) and BITMAPV4HEADER (108 bytes): where the pixels start.
    static constexpr uint32_t kHeaderBytes = 122;
    static constexpr uint32_t kInfoHeaderBytes = 108;

    // Render thread, after the write: written is false when the file could not be written.
    using CompletionCallback = void (*)(qzScreenshot& shot, const char* fileName, bool written);

    qzScreenshot();

    // Hook 0 sits in the lit-scene layer, hook 1 in the last layer; both built before main.
    static qzScreenshot& Get(uint32_t hook);

    // Records one write for each request not yet recorded.
    void Draw(qzRenderLayer& layer, qzRenderContext& context) override;
    // Render thread: writes the render target of the oldest recorded request (or, called directly, of
    // the oldest request) to its file, calls its completion callback and ends it; when the read-back
    // surface cannot be created the request stays for the next frame.
    static void Write(void* shot);

    // Takes the file name, completion and render target as they are now.
    void Request();
    // True while some request has not been written yet.
    bool IsRequested() const;

    // The file and information headers of a width x height picture.
    static void BuildHeader(uint32_t width, uint32_t height, uint8_t out[kHeaderBytes]);

    CompletionCallback completion = nullptr;
    int32_t renderTarget = 2; // -1 the back buffer
    const char* fileName = kFileName;

private:
    struct Job {
        std::string fileName;
        CompletionCallback completion = nullptr;
        int32_t renderTarget = 2;
    };
    void Finish(const Job& job, bool written);

    mutable std::mutex m_lock;
    std::deque<Job> m_waiting;  // asked for, not yet in a frame
    std::deque<Job> m_recorded; // in a recorded frame, not yet written
};
