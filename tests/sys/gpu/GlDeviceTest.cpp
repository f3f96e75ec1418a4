// The OpenGL device, driven headless (SDL's offscreen driver over Mesa): pictures are read back
// and compared with what a Direct3D 9 device draws.
#include "sys/gpu/gpu.h"

#define GL_GLEXT_PROTOTYPES 1
#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>
#include <gtest/gtest.h>
#include <mojoshader.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ShaderAssembly.h"

namespace {

using namespace sys::gpu;
using qzTest::Assemble;

constexpr uint32_t kWidth = 16, kHeight = 8;

// Positions arrive in clip space; colour and texture coordinates pass through.
const char* kVertexShader = "vs_2_0\n"
                            "dcl_position v0\n"
                            "dcl_color v1\n"
                            "dcl_texcoord v2\n"
                            "mov oPos, v0\n"
                            "mov oD0, v1\n"
                            "mov oT0, v2\n";
const char* kColorShader = "ps_2_0\n"
                           "dcl v0\n"
                           "mov oC0, v0\n";
const char* kTextureShader = "ps_2_0\n"
                             "dcl t0.xy\n"
                             "dcl_2d s0\n"
                             "texld r0, t0, s0\n"
                             "mov oC0, r0\n";

struct Vertex {
    float x, y, z;
    uint32_t color; // A8R8G8B8
    float u, v;
};
static_assert(sizeof(Vertex) == 24);

const VertexElement kElements[] = {
    {0, 0, vtype::kFloat3, 0, vusage::kPosition, 0},
    {0, 12, vtype::kColor, 0, vusage::kColor, 0},
    {0, 16, vtype::kFloat2, 0, vusage::kTexCoord, 0},
    kDeclEnd,
};

template <class T> struct Ptr {
    T* p = nullptr;
    ~Ptr() {
        if (p) p->Release();
    }
    T** operator&() { return &p; }
    T* operator->() const { return p; }
    operator T*() const { return p; }
};

class GlDeviceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // Keeps the GL driver loaded between windows, so the leak check can still name its code.
        ASSERT_EQ(SDL_GL_LoadLibrary(nullptr), 0) << SDL_GetError();
        SetLogCallback([](const char* line) { std::fprintf(stderr, "%s\n", line); });
    }
    static void TearDownTestSuite() { SetLogCallback(nullptr); }
    // SDL stays initialised: unloading the GL driver at exit would hide its allocations from the leak check.

    void SetUp() override {
        // As the program's own window: the back buffer is drawn in it.
        RequestWindowFormat();
        m_window = SDL_CreateWindow("gpu test", 0, 0, int(kWidth), int(kHeight),
                                    SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(m_window, nullptr) << SDL_GetError();
        // The extended path first, the plain one when it is missing, as the engine does.
        Driver* driver = CreateDriverEx();
        if (!driver) driver = CreateDriver();
        ASSERT_NE(driver, nullptr);
        PresentParams params;
        params.backBufferWidth = kWidth;
        params.backBufferHeight = kHeight;
        params.window = m_window;
        ASSERT_EQ(driver->CreateDevice(params, create::kHardwareVertexProcessing | create::kMultithreaded,
                                       &m_device),
                  Result::kOk);
        driver->Release();
        ASSERT_EQ(m_device->CreateVertexDeclaration(kElements, &m_decl), Result::kOk);
        std::vector<uint8_t> vs = Assemble(kVertexShader);
        ASSERT_EQ(m_device->CreateVertexShader(vs.data(), vs.size(), &m_vs), Result::kOk);
        std::vector<uint8_t> ps = Assemble(kColorShader);
        ASSERT_EQ(m_device->CreatePixelShader(ps.data(), ps.size(), &m_colorPs), Result::kOk);
        ps = Assemble(kTextureShader);
        ASSERT_EQ(m_device->CreatePixelShader(ps.data(), ps.size(), &m_texturePs), Result::kOk);
        ASSERT_EQ(m_device->CreateVertexBuffer(64 * sizeof(Vertex), usage::kWriteOnly | usage::kDynamic,
                                               Pool::kDefault, &m_vb),
                  Result::kOk);
        ASSERT_EQ(m_device->CreateOffscreenPlainSurface(kWidth, kHeight, Format::kA8R8G8B8, Pool::kSystemMem,
                                                        &m_readback),
                  Result::kOk);
    }

    void TearDown() override {
        ReleaseDevice();
        if (m_window) SDL_DestroyWindow(m_window);
    }

    // Lets go of the fixture's device and everything made on it; it must be the last reference.
    void ReleaseDevice() {
        for (Object* o :
             std::initializer_list<Object*>{m_decl, m_vs, m_colorPs, m_texturePs, m_vb, m_readback})
            if (o) o->Release();
        m_decl = nullptr, m_vs = nullptr, m_colorPs = m_texturePs = nullptr, m_vb = nullptr,
        m_readback = nullptr;
        if (m_device) {
            EXPECT_EQ(m_device->Release(), 0u);
        }
        m_device = nullptr;
    }

    // Clip coordinates of a point given in the platform's screen pixels (y down) of a w x h target.
    static Vertex At(float sx, float sy, uint32_t color, float u = 0, float v = 0, uint32_t w = kWidth,
                     uint32_t h = kHeight) {
        return {2.0f * sx / float(w) - 1.0f, 1.0f - 2.0f * sy / float(h), 0.5f, color, u, v};
    }

    // A one-texel A8R8G8B8 texture in the default pool holding colour, uploaded from a staging copy.
    // Reports failures as fatal: call it under ASSERT_NO_FATAL_FAILURE.
    void UploadTexel(uint32_t colour, Texture** texture) {
        Ptr<Texture> staging;
        ASSERT_EQ(m_device->CreateTexture(1, 1, 1, 0, Format::kA8R8G8B8, Pool::kSystemMem, &staging),
                  Result::kOk);
        ASSERT_EQ(m_device->CreateTexture(1, 1, 1, 0, Format::kA8R8G8B8, Pool::kDefault, texture), Result::kOk);
        LockedRect locked{};
        ASSERT_EQ(staging->LockRect(0, &locked, nullptr, 0), Result::kOk);
        std::memcpy(locked.bits, &colour, 4);
        ASSERT_EQ(staging->UnlockRect(0), Result::kOk);
        ASSERT_EQ(m_device->UpdateTexture(staging, *texture), Result::kOk);
    }

    // Two triangles, clockwise on screen, covering [x0, x1) x [y0, y1) in screen pixels.
    void Quad(float x0, float y0, float x1, float y1, uint32_t color, PixelShader* ps, uint32_t w = kWidth,
              uint32_t h = kHeight) {
        const Vertex v[6] = {At(x0, y0, color, 0, 0, w, h), At(x1, y0, color, 1, 0, w, h),
                             At(x0, y1, color, 0, 1, w, h), At(x0, y1, color, 0, 1, w, h),
                             At(x1, y0, color, 1, 0, w, h), At(x1, y1, color, 1, 1, w, h)};
        DrawVertices(v, 6, ps);
    }

    void DrawVertices(const Vertex* vertices, uint32_t count, PixelShader* ps, VertexShader* vs = nullptr) {
        void* data = nullptr;
        ASSERT_EQ(m_vb->Lock(0, count * sizeof(Vertex), &data, lock::kDiscard), Result::kOk);
        std::memcpy(data, vertices, count * sizeof(Vertex));
        ASSERT_EQ(m_vb->Unlock(), Result::kOk);
        ASSERT_EQ(m_device->SetVertexDeclaration(m_decl), Result::kOk);
        ASSERT_EQ(m_device->SetVertexShader(vs ? vs : m_vs), Result::kOk);
        ASSERT_EQ(m_device->SetPixelShader(ps), Result::kOk);
        ASSERT_EQ(m_device->SetStreamSource(0, m_vb, 0, sizeof(Vertex)), Result::kOk);
        ASSERT_EQ(m_device->DrawPrimitive(PrimitiveType::kTriangleList, 0, count / 3), Result::kOk);
    }

    // The back buffer as A8R8G8B8 words, rows top first.
    std::vector<uint32_t> ReadBack() {
        Ptr<Surface> back;
        EXPECT_EQ(m_device->GetBackBuffer(&back), Result::kOk);
        EXPECT_EQ(m_device->GetRenderTargetData(back, m_readback), Result::kOk);
        return ReadSurface(m_readback, kWidth, kHeight);
    }

    static std::vector<uint32_t> ReadSurface(Surface* surface, uint32_t w, uint32_t h) {
        LockedRect locked{};
        std::vector<uint32_t> pixels(size_t(w) * h);
        EXPECT_EQ(surface->LockRect(&locked, nullptr, lock::kReadOnly), Result::kOk);
        for (uint32_t y = 0; y < h && locked.bits; ++y)
            std::memcpy(&pixels[y * w], static_cast<uint8_t*>(locked.bits) + y * size_t(locked.pitch), w * 4);
        EXPECT_EQ(surface->UnlockRect(), Result::kOk);
        return pixels;
    }

    // The columns of row y that hold colour.
    static std::string Row(const std::vector<uint32_t>& pixels, uint32_t y, uint32_t color,
                           uint32_t w = kWidth) {
        std::string row;
        for (uint32_t x = 0; x < w; ++x) row += pixels[y * w + x] == color ? '#' : '.';
        return row;
    }

    SDL_Window* m_window = nullptr;
    Device* m_device = nullptr;
    VertexDeclaration* m_decl = nullptr;
    VertexShader* m_vs = nullptr;
    PixelShader* m_colorPs = nullptr;
    PixelShader* m_texturePs = nullptr;
    VertexBuffer* m_vb = nullptr;
    Surface* m_readback = nullptr;
};

