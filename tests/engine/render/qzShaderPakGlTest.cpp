// Our shader pak on the real OpenGL device (SDL's offscreen driver over Mesa): every shader of every
// slot is accepted, translated and linked with its partner, and a few programs draw what they say.
#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/qzGpuWorker.h"
#include "engine/render/qzPixelShader.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzShaderTable.h"
#include "engine/render/qzVertexFormats.h"
#include "engine/render/qzVertexShader.h"
#include "engine/resource/qzResourceManager.h"
#include "tests/support/GlFrame.h"
#include "tests/support/LogCapture.h"
#include "tools/qzShaderPakWriter.h"

namespace shader_pak_gl_test {

using namespace sys::gpu;
using T = qzShaderTable;

constexpr uint32_t kWidth = 16, kHeight = 8;

// The log callback is a lambda without captures and cannot reach the fixture, so the lines live in
// a function-local static. They outlast a test, which is why SetUp clears them.
std::vector<std::string>& GpuLines() {
    static std::vector<std::string> lines;
    return lines;
}

// The vertex format each of our vertex shaders is drawn with (-1 for the particle pair 5 + 18).
int32_t FormatOf(const std::string& vertexShader) {
    // The table below knows only the part after the pak prefix, so the name must start with that
    // prefix.
    const std::string name = vertexShader.substr(std::strlen(qzShaderPakWriter::kPakPrefix));
    // The first match wins, so a longer prefix must stand before a shorter one that it begins
    // with: sprite2d before sprite, mesh_skin and mesh_extra before mesh. With mesh first,
    // mesh_skin_l1_fog.vso would get format 9 instead of 20.
    const std::pair<const char*, int32_t> prefixes[] = {
        {"sprite2d", 4},   {"sprite", 5},     {"mesh_skin", 20}, {"mesh_extra", 10}, {"mesh", 9},
        {"lightning", 19}, {"particle", -1},  {"text", 33},      {"fade", 0},        {"plain", 0},
        {"post", 5},       {"downsample", 5}, {"blit", 5},       {"movie", 5},       {"uinode", 5}};
    for (const auto& [prefix, format] : prefixes)
        if (name.rfind(prefix, 0) == 0) return format;
    // A non-fatal failure: the test is marked as failed, but the caller gets format 0 and goes on
    // to the remaining shaders.
    ADD_FAILURE() << "no vertex format for " << name;
    return 0;
}

class ShaderPakGl : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_EQ(SDL_GL_LoadLibrary(nullptr), 0) << SDL_GetError();
        window = SDL_CreateWindow("qzEngine", 0, 0, int(kWidth), int(kHeight),
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        GpuLines().clear();
        SetLogCallback([](const char* line) { GpuLines().emplace_back(line); });
        qzRenderConfig config;
        config.window = window;
        ASSERT_TRUE(device.Create(config));
        d = device.Device();

        // Load reports through fatal assertions of its own, which would only leave Load; this
        // wrapper makes SetUp stop too.
        ASSERT_NO_FATAL_FAILURE(shaders.Load(&resources, d, QZ_SHADER_SOURCES));

        // One buffer serves every vertex format. Its zeros collapse the triangles to nothing
        // visible, which is enough where a draw only has to make the device link and accept a
        // pair.
        ASSERT_EQ(d->CreateVertexBuffer(4096, usage::kWriteOnly, Pool::kDefault, &zeros), Result::kOk);
        void* bytes = nullptr;
        ASSERT_EQ(zeros->Lock(0, 0, &bytes, 0), Result::kOk);
        std::memset(bytes, 0, 4096);
        ASSERT_EQ(zeros->Unlock(), Result::kOk);
        // No culling and no depth test, so neither the winding of a triangle nor its z can keep it
        // from being drawn.
        ASSERT_EQ(d->SetRenderState(RenderState::kCullMode, cull::kNone), Result::kOk);
        ASSERT_EQ(d->SetRenderState(RenderState::kZEnable, 0), Result::kOk);
        device.BeginFrame();
    }
    // Runs after a failed SetUp as well, hence the checks. The streams are unbound before their
    // buffer is released, and the shader table lets go of its device shaders before the device
    // itself goes.
    void TearDown() override {
        if (d) {
            device.EndFrame(sys::QueryPerformanceCounter());
            delete qzGpuWorker::Queue().TryPop(); // no worker runs here
            d->SetStreamSource(0, nullptr, 0, 0);
            d->SetStreamSource(1, nullptr, 0, 0);
            if (zeros) zeros->Release();
            T::ReleaseAll(d);
            device.frameRateMode = 0;
            device.Release();
        }
        shaders.Release();
        SetLogCallback(nullptr);
        if (window) SDL_DestroyWindow(window);
        SDL_FlushEvent(SDL_QUIT);
    }

