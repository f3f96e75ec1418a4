// Textures from ".tex" files through the cache onto the real OpenGL device (SDL's offscreen driver
// over Mesa), decoded on decompression workers, drawn texel for pixel and read back.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <mojoshader.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/render/qzGpuWorker.h"
#include "engine/render/qzRenderDevice.h"
#include "engine/render/qzTextureCache.h"
#include "engine/resource/qzLzDecompressor.h"
#include "engine/resource/qzResourceManager.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ShaderAssembly.h"
#include "tools/qzTextureWriter.h"

namespace texture_gl_test {

using namespace sys::gpu;
using qzTest::Assemble;

// Window, back buffer and textures share this size, so each texel has exactly one pixel to land
// on.
constexpr uint32_t kWidth = 32, kHeight = 16;

// The layout must match the vertex declaration in the test: position at offset 0, texture
// coordinates at offset 12, 20 bytes in all.
struct Vertex {
    float x, y, z, u, v;
};

TEST(qzTextureGl, TexFilesDecodedOnWorkersSampleAsTheirPicture) {
    // The last argument 0 keeps a driver that is already set in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // Keeps the GL driver loaded, so the leak check can still name its code.
    ASSERT_EQ(SDL_GL_LoadLibrary(nullptr), 0) << SDL_GetError();
    SDL_Window* window =
        SDL_CreateWindow("qzEngine", 0, 0, int(kWidth), int(kHeight), SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        // The inner scope ends before the window is destroyed, so the device is gone by then.
        qzRenderConfig config;
        config.window = window;
        qzRenderDevice device;
        ASSERT_TRUE(device.Create(config));
        ASSERT_EQ(device.backBufferWidth, kWidth);
        // Texture code is not handed the device and finds the published one, so this comes before
        // the first texture.
        device.Publish();
        Device* d = device.Device();

        const VertexElement elements[] = {{0, 0, vtype::kFloat3, 0, vusage::kPosition, 0},
                                          {0, 12, vtype::kFloat2, 0, vusage::kTexCoord, 0},
                                          kDeclEnd};
        VertexDeclaration* decl = nullptr;
        ASSERT_EQ(d->CreateVertexDeclaration(elements, &decl), Result::kOk);
        // The shaders pass the position through and write the sampled texel unchanged, so any
        // difference in the picture comes from the texture.
        const std::vector<uint8_t> vsCode = Assemble("vs_2_0\ndcl_position v0\ndcl_texcoord v1\n"
                                                     "mov oPos, v0\nmov oT0, v1\n");
        const std::vector<uint8_t> psCode = Assemble("ps_2_0\ndcl t0.xy\ndcl_2d s0\n"
                                                     "texld r0, t0, s0\nmov oC0, r0\n");
        VertexShader* vs = nullptr;
        PixelShader* ps = nullptr;
        ASSERT_EQ(d->CreateVertexShader(vsCode.data(), vsCode.size(), &vs), Result::kOk);
        ASSERT_EQ(d->CreatePixelShader(psCode.data(), psCode.size(), &ps), Result::kOk);
        // A quad shifted by half a pixel maps texels onto pixels, as on the platform.
        auto at = [](float sx, float sy, float u, float v) {
            // Turns pixel positions into clip space with y pointing up. For x, -0.5 gives -1.03125
            // and 31.5 gives 0.96875; for y, -0.5 gives 1.0625 and 15.5 gives -0.9375.
            return Vertex{2.0f * sx / kWidth - 1.0f, 1.0f - 2.0f * sy / kHeight, 0.5f, u, v};
        };
        const float x0 = -0.5f, y0 = -0.5f, x1 = kWidth - 0.5f, y1 = kHeight - 0.5f;
        const Vertex quad[6] = {at(x0, y0, 0, 0), at(x1, y0, 1, 0), at(x0, y1, 0, 1),
                                at(x0, y1, 0, 1), at(x1, y0, 1, 0), at(x1, y1, 1, 1)};
        VertexBuffer* vb = nullptr;
        ASSERT_EQ(d->CreateVertexBuffer(sizeof quad, usage::kWriteOnly, Pool::kDefault, &vb), Result::kOk);
        void* bytes = nullptr;
        ASSERT_EQ(vb->Lock(0, 0, &bytes, 0), Result::kOk);
        std::memcpy(bytes, quad, sizeof quad);
        vb->Unlock();
        Surface* readback = nullptr;
        ASSERT_EQ(
            d->CreateOffscreenPlainSurface(kWidth, kHeight, Format::kA8R8G8B8, Pool::kSystemMem, &readback),
            Result::kOk);

        qzLzDecompressor decompressor;
        ASSERT_TRUE(decompressor.StartDecompressionThread(2));
        // Set before the first acquire, so that the decoding goes to the workers and not to this
        // thread.
        qzTexture::SetDecompressor(&decompressor);
        const uint32_t formats[] = {QZ_DXT1, QZ_DXT5, QZ_ARGB, QZ_XRGB, QZ_U16};
        // Declared before the manager and so destroyed after it, which keeps the registered bytes
        // in place for as long as it may use them.
        std::vector<std::vector<uint8_t>> files;
        qzResourceManager manager;
        std::vector<qzResourceHandle*> handles;
        const char* names[] = {"gl:dxt1.tex", "gl:dxt5.tex", "gl:argb.tex", "gl:xrgb.tex", "gl:u16.tex"};
        for (uint32_t format : formats)
            files.push_back(qzTextureWriter::TestTexture(format, kWidth, kHeight));
        for (size_t i = 0; i < files.size(); ++i)
            handles.push_back(manager.Acquire(names[i], files[i].data(), uint32_t(files[i].size())));
        // One reference picture for all five formats, compared bit for bit with alpha included. It
        // therefore has to survive DXT compression and 16-bit colour without loss; a picture with
        // finer shades would fail here.
        const std::vector<uint32_t> picture = qzTextureWriter::TestPicture(kWidth, kHeight);
        {
            LogCapture log;
            qzTextureCache cache(&manager);
            for (size_t i = 0; i < files.size(); ++i) {
                SCOPED_TRACE(names[i]);
                qzTexture* texture = cache.Acquire(names[i]);
                ASSERT_NE(texture, nullptr);
                // The workers only decode; the upload happens in FinishUploads on this thread, so
                // it has to be called until the texture is ready. A failed decode also ends the
                // loop, and the check after it catches the missing device texture.
                while (!texture->IsReady()) {
                    cache.FinishUploads();
                    sys::YieldThread();
                }
                ASSERT_NE(texture->deviceTexture, nullptr);

                device.BeginFrame();
                d->SetRenderState(RenderState::kZEnable, 0);
                d->SetRenderState(RenderState::kAlphaBlendEnable, 0);
                d->SetRenderState(RenderState::kCullMode, cull::kNone);
                // A plain grey, so pixels the quad fails to cover stand out in the comparison.
                d->Clear(0, nullptr, clear::kTarget, 0xFF808080u, 1.0f, 0);
                d->SetVertexDeclaration(decl);
                d->SetVertexShader(vs);
                d->SetPixelShader(ps);
                d->SetStreamSource(0, vb, 0, sizeof(Vertex));
                d->SetTexture(0, texture->deviceTexture);
                // Point sampling without mip levels returns stored texels as they are; filtering
                // would blend neighbours and break the exact comparison.
                d->SetSamplerState(0, SamplerState::kMinFilter, uint32_t(TextureFilter::kPoint));
                d->SetSamplerState(0, SamplerState::kMagFilter, uint32_t(TextureFilter::kPoint));
                d->SetSamplerState(0, SamplerState::kMipFilter, uint32_t(TextureFilter::kNone));
                ASSERT_EQ(d->DrawPrimitive(PrimitiveType::kTriangleList, 0, 2), Result::kOk);
                // Unbinds the texture before the cache gets it back, so the device does not go on
                // referring to it.
                d->SetTexture(0, nullptr);
                device.EndFrame(sys::QueryPerformanceCounter());
                // Takes the message off the queue so that none pile up over the frames. Deleting
                // null does nothing if the queue was empty.
                delete qzGpuWorker::Queue().TryPop(); // no worker runs here

                // The back buffer is copied into a system memory surface, which can be locked for
                // reading.
                ASSERT_EQ(d->GetRenderTargetData(device.BackBuffer(), readback), Result::kOk);
                LockedRect locked{};
                ASSERT_EQ(readback->LockRect(&locked, nullptr, lock::kReadOnly), Result::kOk);
                uint32_t wrong = 0;
                for (uint32_t y = 0; y < kHeight; ++y)
                    for (uint32_t x = 0; x < kWidth; ++x) {
                        uint32_t pixel;
                        std::memcpy(&pixel,
                                    static_cast<uint8_t*>(locked.bits) + y * size_t(locked.pitch) + x * 4, 4);
                        // The count goes up only on a mismatch, so all wrong pixels are counted
                        // but just the first four are printed.
                        if (pixel != picture[y * kWidth + x] && wrong++ < 4)
                            ADD_FAILURE() << std::hex << pixel << " at " << std::dec << x << ", " << y;
                    }
                readback->UnlockRect();
                EXPECT_EQ(wrong, 0u);
                cache.Release(names[i]);
            }
            // The streamed part is evaluated only when the check fails, so front() is not called
            // on an empty list.
            EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
        }
        // The cache is gone by now. The pointer is cleared before the workers stop, so no new
        // texture can hand them a job.
        qzTexture::SetDecompressor(nullptr);
        decompressor.StopDecompressionThread();
        for (qzResourceHandle* handle : handles) manager.Release(handle);
        // Everything made by the device is released before the device itself.
        for (Object* o : std::initializer_list<Object*>{decl, vs, ps, vb, readback}) o->Release();
        device.Unpublish();
        device.frameRateMode = 0;
        device.Present();
        device.Release();
    }
    SDL_DestroyWindow(window);
    // The device's release asks the window to close; nobody here listens.
    SDL_FlushEvent(SDL_QUIT);
}

} // namespace texture_gl_test