TEST_F(GlDeviceTest, ClearReachesTheBackBufferInPlatformByteOrder) {
    ASSERT_EQ(m_device->BeginScene(), Result::kOk);
    ASSERT_EQ(m_device->Clear(0, nullptr, clear::kTarget, 0xFF336699u, 1.0f, 0), Result::kOk);
    ASSERT_EQ(m_device->EndScene(), Result::kOk);
    Ptr<Surface> back;
    ASSERT_EQ(m_device->GetBackBuffer(&back), Result::kOk);
    ASSERT_EQ(m_device->GetRenderTargetData(back, m_readback), Result::kOk);
    LockedRect locked{};
    ASSERT_EQ(m_readback->LockRect(&locked, nullptr, lock::kReadOnly), Result::kOk);
    const uint8_t* first = static_cast<const uint8_t*>(locked.bits);
    EXPECT_EQ(first[0], 0x99); // blue
    EXPECT_EQ(first[1], 0x66); // green
    EXPECT_EQ(first[2], 0x33); // red
    EXPECT_EQ(first[3], 0xFF); // alpha
    ASSERT_EQ(m_readback->UnlockRect(), Result::kOk);
    EXPECT_EQ(m_device->Present(nullptr), Result::kOk);
}

TEST_F(GlDeviceTest, ClearCoversTheViewportOnly) {
    ASSERT_EQ(m_device->Clear(0, nullptr, clear::kTarget, 0xFF000000u, 1.0f, 0), Result::kOk);
    ASSERT_EQ(m_device->SetViewport({2, 1, 4, 3, 0.0f, 1.0f}), Result::kOk);
    ASSERT_EQ(m_device->Clear(0, nullptr, clear::kTarget, 0xFFFFFFFFu, 1.0f, 0), Result::kOk);
    const std::vector<uint32_t> pixels = ReadBack();
    EXPECT_EQ(Row(pixels, 0, 0xFFFFFFFFu), "................");
    for (uint32_t y = 1; y <= 3; ++y) EXPECT_EQ(Row(pixels, y, 0xFFFFFFFFu), "..####..........") << y;
    EXPECT_EQ(Row(pixels, 4, 0xFFFFFFFFu), "................");
}

TEST_F(GlDeviceTest, ShadedQuadLandsOnThePlatformsPixelCentres) {
    ASSERT_EQ(m_device->Clear(0, nullptr, clear::kTarget, 0xFF000000u, 1.0f, 0), Result::kOk);
    ASSERT_EQ(m_device->SetRenderState(RenderState::kCullMode, cull::kNone), Result::kOk);
    // Pixel centres sit on whole coordinates: [1.25, 3.25) holds centres 2 and 3 only; without
    // the half-pixel rule the quad would cover pixels 1 and 2.
    Quad(1.25f, 2.25f, 3.25f, 4.25f, 0xFF00FF00u, m_colorPs);
    // A quad spanning [-0.5, 15.5) covers every column exactly once.
    Quad(-0.5f, 6.5f, 15.5f, 7.5f, 0xFFFF0000u, m_colorPs);
    const std::vector<uint32_t> pixels = ReadBack();
    EXPECT_EQ(Row(pixels, 2, 0xFF00FF00u), "................");
    EXPECT_EQ(Row(pixels, 3, 0xFF00FF00u), "..##............");
    EXPECT_EQ(Row(pixels, 4, 0xFF00FF00u), "..##............");
    EXPECT_EQ(Row(pixels, 5, 0xFF00FF00u), "................");
    EXPECT_EQ(Row(pixels, 6, 0xFFFF0000u), "................");
    EXPECT_EQ(Row(pixels, 7, 0xFFFF0000u), "################");
}

TEST_F(GlDeviceTest, DefaultCullingDropsCounterClockwiseTriangles) {
    struct Case {
        uint32_t cullMode;
        bool clockwise;
        bool drawn;
    };
    const Case cases[] = {
        {cull::kCCW, true, true}, {cull::kCCW, false, false}, {cull::kCW, true, false},
        {cull::kCW, false, true}, {cull::kNone, false, true},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(m_device->Clear(0, nullptr, clear::kTarget, 0xFF000000u, 1.0f, 0), Result::kOk);
        ASSERT_EQ(m_device->SetRenderState(RenderState::kCullMode, c.cullMode), Result::kOk);
        const uint32_t white = 0xFFFFFFFFu;
        // Top-left, top-right, bottom-left is clockwise on a screen whose y grows downwards.
        Vertex v[3] = {At(-0.5f, -0.5f, white), At(15.5f, -0.5f, white), At(-0.5f, 7.5f, white)};
        if (!c.clockwise) std::swap(v[1], v[2]);
        DrawVertices(v, 3, m_colorPs);
        const std::vector<uint32_t> pixels = ReadBack();
        EXPECT_EQ(pixels[0] == white, c.drawn) << "cull " << c.cullMode << " clockwise " << c.clockwise;
    }
}

TEST_F(GlDeviceTest, DepthRunsFromZeroToOne) {
    Ptr<Surface> depth;
    ASSERT_EQ(m_device->CreateDepthStencilSurface(kWidth, kHeight, Format::kD24S8, false, &depth),
              Result::kOk);
    ASSERT_EQ(m_device->SetDepthStencilSurface(depth), Result::kOk);
    ASSERT_EQ(m_device->SetRenderState(RenderState::kZEnable, 1), Result::kOk);
    ASSERT_EQ(m_device->SetRenderState(RenderState::kZFunc, cmp::kLess), Result::kOk);
    // The quads sit at clip depth 0.5; GL's default -1..1 range would put them at 0.75.
    const struct {
        float cleared;
        bool drawn;
    } cases[] = {{0.6f, true}, {0.4f, false}};
    for (const auto& c : cases) {
        ASSERT_EQ(m_device->Clear(0, nullptr, clear::kTarget | clear::kZBuffer, 0xFF000000u, c.cleared, 0),
                  Result::kOk);
        Quad(-0.5f, -0.5f, 15.5f, 7.5f, 0xFFFFFFFFu, m_colorPs);
        EXPECT_EQ(ReadBack()[0] == 0xFFFFFFFFu, c.drawn) << c.cleared;
    }
}