    void Bind(const qzShaderPair* pair) {
        ASSERT_EQ(d->SetVertexShader(pair->vertexShader->deviceShader), Result::kOk);
        ASSERT_EQ(d->SetPixelShader(pair->pixelShader->deviceShader), Result::kOk);
    }
    // Reads one pixel of the back buffer by copying the whole target into a system memory surface
    // and locking that. Each call makes and releases its own surface.
    uint32_t Pixel(uint32_t x, uint32_t y) {
        Surface* readback = nullptr;
        EXPECT_EQ(
            d->CreateOffscreenPlainSurface(kWidth, kHeight, Format::kA8R8G8B8, Pool::kSystemMem, &readback),
            Result::kOk);
        EXPECT_EQ(d->GetRenderTargetData(device.BackBuffer(), readback), Result::kOk);
        LockedRect locked{};
        EXPECT_EQ(readback->LockRect(&locked, nullptr, lock::kReadOnly), Result::kOk);
        uint32_t pixel = 0;
        // Rows are pitch bytes apart, which can be more than width * 4, so the row offset uses the
        // pitch. A pixel takes 4 bytes: Pixel(3, 5) reads at 5 * pitch + 12.
        std::memcpy(&pixel, static_cast<uint8_t*>(locked.bits) + y * size_t(locked.pitch) + x * 4, 4);
        readback->UnlockRect();
        readback->Release();
        return pixel;
    }
    // Draws two triangles covering the target with vertices of format 0 or 4.
    void FullScreen(int32_t format, uint32_t color) {
        // 12 bytes of position, 8 of texture coordinates and 4 of colour make 24 without padding.
        // The struct is copied raw, so it has to agree with the declaration and the stride of
        // format 4.
        struct V4 {
            float x, y, z, u, v;
            uint32_t color;
        };
        // Corners in clip space, from -1 to 1, so they cover the target whatever its size,
        // provided the vertex shader passes them through unchanged.
        const float corners[6][2] = {{-1, 1}, {1, 1}, {-1, -1}, {-1, -1}, {1, 1}, {1, -1}};
        std::vector<uint8_t> data;
        for (const auto& c : corners) {
            // Format 0 carries a position only; the colour argument has no effect on it.
            if (format == 0) {
                const float p[3] = {c[0], c[1], 0};
                data.insert(data.end(), reinterpret_cast<const uint8_t*>(p),
                            reinterpret_cast<const uint8_t*>(p) + 12);
            } else {
                const V4 v{c[0], c[1], 0, 0, 0, color};
                data.insert(data.end(), reinterpret_cast<const uint8_t*>(&v),
                            reinterpret_cast<const uint8_t*>(&v) + sizeof v);
            }
        }
        void* bytes = nullptr;
        // Overwrites the shared zero buffer: six vertices take 72 bytes in format 0 and 144 in
        // format 4, well within the 4096. Later draws in the same test no longer find zeros at its
        // start.
        ASSERT_EQ(zeros->Lock(0, 0, &bytes, 0), Result::kOk);
        std::memset(bytes, 0, 4096);
        std::memcpy(bytes, data.data(), data.size());
        ASSERT_EQ(zeros->Unlock(), Result::kOk);
        device.SetFormatDeclaration(format);
        ASSERT_EQ(d->SetStreamSource(0, zeros, 0, qzVertexFormats::Stride(uint32_t(format))), Result::kOk);
        // Clearing to opaque black before each draw keeps an earlier result from passing for this
        // one, and a shader that writes alpha 0 stands out against the 0xFF.
        ASSERT_EQ(d->Clear(0, nullptr, clear::kTarget, 0xFF000000u, 1.0f, 0), Result::kOk);
        ASSERT_EQ(d->DrawPrimitive(PrimitiveType::kTriangleList, 0, 2), Result::kOk);
    }

    SDL_Window* window = nullptr;
    qzRenderDevice device;
    Device* d = nullptr;
    qzResourceManager resources;
    gl_frame::StandardShaderPak shaders;
    VertexBuffer* zeros = nullptr;
};