// A texture filled in system memory, copied to the GPU with UpdateTexture and drawn texel for
// pixel: rows stay top first and the channels come out as the platform stores them.
TEST_F(GlDeviceTest, UploadedTexturesAreSampledTexelForPixel) {
    struct Case {
        Format format;
        uint32_t bytes;
        uint32_t texel[4]; // top-left, top-right, bottom-left, bottom-right in the format's bits
        uint32_t expected[4];
    };
    const Case cases[] = {
        {Format::kA8R8G8B8,
         4,
         {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu},
         {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu}},
        {Format::kA1R5G5B5,
         2,
         {0xFC00u, 0x83E0u, 0x801Fu, 0xFFFFu},
         {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu}},
    };
    for (const Case& c : cases) {
        const uint32_t tw = kWidth, th = kHeight;
        Ptr<Texture> staging, texture;
        ASSERT_EQ(m_device->CreateTexture(tw, th, 1, 0, c.format, Pool::kSystemMem, &staging), Result::kOk);
        ASSERT_EQ(m_device->CreateTexture(tw, th, 1, 0, c.format, Pool::kDefault, &texture), Result::kOk);
        LockedRect locked{};
        ASSERT_EQ(staging->LockRect(0, &locked, nullptr, 0), Result::kOk);
        for (uint32_t y = 0; y < th; ++y)
            for (uint32_t x = 0; x < tw; ++x) {
                const uint32_t value = c.texel[(y < th / 2 ? 0 : 2) + (x < tw / 2 ? 0 : 1)];
                std::memcpy(static_cast<uint8_t*>(locked.bits) + y * size_t(locked.pitch) + x * c.bytes,
                            &value, c.bytes);
            }
        ASSERT_EQ(staging->UnlockRect(0), Result::kOk);
        ASSERT_EQ(m_device->UpdateTexture(staging, texture), Result::kOk);
        ASSERT_EQ(m_device->SetTexture(0, texture), Result::kOk);
        ASSERT_EQ(m_device->SetSamplerState(0, SamplerState::kMinFilter, uint32_t(TextureFilter::kPoint)),
                  Result::kOk);
        ASSERT_EQ(m_device->SetSamplerState(0, SamplerState::kMagFilter, uint32_t(TextureFilter::kPoint)),
                  Result::kOk);
        // The platform's texel-to-pixel rule: a quad shifted by half a pixel maps texels onto pixels.
        Quad(-0.5f, -0.5f, 15.5f, 7.5f, 0xFFFFFFFFu, m_texturePs);
        const std::vector<uint32_t> pixels = ReadBack();
        EXPECT_EQ(pixels[0], c.expected[0]) << unsigned(c.format);
        EXPECT_EQ(pixels[kWidth - 1], c.expected[1]) << unsigned(c.format);
        EXPECT_EQ(pixels[(kHeight - 1) * kWidth], c.expected[2]) << unsigned(c.format);
        EXPECT_EQ(pixels[kHeight * kWidth - 1], c.expected[3]) << unsigned(c.format);
        EXPECT_EQ(pixels[(kHeight / 2 - 1) * kWidth + kWidth / 2 - 1], c.expected[0]) << unsigned(c.format);
        EXPECT_EQ(pixels[(kHeight / 2) * kWidth + kWidth / 2], c.expected[3]) << unsigned(c.format);
        ASSERT_EQ(m_device->SetTexture(0, nullptr), Result::kOk);
    }
}

TEST_F(GlDeviceTest, ATexturesFirstDrawSamplesItAndNotTheTextureBoundBefore) {
    // An uploaded red texture drawn first leaves its name bound on unit 0.
    Ptr<Texture> red, fresh;
    const uint32_t kRed = 0xFFFF0000u;
    ASSERT_NO_FATAL_FAILURE(UploadTexel(kRed, &red));
    ASSERT_EQ(m_device->SetTexture(0, red), Result::kOk);
    Quad(-0.5f, -0.5f, 15.5f, 7.5f, 0xFFFFFFFFu, m_texturePs);
    ASSERT_EQ(ReadBack()[0], kRed);
    // A texture never uploaded gets its name at its first draw; that draw samples it as later ones do.
    ASSERT_EQ(m_device->CreateTexture(1, 1, 1, 0, Format::kA8R8G8B8, Pool::kDefault, &fresh), Result::kOk);
    ASSERT_EQ(m_device->SetTexture(0, fresh), Result::kOk);
    Quad(-0.5f, -0.5f, 15.5f, 7.5f, 0xFFFFFFFFu, m_texturePs);
    const uint32_t first = ReadBack()[0];
    Quad(-0.5f, -0.5f, 15.5f, 7.5f, 0xFFFFFFFFu, m_texturePs);
    EXPECT_EQ(first, ReadBack()[0]);
    EXPECT_NE(first, kRed);
    ASSERT_EQ(m_device->SetTexture(0, nullptr), Result::kOk);
}

// Texel-to-pixel mapping over a whole target, every pixel checked against the platform's rule: the
// pixel centre (x, y) samples texture coordinate u = (x - left edge) / width + u at the left edge;
// point sampling takes texel floor(u x width), so a point exactly between texels takes the one right
// of (or below) it, and linear sampling mixes the texels around u x width - 0.5.
TEST_F(GlDeviceTest, TexelsMapOntoPixelsAsOnThePlatform) {
    auto texel = [](int x, int y) {
        x = std::clamp(x, 0, int(kWidth) - 1), y = std::clamp(y, 0, int(kHeight) - 1);
        return 0xFF000000u | uint32_t(x * 16) << 16 | uint32_t(y * 32) << 8 | 0x40u;
    };
    Ptr<Texture> staging, texture;
    ASSERT_EQ(m_device->CreateTexture(kWidth, kHeight, 1, 0, Format::kA8R8G8B8, Pool::kSystemMem, &staging),
              Result::kOk);
    ASSERT_EQ(m_device->CreateTexture(kWidth, kHeight, 1, 0, Format::kA8R8G8B8, Pool::kDefault, &texture),
              Result::kOk);
    LockedRect locked{};
    ASSERT_EQ(staging->LockRect(0, &locked, nullptr, 0), Result::kOk);
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            const uint32_t value = texel(int(x), int(y));
            std::memcpy(static_cast<uint8_t*>(locked.bits) + y * size_t(locked.pitch) + x * 4, &value, 4);
        }
    ASSERT_EQ(staging->UnlockRect(0), Result::kOk);
    ASSERT_EQ(m_device->UpdateTexture(staging, texture), Result::kOk);
    ASSERT_EQ(m_device->SetTexture(0, texture), Result::kOk);
    ASSERT_EQ(m_device->SetSamplerState(0, SamplerState::kAddressU, address::kClamp), Result::kOk);
    ASSERT_EQ(m_device->SetSamplerState(0, SamplerState::kAddressV, address::kClamp), Result::kOk);
    ASSERT_EQ(m_device->SetRenderState(RenderState::kCullMode, cull::kNone), Result::kOk);

    struct Case {
        TextureFilter filter;
        float edge;  // the quad's left and top edges, in pixels
        float shift; // its texture coordinates moved by this many texels
    };
    const Case cases[] = {
        // The platform's content: the quad moved by half a pixel, texel centres on pixel centres.
        {TextureFilter::kPoint, -0.5f, 0.0f},
        {TextureFilter::kLinear, -0.5f, 0.0f},
        // Every sample exactly between four texels.
        {TextureFilter::kPoint, 0.0f, 0.0f},
        {TextureFilter::kLinear, 0.0f, 0.0f},
        {TextureFilter::kPoint, -0.5f, 0.5f},
        {TextureFilter::kLinear, -0.5f, 0.5f},
        {TextureFilter::kPoint, -0.5f, -0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.filter == TextureFilter::kPoint ? "point" : "linear")
                                        << " edge " << c.edge << " shift " << c.shift);
        ASSERT_EQ(m_device->SetSamplerState(0, SamplerState::kMinFilter, uint32_t(c.filter)), Result::kOk);
        ASSERT_EQ(m_device->SetSamplerState(0, SamplerState::kMagFilter, uint32_t(c.filter)), Result::kOk);
        ASSERT_EQ(m_device->Clear(0, nullptr, clear::kTarget, 0xFF000000u, 1.0f, 0), Result::kOk);
        const float x0 = c.edge, y0 = c.edge, x1 = x0 + kWidth, y1 = y0 + kHeight;
        const float u0 = c.shift / kWidth, v0 = c.shift / kHeight, u1 = u0 + 1.0f, v1 = v0 + 1.0f;
        const uint32_t white = 0xFFFFFFFFu;
        const Vertex v[6] = {At(x0, y0, white, u0, v0), At(x1, y0, white, u1, v0), At(x0, y1, white, u0, v1),
                             At(x0, y1, white, u0, v1), At(x1, y0, white, u1, v0), At(x1, y1, white, u1, v1)};
        DrawVertices(v, 6, m_texturePs);
        const std::vector<uint32_t> pixels = ReadBack();
        uint32_t wrong = 0;
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x) {
                // Texel coordinates of the sample; every case puts them on whole or half texels.
                const float su = float(x) - c.edge + c.shift, sv = float(y) - c.edge + c.shift;
                const uint32_t got = pixels[y * kWidth + x];
                bool near = true;
                for (int shift = 0; shift < 24; shift += 8) {
                    auto channel = [&](int tx, int ty) { return int((texel(tx, ty) >> shift) & 0xFF); };
                    int want;
                    if (c.filter == TextureFilter::kPoint) {
                        want = channel(int(std::floor(su)), int(std::floor(sv)));
                    } else {
                        const int tx = int(std::floor(su - 0.5f)), ty = int(std::floor(sv - 0.5f));
                        const float fx = su - 0.5f - float(tx), fy = sv - 0.5f - float(ty);
                        const float top = channel(tx, ty) * (1 - fx) + channel(tx + 1, ty) * fx;
                        const float bottom = channel(tx, ty + 1) * (1 - fx) + channel(tx + 1, ty + 1) * fx;
                        want = int(std::lround(top * (1 - fy) + bottom * fy));
                    }
                    const int tolerance = c.filter == TextureFilter::kPoint ? 0 : 1;
                    near = near && std::abs(int((got >> shift) & 0xFF) - want) <= tolerance;
                }
                if (!near && ++wrong <= 3)
                    ADD_FAILURE() << "pixel " << x << ", " << y << " is " << std::hex << got;
            }
        EXPECT_EQ(wrong, 0u);
    }
    ASSERT_EQ(m_device->SetTexture(0, nullptr), Result::kOk);
}

// Every texture format the renderer uses, sampled as one colour: channels land where the platform
// puts them (luminance in red, green and blue; missing alpha reads as opaque).
TEST_F(GlDeviceTest, TextureFormatsSampleAsOnThePlatform) {
    struct Case {
        Format format;
        std::vector<uint8_t> block; // one texel, or one 4x4 block of a compressed format
        uint32_t expected;
    };
    auto bytes = [](auto value) {
        std::vector<uint8_t> b(sizeof value);
        std::memcpy(b.data(), &value, sizeof value);
        return b;
    };
    const uint16_t halfOne = 0x3C00;
    const float rgba32[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    const uint16_t rgba16[4] = {halfOne, 0, 0, halfOne};
    // A red block: colour 0 is 565 red, colour 1 black, every index 0.
    const std::vector<uint8_t> dxtColor = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};
    std::vector<uint8_t> dxt3(8, 0xFF), dxt5 = {0xFF, 0x00, 0, 0, 0, 0, 0, 0};
    dxt3.insert(dxt3.end(), dxtColor.begin(), dxtColor.end());
    dxt5.insert(dxt5.end(), dxtColor.begin(), dxtColor.end());
    const Case cases[] = {
        {Format::kA8R8G8B8, bytes(uint32_t(0x80123456u)), 0x80123456u},
        {Format::kX8R8G8B8, bytes(uint32_t(0x00123456u)), 0xFF123456u},
        {Format::kR5G6B5, bytes(uint16_t(0xF800)), 0xFFFF0000u},
        {Format::kX1R5G5B5, bytes(uint16_t(0x03E0)), 0xFF00FF00u},
        {Format::kA1R5G5B5, bytes(uint16_t(0x001F)), 0x000000FFu},
        {Format::kA4R4G4B4, bytes(uint16_t(0xF0F0)), 0xFF00FF00u},
        {Format::kL8, {0x80}, 0xFF808080u},
        {Format::kA8, {0x80}, 0x80000000u},
        {Format::kA8L8, {0x40, 0x80}, 0x80404040u},
        {Format::kR32F, bytes(0.0f), 0xFF00FFFFu},
        {Format::kA16B16G16R16F,
         std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(rgba16),
                              reinterpret_cast<const uint8_t*>(rgba16) + 8),
         0xFFFF0000u},
        {Format::kA32B32G32R32F,
         std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(rgba32),
                              reinterpret_cast<const uint8_t*>(rgba32) + 16),
         0xFF00FF00u},
        {Format::kDxt1, dxtColor, 0xFFFF0000u},
        {Format::kDxt3, dxt3, 0xFFFF0000u},
        {Format::kDxt5, dxt5, 0xFFFF0000u},
    };
    for (const Case& c : cases) {
        Ptr<Texture> staging, texture;
        ASSERT_EQ(m_device->CreateTexture(4, 4, 1, 0, c.format, Pool::kSystemMem, &staging), Result::kOk);
        ASSERT_EQ(m_device->CreateTexture(4, 4, 1, 0, c.format, Pool::kDefault, &texture), Result::kOk);
        LockedRect locked{};
        ASSERT_EQ(staging->LockRect(0, &locked, nullptr, 0), Result::kOk);
        const bool compressed =
            c.format == Format::kDxt1 || c.format == Format::kDxt3 || c.format == Format::kDxt5;
        for (uint32_t y = 0; y < (compressed ? 1u : 4u); ++y)
            for (uint32_t x = 0; x < (compressed ? 1u : 4u); ++x)
                std::memcpy(static_cast<uint8_t*>(locked.bits) + y * size_t(locked.pitch) +
                                x * c.block.size(),
                            c.block.data(), c.block.size());
        ASSERT_EQ(staging->UnlockRect(0), Result::kOk);
        ASSERT_EQ(m_device->UpdateTexture(staging, texture), Result::kOk);
        ASSERT_EQ(m_device->SetTexture(0, texture), Result::kOk);
        ASSERT_EQ(m_device->Clear(0, nullptr, clear::kTarget, 0u, 1.0f, 0), Result::kOk);
        Quad(-0.5f, -0.5f, 15.5f, 7.5f, 0xFFFFFFFFu, m_texturePs);
        EXPECT_EQ(ReadBack()[0], c.expected) << "format " << unsigned(c.format);
    }
    ASSERT_EQ(m_device->SetTexture(0, nullptr), Result::kOk);
}