TEST_F(ShaderPakGl, EveryPairOfEverySlotTranslatesLinksAndDraws) {
    std::set<std::pair<const qzVertexShader*, const qzPixelShader*>> drawn;
    for (uint32_t slot = 0; slot < T::kSlotCount; ++slot) {
        const qzShaderPair* pair = T::Pair(int32_t(slot));
        ASSERT_NE(pair->vertexShader->deviceShader, nullptr) << slot;
        ASSERT_NE(pair->pixelShader->deviceShader, nullptr) << slot;
        // Many slots share the same two shaders; each distinct pair is drawn once, but the checks
        // above still run for every slot.
        if (!drawn.insert({pair->vertexShader, pair->pixelShader}).second) continue;
        SCOPED_TRACE(pair->vertexShader->name + " + " + pair->pixelShader->name);
        const int32_t format = FormatOf(pair->vertexShader->name);
        // The particle pair takes its vertices from two streams, format 5 in stream 0 and format
        // 18 in stream 1; every other shader uses one format.
        if (format < 0)
            device.SetPairDeclaration(5, 18);
        else
            device.SetFormatDeclaration(format);
        const uint32_t stride0 = qzVertexFormats::Stride(format < 0 ? 5u : uint32_t(format));
        ASSERT_EQ(d->SetStreamSource(0, zeros, 0, stride0), Result::kOk);
        // Stream 1 is bound for every pair, so the two-stream declaration always finds a buffer
        // there.
        ASSERT_EQ(d->SetStreamSource(1, zeros, 0, qzVertexFormats::Stride(18)), Result::kOk);
        Bind(pair);
        EXPECT_EQ(d->DrawPrimitive(PrimitiveType::kTriangleList, 0, 1), Result::kOk);
        GLint program = 0;
        // Asks OpenGL itself: a program other than 0 is current only if the two shaders were
        // linked and put to use.
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        EXPECT_NE(program, 0) << "not linked";
    }
    // The streamed message is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(GpuLines().empty()) << GpuLines().front();
    // Guards the loop itself: a table that collapsed to a few shared shaders would pass every
    // check above.
    EXPECT_GT(drawn.size(), 100u);
}

TEST_F(ShaderPakGl, TheFadeFillsWithItsColour) {
    Bind(T::Pair(T::kSlot_Fade));
    const float color[4] = {0.25f, 0.5f, 1.0f, 1.0f};
    ASSERT_EQ(d->SetPixelShaderConstantF(0, color, 1), Result::kOk);
    FullScreen(0, 0);
    const uint32_t pixel = Pixel(3, 5);
    // 0.25 * 255 = 63.75 rounds to 64, and 0.5 * 255 = 127.5 may round either way, hence the
    // tolerance of 1. Full blue is exactly 255.
    EXPECT_NEAR(int((pixel >> 16) & 0xFF), 64, 1);
    EXPECT_NEAR(int((pixel >> 8) & 0xFF), 128, 1);
    EXPECT_EQ(pixel & 0xFF, 255u);
}

TEST_F(ShaderPakGl, The2DPipelineWritesPremultipliedColourAndAdditiveItemsWriteNoAlpha) {
    Bind(T::Pair(T::kSlot_Sprite2D));
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Four registers for each matrix, 0 to 3 and 4 to 7. With both set to identity the corners
    // stay in clip space and fill the target.
    ASSERT_EQ(d->SetVertexShaderConstantF(0, identity, 4), Result::kOk);
    ASSERT_EQ(d->SetVertexShaderConstantF(4, identity, 4), Result::kOk);
    const float colour[4] = {1.0f, 0.5f, 0.0f, 0.5f}; // current colour, times the vertex colour
    ASSERT_EQ(d->SetVertexShaderConstantF(8, colour, 1), Result::kOk);
    const float zero[4] = {0, 0, 0, 0}, one[4] = {1, 1, 1, 1};
    ASSERT_EQ(d->SetPixelShaderConstantF(0, zero, 1), Result::kOk); // untextured
    struct Case {
        const float* additive;
        uint32_t expected; // A8R8G8B8
    };
    // Colour (1, 0.5, 0) times alpha 0.5 gives (0.5, 0.25, 0), or 80 40 00 in hex. The normal case
    // keeps alpha 0.5 = 0x80; the additive one has the same colour and alpha 0.
    for (const Case& c : {Case{zero, 0x80804000u}, Case{one, 0x00804000u}}) {
        ASSERT_EQ(d->SetPixelShaderConstantF(1, c.additive, 1), Result::kOk);
        FullScreen(4, 0xFFFFFFFFu);
        const uint32_t got = Pixel(8, 4);
        for (int shift = 0; shift < 32; shift += 8)
            EXPECT_NEAR(int((got >> shift) & 0xFF), int((c.expected >> shift) & 0xFF), 1) << std::hex << got;
    }
}

} // namespace shader_pak_gl_test