// The sRGB sampler state turns stored sRGB values into linear ones as they are read.
TEST_F(GlDeviceTest, SrgbSamplerStateDecodesOnRead) {
    Ptr<Texture> texture;
    ASSERT_NO_FATAL_FAILURE(UploadTexel(0xFF808080u, &texture));
    ASSERT_EQ(m_device->SetTexture(0, texture), Result::kOk);
    const struct {
        uint32_t srgb;
        int channel; // 0x80 stored; sRGB 0.502 is linear 0.216
    } cases[] = {{0, 0x80}, {1, 0x37}};
    for (const auto& c : cases) {
        ASSERT_EQ(m_device->SetSamplerState(0, SamplerState::kSrgbTexture, c.srgb), Result::kOk);
        Quad(-0.5f, -0.5f, 15.5f, 7.5f, 0xFFFFFFFFu, m_texturePs);
        const uint32_t pixel = ReadBack()[0];
        EXPECT_NEAR(int(pixel & 0xFF), c.channel, 1) << c.srgb;
        EXPECT_EQ(pixel >> 24, 0xFFu) << c.srgb; // alpha is never converted
    }
    ASSERT_EQ(m_device->SetTexture(0, nullptr), Result::kOk);
}

TEST_F(GlDeviceTest, BlendingAndColourWritesFollowTheRenderStates) {
    struct Case {
        uint32_t blendEnable, src, dest, writeMask;
        uint32_t expected; // 50% white drawn over opaque blue
    };
    const Case cases[] = {
        {0, blend::kOne, blend::kZero, 0xF, 0x80FFFFFFu},
        {1, blend::kSrcAlpha, blend::kInvSrcAlpha, 0x7, 0xFF8080FFu},
        {1, blend::kOne, blend::kOne, 0xF, 0xFFFFFFFFu},
        {0, blend::kOne, blend::kZero, 0x1, 0xFFFF00FFu}, // red only
        {0, blend::kOne, blend::kZero, 0x2, 0xFF00FFFFu}, // green only
    };
    ASSERT_EQ(m_device->SetRenderState(RenderState::kCullMode, cull::kNone), Result::kOk);
    for (const Case& c : cases) {
        ASSERT_EQ(m_device->SetRenderState(RenderState::kColorWriteEnable, 0xF), Result::kOk);
        ASSERT_EQ(m_device->Clear(0, nullptr, clear::kTarget, 0xFF0000FFu, 1.0f, 0), Result::kOk);
        ASSERT_EQ(m_device->SetRenderState(RenderState::kAlphaBlendEnable, c.blendEnable), Result::kOk);
        ASSERT_EQ(m_device->SetRenderState(RenderState::kSrcBlend, c.src), Result::kOk);
        ASSERT_EQ(m_device->SetRenderState(RenderState::kDestBlend, c.dest), Result::kOk);
        ASSERT_EQ(m_device->SetRenderState(RenderState::kColorWriteEnable, c.writeMask), Result::kOk);
        Quad(-0.5f, -0.5f, 15.5f, 7.5f, 0x80FFFFFFu, m_colorPs);
        const uint32_t got = ReadBack()[0];
        // One step of rounding either way per channel.
        for (int shift = 0; shift < 32; shift += 8)
            EXPECT_NEAR(int((got >> shift) & 0xFF), int((c.expected >> shift) & 0xFF), 1)
                << std::hex << got << " vs " << c.expected;
    }
    ASSERT_EQ(m_device->SetRenderState(RenderState::kColorWriteEnable, 0xF), Result::kOk);
}

// The particle draw's shape: a quad of four corners in stream 0 drawn once per record of an
// instance stream, which starts at the first instance through its offset.
TEST_F(GlDeviceTest, InstancedStreamsDrawOneQuadPerInstanceRecord) {
    const char* source = "vs_2_0\n"
                         "dcl_position v0\n"
                         "dcl_texcoord1 v1\n"
                         "dcl_color v2\n"
                         "add oPos.xy, v0.xy, v1.xy\n"
                         "mov oPos.zw, v0\n"
                         "mov oD0, v2\n";
    std::vector<uint8_t> code = Assemble(source);
    Ptr<VertexShader> vs;
    ASSERT_EQ(m_device->CreateVertexShader(code.data(), code.size(), &vs), Result::kOk);
    const VertexElement elements[] = {
        {0, 0, vtype::kFloat3, 0, vusage::kPosition, 0},
        {1, 0, vtype::kFloat2, 0, vusage::kTexCoord, 1},
        {1, 8, vtype::kColor, 0, vusage::kColor, 0},
        kDeclEnd,
    };
    Ptr<VertexDeclaration> decl;
    ASSERT_EQ(m_device->CreateVertexDeclaration(elements, &decl), Result::kOk);
    // A two-pixel square at the top-left corner, in clip units.
    const float px = 2.0f / kWidth, py = 2.0f / kHeight;
    const float corners[4][3] = {{-1.0f - px / 2, 1.0f + py / 2, 0.5f},
                                 {-1.0f + 1.5f * px, 1.0f + py / 2, 0.5f},
                                 {-1.0f - px / 2, 1.0f - 1.5f * py, 0.5f},
                                 {-1.0f + 1.5f * px, 1.0f - 1.5f * py, 0.5f}};
    struct Instance {
        float dx, dy;
        uint32_t color;
    };
    const Instance instances[3] = {
        {0, 0, 0xFFFF0000u}, {4 * px, -2 * py, 0xFF00FF00u}, {10 * px, -4 * py, 0xFF0000FFu}};
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    Ptr<VertexBuffer> geometry, perInstance;
    Ptr<IndexBuffer> ib;
    ASSERT_EQ(m_device->CreateVertexBuffer(sizeof corners, usage::kWriteOnly, Pool::kDefault, &geometry),
              Result::kOk);
    ASSERT_EQ(m_device->CreateVertexBuffer(sizeof instances, usage::kWriteOnly, Pool::kDefault, &perInstance),
              Result::kOk);
    ASSERT_EQ(
        m_device->CreateIndexBuffer(sizeof indices, usage::kWriteOnly, Format::kIndex16, Pool::kDefault, &ib),
        Result::kOk);
    const std::pair<Object*, std::pair<const void*, size_t>> fills[] = {
        {geometry.p, {corners, sizeof corners}}, {perInstance.p, {instances, sizeof instances}}};
    for (const auto& [object, data] : fills) {
        void* p = nullptr;
        auto* buffer = static_cast<VertexBuffer*>(object);
        ASSERT_EQ(buffer->Lock(0, 0, &p, 0), Result::kOk);
        std::memcpy(p, data.first, data.second);
        ASSERT_EQ(buffer->Unlock(), Result::kOk);
    }
    void* p = nullptr;
    ASSERT_EQ(ib->Lock(0, 0, &p, 0), Result::kOk);
    std::memcpy(p, indices, sizeof indices);
    ASSERT_EQ(ib->Unlock(), Result::kOk);

    ASSERT_EQ(m_device->Clear(0, nullptr, clear::kTarget, 0xFF000000u, 1.0f, 0), Result::kOk);
    ASSERT_EQ(m_device->SetRenderState(RenderState::kCullMode, cull::kNone), Result::kOk);
    ASSERT_EQ(m_device->SetVertexDeclaration(decl), Result::kOk);
    ASSERT_EQ(m_device->SetVertexShader(vs), Result::kOk);
    ASSERT_EQ(m_device->SetPixelShader(m_colorPs), Result::kOk);
    ASSERT_EQ(m_device->SetStreamSource(0, geometry, 0, 12), Result::kOk);
    ASSERT_EQ(m_device->SetStreamSource(1, perInstance, sizeof(Instance), sizeof(Instance)), Result::kOk);
    ASSERT_EQ(m_device->SetStreamSourceFreq(0, streamfreq::kIndexedData | 2), Result::kOk);
    ASSERT_EQ(m_device->SetStreamSourceFreq(1, streamfreq::kInstanceData | 1), Result::kOk);
    ASSERT_EQ(m_device->SetIndices(ib), Result::kOk);
    ASSERT_EQ(m_device->DrawIndexedPrimitive(PrimitiveType::kTriangleList, 0, 0, 4, 0, 2), Result::kOk);
    ASSERT_EQ(m_device->SetStreamSourceFreq(0, 1), Result::kOk);
    ASSERT_EQ(m_device->SetStreamSourceFreq(1, 1), Result::kOk);
    ASSERT_EQ(m_device->SetStreamSource(1, nullptr, 0, 0), Result::kOk);
    const std::vector<uint32_t> pixels = ReadBack();
    EXPECT_EQ(Row(pixels, 0, 0xFFFF0000u), "................"); // the first record is skipped
    EXPECT_EQ(Row(pixels, 2, 0xFF00FF00u), "....##..........");
    EXPECT_EQ(Row(pixels, 3, 0xFF00FF00u), "....##..........");
    EXPECT_EQ(Row(pixels, 4, 0xFF0000FFu), "..........##....");
    EXPECT_EQ(Row(pixels, 5, 0xFF0000FFu), "..........##....");
}

// Vertex shaders read their own samplers (the particle curves are a 32-bit float texture).
TEST_F(GlDeviceTest, VertexShadersFetchFromVertexSamplers) {
    const char* vsSource = "vs_3_0\n"
                           "def c1, 0.5, 0.5, 0, 0\n"
                           "dcl_position v0\n"
                           "dcl_2d s0\n"
                           "dcl_position o0\n"
                           "texldl r0, c1, s0\n"
                           "add o0.x, v0.x, r0.x\n"
                           "mov o0.yzw, v0\n";
    const char* psSource = "ps_3_0\n"
                           "def c0, 1, 1, 1, 1\n"
                           "mov oC0, c0\n";
    std::vector<uint8_t> vsCode = Assemble(vsSource), psCode = Assemble(psSource);
    Ptr<VertexShader> vs;
    Ptr<PixelShader> ps;
    ASSERT_EQ(m_device->CreateVertexShader(vsCode.data(), vsCode.size(), &vs), Result::kOk);
    ASSERT_EQ(m_device->CreatePixelShader(psCode.data(), psCode.size(), &ps), Result::kOk);
    Ptr<Texture> staging, curve, decoy;
    ASSERT_EQ(m_device->CreateTexture(1, 1, 1, 0, Format::kR32F, Pool::kSystemMem, &staging), Result::kOk);
    ASSERT_EQ(m_device->CreateTexture(1, 1, 1, 0, Format::kR32F, Pool::kDefault, &curve), Result::kOk);
    ASSERT_EQ(m_device->CreateTexture(1, 1, 1, 0, Format::kR32F, Pool::kDefault, &decoy), Result::kOk);
    LockedRect locked{};
    ASSERT_EQ(staging->LockRect(0, &locked, nullptr, 0), Result::kOk);
    const float shift = 1.0f; // half the screen in clip units: 8 pixels
    std::memcpy(locked.bits, &shift, 4);
    ASSERT_EQ(staging->UnlockRect(0), Result::kOk);
    ASSERT_EQ(m_device->UpdateTexture(staging, curve), Result::kOk);
    ASSERT_EQ(m_device->SetTexture(kVertexSampler0, curve), Result::kOk);
    ASSERT_EQ(m_device->SetTexture(0, decoy), Result::kOk); // a pixel sampler must not stand in for it
    ASSERT_EQ(m_device->SetRenderState(RenderState::kCullMode, cull::kNone), Result::kOk);
    ASSERT_EQ(m_device->Clear(0, nullptr, clear::kTarget, 0xFF000000u, 1.0f, 0), Result::kOk);
    const Vertex v[6] = {At(-0.5f, -0.5f, 0), At(1.5f, -0.5f, 0), At(-0.5f, 7.5f, 0),
                         At(-0.5f, 7.5f, 0),  At(1.5f, -0.5f, 0), At(1.5f, 7.5f, 0)};
    DrawVertices(v, 6, ps, vs);
    ASSERT_EQ(m_device->SetTexture(kVertexSampler0, nullptr), Result::kOk);
    ASSERT_EQ(m_device->SetTexture(0, nullptr), Result::kOk);
    EXPECT_EQ(Row(ReadBack(), 3, 0xFFFFFFFFu), "........##......");
}

// A picture drawn into a render-target texture keeps its top row on top, whether it is copied
// Edges that run exactly through pixel centres follow the platform's top-left rule: a pixel on a
// top or left edge is drawn, one on a bottom or right edge is not. So a full-screen pass at clip
// -1..1 reaches row 0 and column 0, and two quads sharing an edge draw the pixels on it once, with
// the lower (or right) quad's colour.
TEST_F(GlDeviceTest, EdgesThroughPixelCentresFollowTheTopLeftRule) {
    ASSERT_EQ(m_device->SetRenderState(RenderState::kCullMode, cull::kNone), Result::kOk);
    const uint32_t red = 0xFFFF0000u, green = 0xFF00FF00u, black = 0xFF000000u;

    ASSERT_EQ(m_device->Clear(0, nullptr, clear::kTarget, black, 1.0f, 0), Result::kOk);
    Quad(0.0f, 0.0f, float(kWidth), float(kHeight), red, m_colorPs);
    std::vector<uint32_t> pixels = ReadBack();
    for (uint32_t y = 0; y < kHeight; ++y) EXPECT_EQ(Row(pixels, y, red), "################") << y;

    struct Case {
        float x0, y0, x1, y1; // the second quad; the first covers the rest of the target
        uint32_t row;         // a row to look at
        const char* greens;   // where the second quad's colour shows in that row
    };
    const Case cases[] = {
        {0.0f, 4.0f, 16.0f, 8.0f, 3, "................"}, // the shared edge through row 4's centres
        {0.0f, 4.0f, 16.0f, 8.0f, 4, "################"},
        {8.0f, 0.0f, 16.0f, 8.0f, 2, "........########"}, // the shared edge through column 8's centres
    };
    for (const Case& c : cases) {
        ASSERT_EQ(m_device->Clear(0, nullptr, clear::kTarget, black, 1.0f, 0), Result::kOk);
        if (c.y0 > 0.0f)
            Quad(0.0f, 0.0f, float(kWidth), c.y0, red, m_colorPs);
        else
            Quad(0.0f, 0.0f, c.x0, float(kHeight), red, m_colorPs);
        Quad(c.x0, c.y0, c.x1, c.y1, green, m_colorPs);
        pixels = ReadBack();
        EXPECT_EQ(Row(pixels, c.row, green), c.greens) << c.row;
        for (uint32_t i = 0; i < kWidth * kHeight; ++i)
            ASSERT_NE(pixels[i], black) << "pixel " << i % kWidth << ", " << i / kWidth << " left undrawn";
    }
}

// with StretchRect or sampled.
TEST_F(GlDeviceTest, RenderTargetTexturesKeepTheirOrientation) {
    Ptr<Texture> target;
    ASSERT_EQ(m_device->CreateTexture(kWidth, kHeight, 1, usage::kRenderTarget, Format::kA8R8G8B8,
                                      Pool::kDefault, &target),
              Result::kOk);
    Ptr<Surface> level, back;
    ASSERT_EQ(target->GetSurfaceLevel(0, &level), Result::kOk);
    ASSERT_EQ(m_device->GetBackBuffer(&back), Result::kOk);
    ASSERT_EQ(m_device->SetRenderTarget(0, level), Result::kOk);
    ASSERT_EQ(m_device->SetRenderState(RenderState::kCullMode, cull::kNone), Result::kOk);
    ASSERT_EQ(m_device->Clear(0, nullptr, clear::kTarget, 0xFF000000u, 1.0f, 0), Result::kOk);
    Quad(-0.5f, -0.5f, 15.5f, 1.5f, 0xFF00FF00u, m_colorPs); // the top two rows
    ASSERT_EQ(m_device->SetRenderTarget(0, back), Result::kOk);

    ASSERT_EQ(m_device->StretchRect(level, nullptr, back, nullptr, TextureFilter::kNone), Result::kOk);
    std::vector<uint32_t> pixels = ReadBack();
    EXPECT_EQ(Row(pixels, 0, 0xFF00FF00u), "################");
    EXPECT_EQ(Row(pixels, 2, 0xFF00FF00u), "................");

    ASSERT_EQ(m_device->Clear(0, nullptr, clear::kTarget, 0xFF000000u, 1.0f, 0), Result::kOk);
    ASSERT_EQ(m_device->SetTexture(0, target), Result::kOk);
    Quad(-0.5f, -0.5f, 15.5f, 7.5f, 0xFFFFFFFFu, m_texturePs);
    ASSERT_EQ(m_device->SetTexture(0, nullptr), Result::kOk);
    pixels = ReadBack();
    EXPECT_EQ(Row(pixels, 0, 0xFF00FF00u), "################");
    EXPECT_EQ(Row(pixels, 1, 0xFF00FF00u), "################");
    EXPECT_EQ(Row(pixels, 7, 0xFF00FF00u), "................");
}

// The back buffer is drawn in the window itself while a draw needs no depth or stencil; a draw that
// does, and a copy or read of the back buffer, take the picture out into its own surface and back, so
// one picture comes out whichever way each part of it was drawn.
TEST_F(GlDeviceTest, TheBackBufferIsDrawnInTheWindowAndMovesOutAndBackWhole) {
    ASSERT_EQ(m_device->SetRenderState(RenderState::kCullMode, cull::kNone), Result::kOk);
    ASSERT_EQ(m_device->Clear(0, nullptr, clear::kTarget, 0xFF000000u, 1.0f, 0), Result::kOk);
    Quad(-0.5f, -0.5f, 15.5f, 1.5f, 0xFFFF0000u, m_colorPs); // rows 0 and 1
    // Already in the window before any Present, its first row at the bottom.
    std::vector<uint32_t> window(size_t(kWidth) * kHeight);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadPixels(0, 0, GLsizei(kWidth), GLsizei(kHeight), GL_BGRA, GL_UNSIGNED_BYTE, window.data());
    EXPECT_EQ(Row(window, kHeight - 1, 0xFFFF0000u), "################");
    EXPECT_EQ(Row(window, kHeight - 2, 0xFFFF0000u), "################");
    EXPECT_EQ(Row(window, 0, 0xFFFF0000u), "................");

    // With depth tested the back buffer's own surface is drawn; without, the window again.
    Ptr<Surface> depth;
    ASSERT_EQ(m_device->CreateDepthStencilSurface(kWidth, kHeight, Format::kD24S8, false, &depth),
              Result::kOk);
    ASSERT_EQ(m_device->SetDepthStencilSurface(depth), Result::kOk);
    ASSERT_EQ(m_device->Clear(0, nullptr, clear::kZBuffer, 0, 1.0f, 0), Result::kOk);
    ASSERT_EQ(m_device->SetRenderState(RenderState::kZEnable, 1), Result::kOk);
    Quad(-0.5f, 2.5f, 15.5f, 3.5f, 0xFF00FF00u, m_colorPs); // row 3
    ASSERT_EQ(m_device->SetRenderState(RenderState::kZEnable, 0), Result::kOk);
    Quad(-0.5f, 4.5f, 7.5f, 5.5f, 0xFF0000FFu, m_colorPs); // row 5, left half
    // A scissored clear lands on the same rows in the window.
    ASSERT_EQ(m_device->SetScissorRect({12, 6, 16, 8}), Result::kOk);
    ASSERT_EQ(m_device->SetRenderState(RenderState::kScissorTestEnable, 1), Result::kOk);
    ASSERT_EQ(m_device->Clear(0, nullptr, clear::kTarget, 0xFFFFFFFFu, 1.0f, 0), Result::kOk);
    ASSERT_EQ(m_device->SetRenderState(RenderState::kScissorTestEnable, 0), Result::kOk);

    std::vector<uint32_t> pixels = ReadBack();
    EXPECT_EQ(Row(pixels, 0, 0xFFFF0000u), "################");
    EXPECT_EQ(Row(pixels, 1, 0xFFFF0000u), "################");
    EXPECT_EQ(Row(pixels, 2, 0xFF000000u), "################");
    EXPECT_EQ(Row(pixels, 3, 0xFF00FF00u), "################");
    EXPECT_EQ(Row(pixels, 5, 0xFF0000FFu), "########........");
    EXPECT_EQ(Row(pixels, 6, 0xFFFFFFFFu), "............####");
    EXPECT_EQ(Row(pixels, 7, 0xFFFFFFFFu), "............####");

    // Copied out of the back buffer into a texture, top rows first.
    Ptr<Texture> copy;
    ASSERT_EQ(m_device->CreateTexture(kWidth, kHeight, 1, usage::kRenderTarget, Format::kA8R8G8B8,
                                      Pool::kDefault, &copy),
              Result::kOk);
    Ptr<Surface> level, back;
    ASSERT_EQ(copy->GetSurfaceLevel(0, &level), Result::kOk);
    ASSERT_EQ(m_device->GetBackBuffer(&back), Result::kOk);
    Quad(-0.5f, 6.5f, 3.5f, 7.5f, 0xFF00FFFFu, m_colorPs); // row 7, first four
    ASSERT_EQ(m_device->StretchRect(back, nullptr, level, nullptr, TextureFilter::kNone), Result::kOk);
    ASSERT_EQ(m_device->GetRenderTargetData(level, m_readback), Result::kOk);
    pixels = ReadSurface(m_readback, kWidth, kHeight);
    EXPECT_EQ(Row(pixels, 0, 0xFFFF0000u), "################");
    EXPECT_EQ(Row(pixels, 5, 0xFF0000FFu), "########........");
    EXPECT_EQ(Row(pixels, 7, 0xFF00FFFFu), "####............");
    EXPECT_EQ(Row(pixels, 7, 0xFFFFFFFFu), "............####");
    EXPECT_EQ(m_device->Present(nullptr), Result::kOk);
}

// Another thread creates, fills and releases resources; nothing reaches GL until the device's
// own thread next calls it.
TEST_F(GlDeviceTest, ResourcesMadeOnAnotherThreadAreRealisedOnTheDeviceThread) {
    Texture* texture = nullptr;
    VertexBuffer* buffer = nullptr;
    Result wrongThread = Result::kOk;
    std::thread worker([&] {
        Ptr<Texture> staging;
        ASSERT_EQ(m_device->CreateTexture(4, 4, 1, 0, Format::kA8R8G8B8, Pool::kSystemMem, &staging),
                  Result::kOk);
        ASSERT_EQ(m_device->CreateTexture(4, 4, 1, 0, Format::kA8R8G8B8, Pool::kDefault, &texture),
                  Result::kOk);
        LockedRect locked{};
        ASSERT_EQ(staging->LockRect(0, &locked, nullptr, 0), Result::kOk);
        for (uint32_t i = 0; i < 16; ++i) static_cast<uint32_t*>(locked.bits)[i] = 0xFF0000FFu;
        ASSERT_EQ(staging->UnlockRect(0), Result::kOk);
        ASSERT_EQ(m_device->UpdateTexture(staging, texture), Result::kOk);

        ASSERT_EQ(
            m_device->CreateVertexBuffer(6 * sizeof(Vertex), usage::kWriteOnly, Pool::kDefault, &buffer),
            Result::kOk);
        const uint32_t white = 0xFFFFFFFFu;
        const Vertex v[6] = {At(-0.5f, -0.5f, white, 0, 0), At(15.5f, -0.5f, white, 1, 0),
                             At(-0.5f, 7.5f, white, 0, 1),  At(-0.5f, 7.5f, white, 0, 1),
                             At(15.5f, -0.5f, white, 1, 0), At(15.5f, 7.5f, white, 1, 1)};
        void* data = nullptr;
        ASSERT_EQ(buffer->Lock(0, 0, &data, 0), Result::kOk);
        std::memcpy(data, v, sizeof v);
        ASSERT_EQ(buffer->Unlock(), Result::kOk);
        wrongThread = m_device->Clear(0, nullptr, clear::kTarget, 0, 1.0f, 0);
    });
    worker.join();
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(wrongThread, Result::kWrongThread);

    ASSERT_EQ(m_device->SetRenderState(RenderState::kCullMode, cull::kNone), Result::kOk);
    ASSERT_EQ(m_device->SetVertexDeclaration(m_decl), Result::kOk);
    ASSERT_EQ(m_device->SetVertexShader(m_vs), Result::kOk);
    ASSERT_EQ(m_device->SetPixelShader(m_texturePs), Result::kOk);
    ASSERT_EQ(m_device->SetTexture(0, texture), Result::kOk);
    ASSERT_EQ(m_device->SetStreamSource(0, buffer, 0, sizeof(Vertex)), Result::kOk);
    ASSERT_EQ(m_device->DrawPrimitive(PrimitiveType::kTriangleList, 0, 2), Result::kOk);
    EXPECT_EQ(ReadBack()[5 * kWidth + 9], 0xFF0000FFu);

    // Released elsewhere while still bound: the device keeps them until it lets go.
    std::thread releaser([&] {
        texture->Release();
        buffer->Release();
    });
    releaser.join();
    ASSERT_EQ(m_device->Clear(0, nullptr, clear::kTarget, 0xFF000000u, 1.0f, 0), Result::kOk);
    ASSERT_EQ(m_device->DrawPrimitive(PrimitiveType::kTriangleList, 0, 2), Result::kOk);
    EXPECT_EQ(ReadBack()[5 * kWidth + 9], 0xFF0000FFu);
    ASSERT_EQ(m_device->SetTexture(0, nullptr), Result::kOk);
    ASSERT_EQ(m_device->SetStreamSource(0, nullptr, 0, 0), Result::kOk);
}

// The engine's shape: the window belongs to the main thread, the device to a render thread of its
// own, and the main thread may not draw through it.
TEST_F(GlDeviceTest, DeviceBelongsToTheThreadThatCreatedIt) {
    ReleaseDevice(); // one OpenGL device at a time

    Device* device = nullptr;
    sys::gpu::Result created = Result::kNotAvailable;
    uint32_t pixel = 0;
    bool ready = false, go = false, done = false;
    std::mutex mutex;
    std::condition_variable cv;
    std::thread render([&] {
        Driver* driver = CreateDriver();
        PresentParams params;
        params.window = m_window; // back buffer of the window's size
        created = driver->CreateDevice(params, create::kHardwareVertexProcessing, &device);
        driver->Release();
        {
            std::unique_lock<std::mutex> lock(mutex);
            ready = true;
            cv.notify_all();
            cv.wait(lock, [&] { return go; });
        }
        if (Succeeded(created)) {
            Surface* back = nullptr;
            Surface* copy = nullptr;
            device->Clear(0, nullptr, clear::kTarget, 0xFF204060u, 1.0f, 0);
            device->GetBackBuffer(&back);
            device->CreateOffscreenPlainSurface(kWidth, kHeight, Format::kA8R8G8B8, Pool::kSystemMem, &copy);
            device->GetRenderTargetData(back, copy);
            LockedRect locked{};
            if (copy->LockRect(&locked, nullptr, lock::kReadOnly) == Result::kOk) {
                std::memcpy(&pixel, locked.bits, 4);
                copy->UnlockRect();
            }
            device->Present(nullptr);
            copy->Release();
            back->Release();
            device->Release();
        }
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [&] { return ready; });
    }
    EXPECT_EQ(created, Result::kOk);
    if (device) {
        EXPECT_EQ(device->Clear(0, nullptr, clear::kTarget, 0, 1.0f, 0), Result::kWrongThread);
        EXPECT_EQ(device->Present(nullptr), Result::kWrongThread);
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        go = true;
    }
    cv.notify_all();
    render.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(pixel, 0xFF204060u);
}

TEST_F(GlDeviceTest, EventQuerySignalsOnceTheGpuIsDone) {
    Ptr<Query> query;
    ASSERT_EQ(m_device->CreateQuery(QueryType::kEvent, &query), Result::kOk);
    ASSERT_EQ(m_device->Clear(0, nullptr, clear::kTarget, 0xFF000000u, 1.0f, 0), Result::kOk);
    ASSERT_EQ(query->Issue(issue::kEnd), Result::kOk);
    Result polled = Result::kNotReady;
    uint8_t done = 0;
    for (int i = 0; i < 100000 && polled == Result::kNotReady; ++i) {
        polled = query->GetData(&done, 1, getdata::kFlush);
        if (polled == Result::kNotReady) std::this_thread::yield();
    }
    EXPECT_EQ(polled, Result::kOk);
    EXPECT_EQ(done, 1);
}

TEST_F(GlDeviceTest, RefusesBrokenShadersAndBadCalls) {
    const uint32_t garbage[] = {0xFFFE0200u, 0x12345678u, 0x0000FFFFu};
    Ptr<VertexShader> vs;
    EXPECT_EQ(m_device->CreateVertexShader(garbage, sizeof garbage, &vs), Result::kInvalidCall);
    EXPECT_EQ(vs.p, nullptr);
    std::vector<uint8_t> pixel = Assemble(kColorShader);
    EXPECT_EQ(m_device->CreateVertexShader(pixel.data(), pixel.size(), &vs), Result::kInvalidCall);
    EXPECT_EQ(m_device->CreateVertexShader(pixel.data(), pixel.size() - 1, &vs), Result::kInvalidCall);

    Ptr<IndexBuffer> indices;
    ASSERT_EQ(m_device->CreateIndexBuffer(12, usage::kWriteOnly, Format::kIndex16, Pool::kDefault, &indices),
              Result::kOk);
    void* data = nullptr;
    EXPECT_EQ(indices->Lock(8, 8, &data, 0), Result::kInvalidCall); // past the end
    ASSERT_EQ(m_device->SetIndices(indices), Result::kOk);
    // Six indices, so starting at the fourth leaves too few for a triangle pair.
    EXPECT_EQ(m_device->DrawIndexedPrimitive(PrimitiveType::kTriangleList, 0, 0, 4, 3, 2),
              Result::kInvalidCall);
    EXPECT_EQ(m_device->SetRenderTarget(0, nullptr), Result::kInvalidCall);
    EXPECT_EQ(m_device->SetTexture(kPixelSamplerCount, nullptr), Result::kInvalidCall);
}

} // namespace
