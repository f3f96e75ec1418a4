// Runs a device with Direct3D 9's calls and conventions on one OpenGL context, with MojoShader
// turning shader bytecode into GLSL. State setters check their arguments, keep the value in the
// platform's terms and pass the GL form on at once, while targets, textures, shaders and streams
// are only noted until ApplyFramebuffer or PrepareDraw binds them. Work queued by other threads
// waits in m_shared until Drain runs it on the render thread, which draws, clears, copies and
// Present do first. The back buffer's picture lives either in a renderbuffer or in the window's
// own framebuffer: m_backInWindow tells where it is, m_windowBound what is bound for drawing. Init
// has to succeed before the device is used, and TearDown undoes it.
#define GL_GLEXT_PROTOTYPES 1
#include "sys/gpu/GlDevice.h"

#include "sys/gpu/gpuInternal.h"

#include <mojoshader.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

namespace sys::gpu {

namespace {

// MojoShader has one current context per process, so one device drives it at a time.
GlDevice* g_hookDevice = nullptr;

// Every vertex shader ends by moving the position right and down in Direct3D's screen terms, one
// sub-pixel step short of half a pixel each way, which puts pixel centres on integer coordinates as
// Direct3D 9 does and settles ties (edges and texel boundaries through pixel centres) its way.
void PatchVertexSource(std::string& source) {
    // The 11 characters replaced are exactly "void main()", so the translated body becomes a
    // function that the new main calls. If the text is not found the source stays as it was, the
    // uniform does not exist, and PrepareDraw skips the shift because its location is -1.
    const size_t main = source.find("void main()");
    if (main == std::string::npos) return;
    source.replace(main, 11, "void qz_main()");
    // The shift is multiplied by w because GL divides the position by w afterwards; without that
    // the shift would shrink with distance instead of staying a fixed part of a pixel.
    source += "\nuniform vec4 qz_posFixup;\n"
              "void main()\n{\n\tqz_main();\n\tgl_Position.xy += qz_posFixup.xy * gl_Position.w;\n}\n";
}

// Follows glShaderSource's rule for lengths: a null array or a negative entry means the piece ends
// at its zero byte, otherwise the length counts. Null pieces are skipped.
std::string JoinSource(GLsizei count, const GLchar* const* strings, const GLint* lengths) {
    std::string source;
    for (GLsizei i = 0; i < count; ++i) {
        if (!strings[i]) continue;
        if (lengths && lengths[i] >= 0)
            source.append(strings[i], size_t(lengths[i]));
        else
            source.append(strings[i]);
    }
    return source;
}

// Stands in for glShaderSource when MojoShader calls it. Fragment shaders pass through untouched;
// a vertex shader's pieces are joined first, since the text PatchVertexSource looks for could be
// split between two of them. GL copies the text during the call, so the local string may go
// afterwards.
void APIENTRY HookShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings,
                               const GLint* lengths) {
    GLint type = 0;
    glGetShaderiv(shader, GL_SHADER_TYPE, &type);
    if (type != GL_VERTEX_SHADER) {
        glShaderSource(shader, count, strings, lengths);
        return;
    }
    std::string source = JoinSource(count, strings, lengths);
    PatchVertexSource(source);
    const GLchar* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
}

// The ARB handle is passed on as a core shader name, so both entry points share one patching path.
void APIENTRY HookShaderSourceARB(GLhandleARB shader, GLsizei count, const GLcharARB** strings,
                                  const GLint* lengths) {
    HookShaderSource(GLuint(shader), count, strings, lengths);
}

// GL may give a deleted program's number to a new one. The device keeps uniform locations by
// program number, so it has to forget them before the number is free again, or a later program
// would be given the old one's locations.
void APIENTRY HookDeleteProgram(GLuint program) {
    if (g_hookDevice) g_hookDevice->ForgetProgram(program);
    glDeleteProgram(program);
}

// The driver's own function, kept by LookupGl when MojoShader asks for it; null until then.
PFNGLDELETEOBJECTARBPROC g_deleteObjectARB = nullptr;

void APIENTRY HookDeleteObjectARB(GLhandleARB object) {
    if (g_hookDevice) g_hookDevice->ForgetProgram(GLuint(object));
    if (g_deleteObjectARB) g_deleteObjectARB(object);
}

// MojoShader finds its GL functions through this callback while its context is created. Four names
// get wrappers and the rest go straight to SDL. For glDeleteObjectARB a driver without the
// function still yields null, so MojoShader sees it as absent rather than getting a wrapper with
// nothing behind it.
void* LookupGl(const char* name, void*) {
    if (!std::strcmp(name, "glShaderSource")) return reinterpret_cast<void*>(&HookShaderSource);
    if (!std::strcmp(name, "glShaderSourceARB")) return reinterpret_cast<void*>(&HookShaderSourceARB);
    if (!std::strcmp(name, "glDeleteProgram")) return reinterpret_cast<void*>(&HookDeleteProgram);
    if (!std::strcmp(name, "glDeleteObjectARB")) {
        g_deleteObjectARB = reinterpret_cast<PFNGLDELETEOBJECTARBPROC>(SDL_GL_GetProcAddress(name));
        return g_deleteObjectARB ? reinterpret_cast<void*>(&HookDeleteObjectARB) : nullptr;
    }
    return SDL_GL_GetProcAddress(name);
}

// The platform's value is the index: 4 gives GL_LEQUAL, for example. Zero and values above 8
// become GL_ALWAYS, so an unset or unknown comparison lets pixels through instead of raising a GL
// error.
GLenum GlCompare(uint32_t f) {
    static const GLenum table[] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                   GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return f < 9 ? table[f] : GL_ALWAYS;
}

// Indexed by the platform's value, with 0 and anything above 8 read as keep. GL_INCR and GL_DECR
// stop at the ends of the range, while the last two entries wrap round.
GLenum GlStencilOp(uint32_t op) {
    static const GLenum table[] = {GL_KEEP, GL_KEEP,   GL_ZERO,      GL_REPLACE,  GL_INCR,
                                   GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return op < 9 ? table[op] : GL_KEEP;
}

// The "both" source factors have no GL counterpart and must be resolved by ApplyBlend beforehand;
// here they would fall to the default, GL_ONE. The constant factors read the colour that the
// kBlendFactor state sets through glBlendColor.
GLenum GlBlendFactor(uint32_t f) {
    switch (f) {
    case blend::kZero:
        return GL_ZERO;
    case blend::kOne:
        return GL_ONE;
    case blend::kSrcColor:
        return GL_SRC_COLOR;
    case blend::kInvSrcColor:
        return GL_ONE_MINUS_SRC_COLOR;
    case blend::kSrcAlpha:
        return GL_SRC_ALPHA;
    case blend::kInvSrcAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    case blend::kDestAlpha:
        return GL_DST_ALPHA;
    case blend::kInvDestAlpha:
        return GL_ONE_MINUS_DST_ALPHA;
    case blend::kDestColor:
        return GL_DST_COLOR;
    case blend::kInvDestColor:
        return GL_ONE_MINUS_DST_COLOR;
    case blend::kSrcAlphaSat:
        return GL_SRC_ALPHA_SATURATE;
    case blend::kBlendFactor:
        return GL_CONSTANT_COLOR;
    case blend::kInvBlendFactor:
        return GL_ONE_MINUS_CONSTANT_COLOR;
    default:
        return GL_ONE;
    }
}

// Unknown values, zero included, mean plain addition.
GLenum GlBlendOp(uint32_t op) {
    switch (op) {
    case blendop::kSubtract:
        return GL_FUNC_SUBTRACT;
    case blendop::kRevSubtract:
        return GL_FUNC_REVERSE_SUBTRACT;
    case blendop::kMin:
        return GL_MIN;
    case blendop::kMax:
        return GL_MAX;
    default:
        return GL_FUNC_ADD;
    }
}

// Unknown values, zero included, mean repeat.
GLenum GlAddress(uint32_t mode) {
    switch (mode) {
    case address::kMirror:
        return GL_MIRRORED_REPEAT;
    case address::kClamp:
        return GL_CLAMP_TO_EDGE;
    case address::kBorder:
        return GL_CLAMP_TO_BORDER;
    case address::kMirrorOnce:
        return GL_MIRROR_CLAMP_TO_EDGE;
    default:
        return GL_REPEAT;
    }
}

// Float-valued states travel as raw bits in a uint32_t, so 0x3F800000 comes out as 1.0. Copying
// the bytes avoids reading an integer through a float pointer, which the language does not allow.
float FloatBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Takes alpha from the top byte and writes r, g, b, a: 0x80FF0000 gives 1, 0, 0 and about 0.502.
void ColorToFloats(uint32_t argb, float out[4]) {
    out[0] = float((argb >> 16) & 0xFF) / 255.0f;
    out[1] = float((argb >> 8) & 0xFF) / 255.0f;
    out[2] = float(argb & 0xFF) / 255.0f;
    out[3] = float(argb >> 24) / 255.0f;
}

// How MojoShader is told to read one vertex element. The size is normally a component count from 1
// to 4, but for colours it holds GL_BGRA, which GL accepts in that place for normalized bytes, so
// it must not be used to work out a byte size.
struct GlAttribute {
    unsigned size;
    MOJOSHADER_attributeType type;
    bool normalized;
};
// Returns false, leaving the output alone, for a type with no GL form. CreateVertexDeclaration
// refuses such types, which is why PrepareDraw can call this without looking at the result. A type
// added here becomes legal in declarations at the same time.
bool GlAttributeOf(uint8_t type, GlAttribute* out) {
    switch (type) {
    case vtype::kFloat1:
        *out = {1, MOJOSHADER_ATTRIBUTE_FLOAT, false};
        return true;
    case vtype::kFloat2:
        *out = {2, MOJOSHADER_ATTRIBUTE_FLOAT, false};
        return true;
    case vtype::kFloat3:
        *out = {3, MOJOSHADER_ATTRIBUTE_FLOAT, false};
        return true;
    case vtype::kFloat4:
        *out = {4, MOJOSHADER_ATTRIBUTE_FLOAT, false};
        return true;
    // b, g, r, a in memory; the shader reads r, g, b, a.
    case vtype::kColor:
        *out = {GL_BGRA, MOJOSHADER_ATTRIBUTE_UBYTE, true};
        return true;
    case vtype::kUByte4:
        *out = {4, MOJOSHADER_ATTRIBUTE_UBYTE, false};
        return true;
    case vtype::kUByte4N:
        *out = {4, MOJOSHADER_ATTRIBUTE_UBYTE, true};
        return true;
    case vtype::kShort2:
        *out = {2, MOJOSHADER_ATTRIBUTE_SHORT, false};
        return true;
    case vtype::kShort4:
        *out = {4, MOJOSHADER_ATTRIBUTE_SHORT, false};
        return true;
    case vtype::kShort2N:
        *out = {2, MOJOSHADER_ATTRIBUTE_SHORT, true};
        return true;
    case vtype::kShort4N:
        *out = {4, MOJOSHADER_ATTRIBUTE_SHORT, true};
        return true;
    case vtype::kUShort2N:
        *out = {2, MOJOSHADER_ATTRIBUTE_USHORT, true};
        return true;
    case vtype::kUShort4N:
        *out = {4, MOJOSHADER_ATTRIBUTE_USHORT, true};
        return true;
    case vtype::kFloat16x2:
        *out = {2, MOJOSHADER_ATTRIBUTE_HALF_FLOAT, false};
        return true;
    case vtype::kFloat16x4:
        *out = {4, MOJOSHADER_ATTRIBUTE_HALF_FLOAT, false};
        return true;
    default:
        return false;
    }
}

// Gives the GL mode and how many vertices or indices the primitives use: 4 triangles take 12 as a
// list but 6 as a strip or fan. Callers refuse a count of zero, for which a strip would still
// report 2, and counts above 2^24, which keeps three times the count within a signed GLsizei.
bool PrimitiveMode(PrimitiveType type, uint32_t primitives, GLenum* mode, uint32_t* vertices) {
    switch (type) {
    case PrimitiveType::kPointList:
        *mode = GL_POINTS, *vertices = primitives;
        return true;
    case PrimitiveType::kLineList:
        *mode = GL_LINES, *vertices = primitives * 2;
        return true;
    case PrimitiveType::kLineStrip:
        *mode = GL_LINE_STRIP, *vertices = primitives + 1;
        return true;
    case PrimitiveType::kTriangleList:
        *mode = GL_TRIANGLES, *vertices = primitives * 3;
        return true;
    case PrimitiveType::kTriangleStrip:
        *mode = GL_TRIANGLE_STRIP, *vertices = primitives + 2;
        return true;
    case PrimitiveType::kTriangleFan:
        *mode = GL_TRIANGLE_FAN, *vertices = primitives + 2;
        return true;
    }
    return false;
}

// Turns an interface pointer from the caller into this backend's class, or null if it is of
// another class or belongs to another device. Null in also gives null out, so callers test the
// original pointer separately to tell "unbind" from "wrong object".
template <class T, class I> T* Own(I* object, const GlShared* shared) {
    T* own = dynamic_cast<T*>(object);
    return own && own->SameDevice(shared) ? own : nullptr;
}

// Accepts only a non-empty rectangle lying fully inside the given size. The signed tests come
// first: once left is at least 0 and right is greater, casting right to unsigned cannot turn a
// negative number into a huge one.
bool ValidRect(const Rect& r, uint32_t width, uint32_t height) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && uint32_t(r.right) <= width &&
           uint32_t(r.bottom) <= height;
}

// Starts with one reference, owned by whoever created it, and deletes itself when the last goes.
// The private destructor keeps it from being deleted directly or placed on the stack.
class GlDriver : public Driver {
public:
    explicit GlDriver(bool extended) : m_extended(extended) {}
    uint32_t AddRef() override { return m_refs.fetch_add(1) + 1; }
    uint32_t Release() override {
        uint32_t left = m_refs.fetch_sub(1) - 1;
        if (left == 0) delete this;
        return left;
    }
    bool IsExtended() override { return m_extended; }
    Result CreateDevice(const PresentParams& params, uint32_t behaviourFlags, Device** device) override {
        (void)behaviourFlags; // GL work is always funnelled to the creating thread
        if (!device) return Result::kInvalidCall;
        *device = nullptr;
        GlDevice* created = new (std::nothrow) GlDevice(m_extended);
        if (!created) return Result::kOutOfMemory;
        Result result = created->Init(params);
        if (Failed(result)) {
            // Init may have stopped at any step. TearDown copes with that: it does nothing without
            // a context and leaves out the MojoShader steps when that was never created.
            created->Release();
            return result;
        }
        *device = created;
        return Result::kOk;
    }

private:
    ~GlDriver() override = default;
    std::atomic<uint32_t> m_refs{1};
    bool m_extended;
};

} // namespace

// Returns null when memory runs out; otherwise the caller holds the first reference.
Driver* CreateGlDriver(bool extended) {
    return new (std::nothrow) GlDriver(extended);
}

// SDL reads these attributes when a window is created, so this has to be called before that. Eight
// bits of alpha are asked for as well because Init lets the window stand for the back buffer only
// when each of the four channels has eight.
void RequestWindowFormat() {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
}

// ---- life ----------------------------------------------------------------------------------------

GlDevice::GlDevice(bool extended) : m_shared(std::make_shared<GlShared>()), m_extended(extended) {
    // The thread that constructs the device becomes its render thread, and the entry points that
    // touch GL refuse any other.
    m_shared->renderThread = std::this_thread::get_id();
}

// Builds the device in an order the later steps rely on: context, version check, MojoShader,
// coordinate conventions, framebuffers and samplers, back buffer, then default states. Any step
// may return early; what exists by then is left for TearDown.
Result GlDevice::Init(const PresentParams& params) {
    if (!params.window || !(SDL_GetWindowFlags(params.window) & SDL_WINDOW_OPENGL)) {
        LogLine("gpu: device needs a window made with SDL_WINDOW_OPENGL");
        return Result::kInvalidCall;
    }
    // Tested before a context is made, so a second device fails with nothing to undo and leaves
    // the first one's hooks in place.
    if (g_hookDevice) {
        LogLine("gpu: only one OpenGL device can exist at a time");
        return Result::kNotAvailable;
    }
    FormatInfo info;
    if (!GetFormatInfo(params.backBufferFormat, &info) || info.isDepth ||
        (params.backBufferFormat != Format::kA8R8G8B8 && params.backBufferFormat != Format::kX8R8G8B8))
        return Result::kInvalidCall;
    m_window = params.window;
    // SDL also makes the new context current on this thread, which the GL queries below depend on.
    m_context = SDL_GL_CreateContext(m_window);
    if (!m_context) {
        LogLine("gpu: no OpenGL context: %s", SDL_GetError());
        return Result::kNotAvailable;
    }
    int major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Clip control is core from OpenGL 4.5 on. The version is compared as one number, so 4.3
    // becomes 43 and passes only if the driver offers the extension. Without it neither the
    // top-first rows nor the 0 to 1 depth range could be had.
    if (major * 10 + minor < 45 && !SDL_GL_ExtensionSupported("GL_ARB_clip_control")) {
        LogLine("gpu: OpenGL %d.%d lacks clip control", major, minor);
        return Result::kNotAvailable;
    }
    // This call fetches the GL functions through LookupGl, so the hooks are in place before any
    // shader is compiled.
    m_mojo =
        MOJOSHADER_glCreateContext(MOJOSHADER_PROFILE_GLSL120, LookupGl, nullptr, nullptr, nullptr, nullptr);
    if (!m_mojo) {
        LogLine("gpu: shader translator unavailable: %s", MOJOSHADER_glGetError());
        return Result::kNotAvailable;
    }
    MOJOSHADER_glMakeContextCurrent(m_mojo);
    // Set only once MojoShader works. TearDown clears it only if it still names this device, so
    // one that failed earlier cannot unhook another.
    g_hookDevice = this;
    m_initialised = true;

    int drawableW = 0, drawableH = 0;
    SDL_GL_GetDrawableSize(m_window, &drawableW, &drawableH);
    // A size of zero takes the window's drawable size, raised to at least 1 because a window can
    // report 0 and a renderbuffer needs some area.
    m_width = params.backBufferWidth ? params.backBufferWidth : uint32_t(std::max(drawableW, 1));
    m_height = params.backBufferHeight ? params.backBufferHeight : uint32_t(std::max(drawableH, 1));
    // Every interval other than immediate waits for one refresh.
    SDL_GL_SetSwapInterval(params.presentationInterval == presentinterval::kImmediate ? 0 : 1);

    // Puts row 0 at the top of the targets and takes clip depth from 0 to 1, both as in Direct3D,
    // where GL's own defaults are bottom first and -1 to 1. BindWindow switches the origin while
    // the window is drawn to, and GlRow allows for that.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glFrontFace(GL_CW);
    // Where Direct3D 9 puts an edge or a texel boundary exactly on a pixel centre, GL settles the tie its
    // own way: it leaves out pixels whose centres lie on a top edge, and a coordinate interpolated to a
    // point between two texels rounds to either. Positions move one sub-pixel step short of half a
    // pixel, so such an edge lies just above or left of the centre and the sample just inside the right
    // or lower texel, as Direct3D 9's top-left rule and point sampling have it.
    GLint subpixelBits = 0;
    glGetIntegerv(GL_SUBPIXEL_BITS, &subpixelBits);
    // The size of one sub-pixel step, as a fraction of a pixel. With 8 bits it is 1/256, so
    // positions later move by 1/2 - 1/256 = 127/256 of a pixel. Clamping the bits to 4 to 8 keeps
    // the step between 1/16 and 1/256 whatever the driver reports.
    m_nudge = std::ldexp(1.0f, -std::clamp(int(subpixelBits), 4, 8));
    // The window's framebuffer can stand for the back buffer when it has the same channels (four of
    // eight bits, so the alpha drawn is kept) and no samples.
    GLint doubleBuffered = 0, samples = 0;
    glGetIntegerv(GL_DOUBLEBUFFER, &doubleBuffered);
    glGetIntegerv(GL_SAMPLES, &samples);
    m_windowMatches = samples == 0;
    // Asked while the window's framebuffer is still bound, before any of the device's own is. A
    // single channel of another depth rules the window out, because moving the picture there and
    // back would then change its colours.
    for (GLenum channel : {GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE,
                           GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE}) {
        GLint bits = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, doubleBuffered ? GL_BACK_LEFT : GL_FRONT_LEFT,
                                              channel, &bits);
        m_windowMatches = m_windowMatches && bits == 8;
    }
    glGenFramebuffers(1, &m_fbo);
    glGenFramebuffers(1, &m_readFbo);
    glGenFramebuffers(1, &m_drawFbo);
    glGenSamplers(GLsizei(kSamplerUnits), m_samplers);
    // A sampler object overrides the filter and wrap settings stored in a texture. Each stays
    // bound to its unit for good, so ApplySampler only changes parameters and binding a texture
    // never disturbs them.
    for (uint32_t unit = 0; unit < kSamplerUnits; ++unit) glBindSampler(unit, m_samplers[unit]);

    GlSurface* back = new (std::nothrow) GlSurface(m_shared, GlSurface::Kind::kRenderbuffer, m_width,
                                                   m_height, params.backBufferFormat, usage::kRenderTarget);
    if (!back) return Result::kOutOfMemory;
    m_backBuffer.Reset(back);
    // m_backBuffer now holds a reference of its own, so the one from creation is dropped. The line
    // after adds another for the slot of the first render target.
    back->Release();
    m_targets[0].Reset(back);
    m_windowTarget = WindowCanHoldTarget();
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    if (!ApplyFramebuffer()) {
        LogLine("gpu: back buffer %ux%u not usable", m_width, m_height);
        return Result::kNotAvailable;
    }
    SetDefaults();
    return Result::kOk;
}

// Stores the platform's starting values and sends them to GL, so the two agree before the first
// draw. States that share one GL call are sent several times while the table fills; the last of
// each group sends the complete set.
void GlDevice::SetDefaults() {
    static const std::pair<RenderState, uint32_t> kStates[] = {
        {RenderState::kZEnable, 0},
        {RenderState::kFillMode, fill::kSolid},
        {RenderState::kZWriteEnable, 1},
        {RenderState::kAlphaTestEnable, 0},
        {RenderState::kSrcBlend, blend::kOne},
        {RenderState::kDestBlend, blend::kZero},
        {RenderState::kCullMode, cull::kCCW},
        {RenderState::kZFunc, cmp::kLessEqual},
        {RenderState::kAlphaRef, 0},
        {RenderState::kAlphaFunc, cmp::kAlways},
        {RenderState::kAlphaBlendEnable, 0},
        {RenderState::kStencilEnable, 0},
        {RenderState::kStencilFail, stencilop::kKeep},
        {RenderState::kStencilZFail, stencilop::kKeep},
        {RenderState::kStencilPass, stencilop::kKeep},
        {RenderState::kStencilFunc, cmp::kAlways},
        {RenderState::kStencilRef, 0},
        {RenderState::kStencilMask, 0xFFFFFFFFu},
        {RenderState::kStencilWriteMask, 0xFFFFFFFFu},
        {RenderState::kColorWriteEnable, 0xF},
        {RenderState::kBlendOp, blendop::kAdd},
        {RenderState::kScissorTestEnable, 0},
        {RenderState::kSlopeScaleDepthBias, 0},
        {RenderState::kBlendFactor, 0xFFFFFFFFu},
        {RenderState::kDepthBias, 0},
        {RenderState::kSeparateAlphaBlendEnable, 0},
        {RenderState::kSrcBlendAlpha, blend::kOne},
        {RenderState::kDestBlendAlpha, blend::kZero},
        {RenderState::kBlendOpAlpha, blendop::kAdd},
    };
    for (const auto& [state, value] : kStates) {
        m_renderStates[uint32_t(state)] = value;
        ApplyRenderState(state);
    }
    for (uint32_t unit = 0; unit < kSamplerUnits; ++unit) {
        uint32_t* s = m_samplerStates[unit];
        s[uint32_t(SamplerState::kAddressU)] = s[uint32_t(SamplerState::kAddressV)] =
            s[uint32_t(SamplerState::kAddressW)] = address::kWrap;
        s[uint32_t(SamplerState::kMagFilter)] = s[uint32_t(SamplerState::kMinFilter)] =
            uint32_t(TextureFilter::kPoint);
        s[uint32_t(SamplerState::kMipFilter)] = uint32_t(TextureFilter::kNone);
        s[uint32_t(SamplerState::kMaxAnisotropy)] = 1;
        ApplySampler(unit);
    }
    // One, without flag bits, means plain drawing: a zero count is what SetStreamSourceFreq
    // refuses.
    for (Stream& stream : m_streams) stream.frequency = 1;
    m_viewport = {0, 0, m_width, m_height, 0.0f, 1.0f};
    SetViewport(m_viewport);
    SetScissorRect({0, 0, int32_t(m_width), int32_t(m_height)});
}

// Dropping the last reference destroys the device. That should happen on the render thread, since
// only there can TearDown free the GL objects.
uint32_t GlDevice::Release() {
    uint32_t left = m_refs.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
}

GlDevice::~GlDevice() {
    TearDown();
}

// Undoes Init. Bindings go first, then queued work, then the GL side of objects the caller still
// holds, and last MojoShader and the context, because each step needs what the later ones remove.
// Without a context it returns at once, which also covers a device whose Init failed early.
void GlDevice::TearDown() {
    if (!m_context) return;
    if (!m_shared->OnRenderThread()) {
        // GL may not be touched here: the objects become memory only and the context is left.
        LogLine("gpu: device released off its render thread; its GL objects are abandoned");
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->alive = false;
        // Lets a new device be created even though this one's context stays behind.
        if (g_hookDevice == this) g_hookDevice = nullptr;
        return;
    }
    // Another context may have been made current since the last call, and the deletions below must
    // reach this one.
    SDL_GL_MakeCurrent(m_window, m_context);
    if (m_mojo) MOJOSHADER_glBindShaders(nullptr, nullptr);
    for (auto& target : m_targets) target.Reset(nullptr);
    m_depth.Reset(nullptr);
    m_backBuffer.Reset(nullptr);
    for (auto& texture : m_textures) texture.Reset(nullptr);
    for (Stream& stream : m_streams) stream.buffer.Reset(nullptr);
    m_indices.Reset(nullptr);
    m_decl.Reset(nullptr);
    m_vertexShader.Reset(nullptr);
    m_pixelShader.Reset(nullptr);
    // Dropping the bindings above may have left dead objects behind; they are deleted here while
    // GL calls still work.
    Drain();
    std::vector<GlPendingOp> orphans;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        // These are objects the caller still holds. They lose their GL names now, since those die
        // with the context, but the C++ objects stay until their owners let go.
        for (GlObjectBase* object : m_shared->live) {
            object->DestroyGl();
            object->m_hasGl.store(false);
        }
        m_shared->live.clear();
        // Another thread may have queued work after Drain finished. It can no longer run, so it is
        // taken out under the lock and only its references are given back, once the lock is free.
        orphans.swap(m_shared->ops);
        m_shared->alive = false;
    }
    for (GlPendingOp& op : orphans) op.target->ReleaseBase();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &m_fbo);
    glDeleteFramebuffers(1, &m_readFbo);
    glDeleteFramebuffers(1, &m_drawFbo);
    glDeleteSamplers(GLsizei(kSamplerUnits), m_samplers);
    // MojoShader has to go before the GL context, since freeing its programs takes GL calls. Those
    // calls come through the delete hooks, so g_hookDevice is cleared only afterwards.
    if (m_mojo) {
        MOJOSHADER_glMakeContextCurrent(nullptr);
        MOJOSHADER_glDestroyContext(m_mojo);
    }
    if (g_hookDevice == this) g_hookDevice = nullptr;
    SDL_GL_DeleteContext(m_context);
    m_context = nullptr;
}

// Logs the call's name and gives the result for its caller to return. A GL context is current on
// one thread at a time, so the entry points test the thread before they touch GL or the bound
// state.
Result GlDevice::WrongThread(const char* call) {
    LogLine("gpu: %s called off the render thread", call);
    return Result::kWrongThread;
}

// Runs the queued uploads and deletes dead objects; it must be called on the render thread. The
// lists are swapped out under the lock and worked through without it, so other threads can go on
// queueing meanwhile. It repeats until both lists are empty, because releasing an operation's
// target can leave another object to delete.
void GlDevice::Drain() {
    // The common case, nothing to do, costs one atomic read and no lock.
    if (!m_shared->hasWork.load(std::memory_order_acquire)) return;
    for (;;) {
        std::vector<GlPendingOp> ops;
        std::vector<GlObjectBase*> dead;
        {
            std::lock_guard<std::mutex> lock(m_shared->mutex);
            ops.swap(m_shared->ops);
            dead.swap(m_shared->graveyard);
            // Cleared under the same lock that empties the lists, so the flag cannot be wiped for
            // work that was not taken.
            m_shared->hasWork.store(false);
        }
        if (ops.empty() && dead.empty()) return;
        // Each operation holds a reference to its target, given back only after it has run, so the
        // target cannot be deleted while its upload waits. Operations run in the order they were
        // queued, so of two uploads to one level the later wins.
        for (GlPendingOp& op : ops) {
            op.target->RunOp(op);
            op.target->ReleaseBase();
        }
        for (GlObjectBase* object : dead) {
            object->DestroyGl();
            {
                // The object must leave the live set before it is deleted, or TearDown would later
                // reach a freed pointer through it.
                std::lock_guard<std::mutex> lock(m_shared->mutex);
                m_shared->live.erase(object);
            }
            delete object;
        }
    }
}

// ---- resources -----------------------------------------------------------------------------------

Result GlDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t use, Format format,
                               Pool pool, Texture** texture) {
    if (!texture) return Result::kInvalidCall;
    *texture = nullptr;
    FormatInfo info;
    if (!GetFormatInfo(format, &info) || !info.isTexture || width == 0 || height == 0 || width > 16384 ||
        height > 16384)
        return Result::kInvalidCall;
    if (pool != Pool::kDefault && pool != Pool::kSystemMem) return Result::kInvalidCall;
    // A texture that is drawn to has to live on the GPU and cannot be block compressed.
    if ((use & usage::kRenderTarget) && (pool != Pool::kDefault || info.blockSize != 1))
        return Result::kInvalidCall;
    // Counts the levels of a full chain down to 1x1 by halving the longer side: 256 gives 9 levels
    // and 800 gives 10.
    uint32_t full = 1;
    while ((std::max(width, height) >> full) != 0) ++full;
    // Zero asks for the whole chain, and a number larger than that is cut to it rather than
    // refused.
    if (levels == 0 || levels > full) levels = full;
    GlTexture* created = new (std::nothrow) GlTexture(m_shared, width, height, levels, use, format, pool);
    if (!created) return Result::kOutOfMemory;
    if (!created->Allocate()) {
        created->Release();
        return Result::kOutOfMemory;
    }
    *texture = created;
    return Result::kOk;
}

Result GlDevice::CreateRenderTarget(uint32_t width, uint32_t height, Format format, bool lockable,
                                    Surface** surface) {
    if (!surface) return Result::kInvalidCall;
    *surface = nullptr;
    FormatInfo info;
    // Lockable targets are refused outright; their pixels are read by copying to system memory
    // with GetRenderTargetData. Depth and compressed formats are turned away too.
    if (lockable || !GetFormatInfo(format, &info) || !info.isTexture || info.blockSize != 1 || width == 0 ||
        height == 0 || width > 16384 || height > 16384)
        return Result::kInvalidCall;
    *surface = new (std::nothrow)
        GlSurface(m_shared, GlSurface::Kind::kRenderbuffer, width, height, format, usage::kRenderTarget);
    return *surface ? Result::kOk : Result::kOutOfMemory;
}

Result GlDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, bool discard,
                                           Surface** surface) {
    (void)discard;
    if (!surface) return Result::kInvalidCall;
    *surface = nullptr;
    FormatInfo info;
    if (!GetFormatInfo(format, &info) || !info.isDepth || width == 0 || height == 0 || width > 16384 ||
        height > 16384)
        return Result::kInvalidCall;
    *surface = new (std::nothrow)
        GlSurface(m_shared, GlSurface::Kind::kRenderbuffer, width, height, format, usage::kDepthStencil);
    return *surface ? Result::kOk : Result::kOutOfMemory;
}

Result GlDevice::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, Pool pool,
                                             Surface** surface) {
    if (!surface) return Result::kInvalidCall;
    *surface = nullptr;
    FormatInfo info;
    if (!GetFormatInfo(format, &info) || !info.isTexture || width == 0 || height == 0 || width > 16384 ||
        height > 16384)
        return Result::kInvalidCall;
    // Only system memory is offered, the kind of surface GetRenderTargetData can write to.
    if (pool != Pool::kSystemMem) return Result::kInvalidCall;
    GlSurface* created =
        new (std::nothrow) GlSurface(m_shared, GlSurface::Kind::kSystemMem, width, height, format, 0);
    if (!created) return Result::kOutOfMemory;
    if (!created->Allocate()) {
        created->Release();
        return Result::kOutOfMemory;
    }
    *surface = created;
    return Result::kOk;
}

Result GlDevice::CreateVertexBuffer(uint32_t length, uint32_t use, Pool pool, VertexBuffer** buffer) {
    if (!buffer) return Result::kInvalidCall;
    *buffer = nullptr;
    // The limit of 2^30 bytes keeps sizes and offsets well within signed 32-bit values.
    if (length == 0 || length > (1u << 30) || pool != Pool::kDefault) return Result::kInvalidCall;
    GlVertexBuffer* created = new (std::nothrow) GlVertexBuffer(m_shared, length, use, Format::kUnknown);
    if (!created) return Result::kOutOfMemory;
    if (!created->Allocate()) {
        created->Release();
        return Result::kOutOfMemory;
    }
    *buffer = created;
    return Result::kOk;
}

Result GlDevice::CreateIndexBuffer(uint32_t length, uint32_t use, Format format, Pool pool,
                                   IndexBuffer** buffer) {
    if (!buffer) return Result::kInvalidCall;
    *buffer = nullptr;
    if (length == 0 || length > (1u << 30) || pool != Pool::kDefault ||
        (format != Format::kIndex16 && format != Format::kIndex32))
        return Result::kInvalidCall;
    GlIndexBuffer* created = new (std::nothrow) GlIndexBuffer(m_shared, length, use, format);
    if (!created) return Result::kOutOfMemory;
    if (!created->Allocate()) {
        created->Release();
        return Result::kOutOfMemory;
    }
    *buffer = created;
    return Result::kOk;
}

Result GlDevice::CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** decl) {
    if (!decl) return Result::kInvalidCall;
    *decl = nullptr;
    if (!elements) return Result::kInvalidCall;
    std::vector<VertexElement> list;
    // Reads elements until one with stream 0xFF. At most 64 are taken, so an array without an end
    // mark is not read past its 65th entry. The checks here are what let PrepareDraw index
    // m_streams by e.stream without testing it again.
    for (size_t i = 0;; ++i) {
        const VertexElement& e = elements[i];
        if (e.stream == 0xFF) break;
        GlAttribute attribute;
        if (i >= 64 || e.stream >= kMaxStreams || !GlAttributeOf(e.type, &attribute) ||
            e.usage > vusage::kSample || e.usageIndex > 15)
            return Result::kInvalidCall;
        list.push_back(e);
    }
    *decl = new (std::nothrow) GlVertexDeclaration(m_shared, std::move(list));
    return *decl ? Result::kOk : Result::kOutOfMemory;
}

Result GlDevice::CreateVertexShader(const void* bytecode, size_t size, VertexShader** shader) {
    if (!shader) return Result::kInvalidCall;
    *shader = nullptr;
    Result valid = ValidateShaderBytecode(bytecode, size, true);
    if (Failed(valid)) return valid;
    GlVertexShader* created = new (std::nothrow) GlVertexShader(m_shared, bytecode, size);
    if (!created) return Result::kOutOfMemory;
    // On the render thread the shader is compiled at once, so a failure shows here. On another
    // thread GL cannot be used, so compiling waits for the first draw, where a failure makes
    // PrepareDraw return kNotAvailable.
    if (m_shared->OnRenderThread() && !created->Compiled()) {
        created->Release();
        return Result::kNotAvailable;
    }
    *shader = created;
    return Result::kOk;
}

Result GlDevice::CreatePixelShader(const void* bytecode, size_t size, PixelShader** shader) {
    if (!shader) return Result::kInvalidCall;
    *shader = nullptr;
    Result valid = ValidateShaderBytecode(bytecode, size, false);
    if (Failed(valid)) return valid;
    GlPixelShader* created = new (std::nothrow) GlPixelShader(m_shared, bytecode, size);
    if (!created) return Result::kOutOfMemory;
    // Same split as for vertex shaders: off the render thread, success means only that the
    // bytecode passed validation.
    if (m_shared->OnRenderThread() && !created->Compiled()) {
        created->Release();
        return Result::kNotAvailable;
    }
    *shader = created;
    return Result::kOk;
}

Result GlDevice::CreateQuery(QueryType type, Query** query) {
    if (!query) return Result::kInvalidCall;
    *query = nullptr;
    // Only event queries are offered; other types report kNotAvailable rather than a bad argument,
    // so a caller can do without them.
    if (type != QueryType::kEvent) return Result::kNotAvailable;
    *query = new (std::nothrow) GlQuery(m_shared);
    return *query ? Result::kOk : Result::kOutOfMemory;
}

// Copies the levels of a system-memory texture into queued uploads, so it may be called on any
// thread. The bytes are copied now, which leaves the caller free to change the source as soon as
// this returns.
Result GlDevice::UpdateTexture(Texture* source, Texture* destination) {
    GlTexture* src = Own<GlTexture>(source, m_shared.get());
    GlTexture* dst = Own<GlTexture>(destination, m_shared.get());
    if (!src || !dst || !src->InSystemMemory() || dst->InSystemMemory() ||
        src->GetFormat() != dst->GetFormat())
        return Result::kInvalidCall;
    // The source level whose size is the destination's top level leads; the rest follow in step.
    uint32_t first = 0;
    // A source of 256x256 with 9 levels and a destination of 128x128 with 4 give first = 1, and
    // min(9 - 1, 4) = 4 levels are copied. If no source level has the destination's size, the call
    // is refused.
    while (first < src->GetLevelCount() &&
           (src->LevelWidth(first) != dst->LevelWidth(0) || src->LevelHeight(first) != dst->LevelHeight(0)))
        ++first;
    if (first == src->GetLevelCount()) return Result::kInvalidCall;
    const uint32_t levels = std::min(src->GetLevelCount() - first, dst->GetLevelCount());
    for (uint32_t level = 0; level < levels; ++level) {
        GlPendingOp op;
        try {
            const uint8_t* bytes = src->LevelMemory(first + level);
            op.data.assign(bytes, bytes + src->LevelBytes(first + level));
        } catch (const std::bad_alloc&) {
            return Result::kOutOfMemory;
        }
        // The queued operation owns this reference, and Drain releases it after the upload.
        dst->AddRef();
        op.target = dst;
        op.level = level;
        m_shared->Queue(std::move(op));
    }
    // On another thread the uploads stay queued until the render thread next drains, which a draw
    // does before it uses any texture.
    if (m_shared->OnRenderThread()) Drain();
    return Result::kOk;
}

// ---- render targets ------------------------------------------------------------------------------

Result GlDevice::GetBackBuffer(Surface** surface) {
    if (!surface) return Result::kInvalidCall;
    *surface = nullptr;
    if (!m_shared->OnRenderThread()) return WrongThread("GetBackBuffer");
    // The caller gets a reference of its own and has to release it.
    m_backBuffer->AddRef();
    *surface = m_backBuffer.Get();
    return Result::kOk;
}

// Gives 0 by 0 when no first target is set.
void GlDevice::TargetSize(uint32_t* width, uint32_t* height) {
    SurfaceDesc desc = m_targets[0] ? m_targets[0]->GetDesc() : SurfaceDesc{};
    *width = desc.width, *height = desc.height;
}

Result GlDevice::SetRenderTarget(uint32_t index, Surface* surface) {
    if (!m_shared->OnRenderThread()) return WrongThread("SetRenderTarget");
    if (index >= kMaxRenderTargets) return Result::kInvalidCall;
    GlSurface* target = surface ? Own<GlSurface>(surface, m_shared.get()) : nullptr;
    if (surface && (!target || !target->IsGpu() || !(target->GetDesc().usage & usage::kRenderTarget)))
        return Result::kInvalidCall;
    // The other slots may be emptied with null, but the first must always hold a target: viewport,
    // scissor and the framebuffer all depend on it.
    if (index == 0 && !target) return Result::kInvalidCall;
    // Nothing is attached yet. Several targets can change in a row, and the framebuffer is rebuilt
    // once, when ApplyFramebuffer finds m_fboDirty set.
    m_targets[index].Reset(target);
    m_fboDirty = true;
    m_windowTarget = WindowCanHoldTarget();
    if (index == 0) {
        // As on the platform: a new first target resets the viewport and scissor to its size.
        const SurfaceDesc desc = target->GetDesc();
        SetViewport({0, 0, desc.width, desc.height, 0.0f, 1.0f});
        SetScissorRect({0, 0, int32_t(desc.width), int32_t(desc.height)});
    }
    return Result::kOk;
}

Result GlDevice::GetRenderTarget(uint32_t index, Surface** surface) {
    if (!surface) return Result::kInvalidCall;
    *surface = nullptr;
    if (!m_shared->OnRenderThread()) return WrongThread("GetRenderTarget");
    if (index >= kMaxRenderTargets) return Result::kInvalidCall;
    // An empty slot is reported as a failure here, unlike GetTexture, which succeeds with null.
    if (!m_targets[index]) return Result::kNotAvailable;
    m_targets[index]->AddRef();
    *surface = m_targets[index].Get();
    return Result::kOk;
}

Result GlDevice::SetDepthStencilSurface(Surface* surface) {
    if (!m_shared->OnRenderThread()) return WrongThread("SetDepthStencilSurface");
    GlSurface* depth = surface ? Own<GlSurface>(surface, m_shared.get()) : nullptr;
    if (surface && (!depth || !(depth->GetDesc().usage & usage::kDepthStencil))) return Result::kInvalidCall;
    m_depth.Reset(depth);
    // m_windowTarget is left alone on purpose: a bound depth surface does not keep the picture out
    // of the window until a draw or clear uses it, and ApplyFramebuffer is told that each time.
    m_fboDirty = true;
    return Result::kOk;
}

// True if drawing can go straight to the window, which saves a copy at Present. The back buffer
// has to be the only target, the channels must match, and the drawable must have exactly the back
// buffer's size. The answer is kept in m_windowTarget when targets change, so Present compares the
// sizes again in case the window was resized.
bool GlDevice::WindowCanHoldTarget() {
    if (!m_windowMatches || m_targets[0].Get() != m_backBuffer.Get()) return false;
    for (uint32_t i = 1; i < kMaxRenderTargets; ++i)
        if (m_targets[i]) return false;
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(m_window, &width, &height);
    return uint32_t(width) == m_width && uint32_t(height) == m_height;
}

// Turns a top-first row into the one GL wants. The window counts rows from the bottom, so with a
// height of 600 a rectangle at top 10 and 100 high starts at row 600 - 10 - 100 = 490. In the
// device's own targets the top is used as it is.
GLint GlDevice::GlRow(int32_t top, int32_t height) const {
    return m_windowBound ? GLint(m_height) - top - height : top;
}

void GlDevice::BindWindow(bool on) {
    glBindFramebuffer(GL_FRAMEBUFFER, on ? 0 : m_fbo);
    // The window shows its first row at the bottom: drawn there, the picture keeps GL's own origin.
    // Facing is unchanged, as the upper-left origin negates the area it is judged by.
    glClipControl(on ? GL_LOWER_LEFT : GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    // Must be set before the two calls below, since both place their rectangles through GlRow,
    // which reads it. Leaving them out would keep rectangles meant for the other origin.
    m_windowBound = on;
    ApplyViewport();
    ApplyScissor();
}

// Copies the back buffer's picture between its renderbuffer and the window, turning it upside
// down, as the two store rows in opposite order. After it, only the side named by m_backInWindow
// is up to date. It changes where the picture is but not which framebuffer is drawn to; BindWindow
// does that.
void GlDevice::MoveBackBuffer(bool toWindow) {
    // The end of the copy that the renderbuffer is attached to: it is read when the picture goes
    // to the window and written when it comes back.
    const GLenum side = toWindow ? GL_READ_FRAMEBUFFER : GL_DRAW_FRAMEBUFFER;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, toWindow ? m_readFbo : 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, toWindow ? 0 : m_drawFbo);
    if (m_backBuffer->Attach(side, GL_COLOR_ATTACHMENT0)) {
        if (toWindow)
            glReadBuffer(GL_COLOR_ATTACHMENT0);
        else
            glDrawBuffer(GL_COLOR_ATTACHMENT0);
        // A blit is cut by the scissor rectangle, which would leave part of the picture behind.
        // ApplyScissor then puts the test back as the states have it.
        glDisable(GL_SCISSOR_TEST);
        // The destination's rows run from the height down to 0, which does the flip. Sizes are
        // equal, so no filtering takes place.
        glBlitFramebuffer(0, 0, GLint(m_width), GLint(m_height), 0, GLint(m_height), GLint(m_width), 0,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        ApplyScissor();
    }
    // Taken off again while the scratch framebuffer is still bound, so that it does not go on
    // referring to the renderbuffer.
    glFramebufferRenderbuffer(side, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, m_windowBound ? 0 : m_fbo);
    m_backInWindow = toWindow;
}

// Binds what the next draw or clear writes to and returns whether it can be drawn to. Without
// depth use, and if the targets allow, that is the window, after the picture has been moved there.
// Otherwise it is m_fbo, with the picture brought back if needed and the attachments rebuilt when
// they changed. depthUsed matters because the caller's depth surface cannot be attached to the
// window's framebuffer.
bool GlDevice::ApplyFramebuffer(bool depthUsed) {
    if (m_windowTarget && !depthUsed) {
        if (!m_backInWindow) MoveBackBuffer(true);
        if (!m_windowBound) BindWindow(true);
        return true;
    }
    if (m_windowBound) BindWindow(false);
    // The picture is fetched back only when the back buffer is one of the targets. While something
    // else is drawn to, it may stay in the window; StretchRect, GetRenderTargetData and Present
    // fetch it when they need it.
    if (m_backInWindow && std::any_of(std::begin(m_targets), std::end(m_targets),
                                      [&](const auto& target) { return target.Get() == m_backBuffer.Get(); }))
        MoveBackBuffer(false);
    // The completeness found last time holds until a target or the depth surface changes, so an
    // unusable set keeps failing without being logged for each draw.
    if (!m_fboDirty) return m_fboComplete;
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    GLenum buffers[kMaxRenderTargets];
    bool attached = true;
    for (uint32_t i = 0; i < kMaxRenderTargets; ++i) {
        const GLenum attachment = GL_COLOR_ATTACHMENT0 + i;
        if (m_targets[i] && m_targets[i]->Attach(GL_FRAMEBUFFER, attachment)) {
            buffers[i] = attachment;
        } else {
            // Only the first target is essential. Another slot that is empty or fails to attach
            // gets GL_NONE, so shader output to it is dropped while the rest is drawn.
            attached = attached && (i != 0);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, 0);
            buffers[i] = GL_NONE;
        }
    }
    // Depth and stencil are both detached first. Otherwise, going from a format with stencil to
    // one without would leave the old surface attached as the stencil buffer.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (m_depth) {
        const bool stencil = m_depth->GetDesc().format == Format::kD24S8;
        m_depth->Attach(GL_FRAMEBUFFER, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT);
    }
    glDrawBuffers(GLsizei(kMaxRenderTargets), buffers);
    m_fboComplete = attached && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!m_fboComplete) LogLine("gpu: render targets cannot be drawn to together");
    m_fboDirty = false;
    return m_fboComplete;
}

Result GlDevice::StretchRect(Surface* source, const Rect* sourceRect, Surface* destination,
                             const Rect* destRect, TextureFilter filter) {
    if (!m_shared->OnRenderThread()) return WrongThread("StretchRect");
    GlSurface* src = Own<GlSurface>(source, m_shared.get());
    GlSurface* dst = Own<GlSurface>(destination, m_shared.get());
    if (!src || !dst || !src->IsGpu() || !dst->IsGpu()) return Result::kInvalidCall;
    const SurfaceDesc s = src->GetDesc(), d = dst->GetDesc();
    FormatInfo si, di;
    GetFormatInfo(s.format, &si);
    GetFormatInfo(d.format, &di);
    if (si.isDepth || di.isDepth) return Result::kInvalidCall;
    const Rect sr = sourceRect ? *sourceRect : Rect{0, 0, int32_t(s.width), int32_t(s.height)};
    const Rect dr = destRect ? *destRect : Rect{0, 0, int32_t(d.width), int32_t(d.height)};
    if (!ValidRect(sr, s.width, s.height) || !ValidRect(dr, d.width, d.height)) return Result::kInvalidCall;
    Drain();
    // The renderbuffer must hold the current picture whether it is read or written. As a
    // destination it matters too: the copy would land in the renderbuffer while the device still
    // took the window's picture for the newest.
    if (m_backInWindow && (src == m_backBuffer.Get() || dst == m_backBuffer.Get())) MoveBackBuffer(false);
    // Two scratch framebuffers are used so that the attachments of m_fbo stay as ApplyFramebuffer
    // left them.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_drawFbo);
    Result result = Result::kNotAvailable;
    if (src->Attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0) &&
        dst->Attach(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0)) {
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
        // The platform's copy ignores the scissor rectangle, but GL's blit obeys it.
        glDisable(GL_SCISSOR_TEST);
        // Rows are stored top first everywhere, so rectangles copy as they stand.
        glBlitFramebuffer(sr.left, sr.top, sr.right, sr.bottom, dr.left, dr.top, dr.right, dr.bottom,
                          GL_COLOR_BUFFER_BIT, filter == TextureFilter::kLinear ? GL_LINEAR : GL_NEAREST);
        ApplyScissor();
        result = Result::kOk;
    }
    // Detached so that the scratch framebuffers keep no hold on surfaces the caller may release.
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, m_windowBound ? 0 : m_fbo);
    return result;
}

Result GlDevice::GetRenderTargetData(Surface* renderTarget, Surface* destination) {
    if (!m_shared->OnRenderThread()) return WrongThread("GetRenderTargetData");
    GlSurface* src = Own<GlSurface>(renderTarget, m_shared.get());
    GlSurface* dst = Own<GlSurface>(destination, m_shared.get());
    if (!src || !dst || !src->IsGpu()) return Result::kInvalidCall;
    const SurfaceDesc s = src->GetDesc(), d = dst->GetDesc();
    uint32_t pitch = 0;
    // A destination without memory gives null here and is refused below, along with any difference
    // in size or format, so the pixels can be read straight into it without conversion.
    uint8_t* memory = dst->Memory(&pitch);
    GlFormat f;
    FormatInfo info;
    if (!memory || s.width != d.width || s.height != d.height || s.format != d.format ||
        !GetGlFormat(s.format, &f) || f.compressed || !GetFormatInfo(s.format, &info) || info.isDepth)
        return Result::kInvalidCall;
    Drain();
    if (m_backInWindow && src == m_backBuffer.Get()) MoveBackBuffer(false);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
    Result result = Result::kNotAvailable;
    if (src->Attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0)) {
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // GL wants the row length in pixels, not bytes: a pitch of 3200 with 4 bytes per pixel
        // gives 800. It is set back to 0, GL's default, so that later reads are not laid out with
        // this surface's pitch.
        glPixelStorei(GL_PACK_ROW_LENGTH, GLint(pitch / info.bytesPerBlock));
        glReadPixels(0, 0, GLsizei(s.width), GLsizei(s.height), f.format, f.type, memory);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        result = Result::kOk;
    }
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, m_windowBound ? 0 : m_fbo);
    return result;
}

// ---- frame ---------------------------------------------------------------------------------------

Result GlDevice::BeginScene() {
    if (!m_shared->OnRenderThread()) return WrongThread("BeginScene");
    // Scenes do not nest: a second begin, or an end without a begin, is refused.
    if (m_inScene) return Result::kInvalidCall;
    m_inScene = true;
    Drain();
    return Result::kOk;
}

Result GlDevice::EndScene() {
    if (!m_shared->OnRenderThread()) return WrongThread("EndScene");
    if (!m_inScene) return Result::kInvalidCall;
    m_inScene = false;
    // Hands the commands to the driver without waiting for them to finish.
    glFlush();
    return Result::kOk;
}

Result GlDevice::Clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t color, float z,
                       uint32_t stencil) {
    if (!m_shared->OnRenderThread()) return WrongThread("Clear");
    // A clear that names no buffer succeeds without doing anything, but a rectangle count without
    // rectangles is an error whatever the flags.
    if ((rectCount && !rects) || !(flags & (clear::kTarget | clear::kZBuffer | clear::kStencil)))
        return rectCount && !rects ? Result::kInvalidCall : Result::kOk;
    Drain();
    // Depth counts as used only when a depth surface is bound, so a clear that asks for depth
    // without having one still clears the colour in the window.
    if (!ApplyFramebuffer(m_depth && (flags & (clear::kZBuffer | clear::kStencil)))) return Result::kNotAvailable;
    GLbitfield bits = 0;
    if (flags & clear::kTarget) {
        float c[4];
        ColorToFloats(color, c);
        glClearColor(c[0], c[1], c[2], c[3]);
        // glClear obeys the write masks, which may be closed by the current states, so each buffer
        // to be cleared has its mask opened first. The calls at the end of this method set them
        // back.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & clear::kZBuffer) && m_depth) {
        glClearDepth(z);
        glDepthMask(GL_TRUE);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    // Only kD24S8 has stencil bits here; with any other depth format the flag is ignored.
    if ((flags & clear::kStencil) && m_depth && m_depth->GetDesc().format == Format::kD24S8) {
        glClearStencil(GLint(stencil & 0xFF));
        glStencilMask(0xFF);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    // The cleared area is the viewport, cut by the scissor rectangle when scissoring is on and by
    // each given rectangle.
    Rect area{int32_t(m_viewport.x), int32_t(m_viewport.y), int32_t(m_viewport.x + m_viewport.width),
              int32_t(m_viewport.y + m_viewport.height)};
    // With a viewport of 800x600, a scissor from (100,100) to (300,200) and a given rectangle from
    // (0,0) to (150,150), the area cleared is (100,100) to (150,150).
    if (m_renderStates[uint32_t(RenderState::kScissorTestEnable)]) {
        area.left = std::max(area.left, m_scissor.left), area.top = std::max(area.top, m_scissor.top);
        area.right = std::min(area.right, m_scissor.right),
        area.bottom = std::min(area.bottom, m_scissor.bottom);
    }
    // glClear takes no notice of the viewport, only of the scissor, so the test is switched on
    // even if the state has it off and its box carries the area.
    glEnable(GL_SCISSOR_TEST);
    const uint32_t count = rectCount ? rectCount : 1;
    for (uint32_t i = 0; i < count; ++i) {
        Rect r = area;
        if (rectCount) {
            r.left = std::max(r.left, rects[i].left), r.top = std::max(r.top, rects[i].top);
            r.right = std::min(r.right, rects[i].right), r.bottom = std::min(r.bottom, rects[i].bottom);
        }
        // Rectangles that miss the area end up with no or negative size; they are skipped, as
        // glScissor rejects negative sizes.
        if (r.left >= r.right || r.top >= r.bottom) continue;
        glScissor(r.left, GlRow(r.top, r.bottom - r.top), r.right - r.left, r.bottom - r.top);
        glClear(bits);
    }
    // Box, test and masks were all changed above; these calls restore them from the stored states.
    ApplyScissor();
    ApplyRenderState(RenderState::kColorWriteEnable);
    ApplyRenderState(RenderState::kZWriteEnable);
    ApplyStencil();
    return Result::kOk;
}

Result GlDevice::SetViewport(const Viewport& viewport) {
    if (!m_shared->OnRenderThread()) return WrongThread("SetViewport");
    // Zero sizes are refused also because PrepareDraw divides by the width and height. The depth
    // test is written as a negated "in range" so that a NaN fails it too.
    if (viewport.width == 0 || viewport.height == 0 || viewport.width > 16384 || viewport.height > 16384 ||
        viewport.x > 16384 || viewport.y > 16384 || !(viewport.minZ >= 0.0f && viewport.maxZ <= 1.0f))
        return Result::kInvalidCall;
    m_viewport = viewport;
    ApplyViewport();
    glDepthRange(viewport.minZ, viewport.maxZ);
    return Result::kOk;
}

void GlDevice::ApplyViewport() {
    // Rows run top first in the targets, so there the platform's rectangle is the GL one.
    glViewport(GLint(m_viewport.x), GlRow(int32_t(m_viewport.y), int32_t(m_viewport.height)),
               GLsizei(m_viewport.width), GLsizei(m_viewport.height));
}

Result GlDevice::GetViewport(Viewport* viewport) {
    if (!viewport) return Result::kInvalidCall;
    if (!m_shared->OnRenderThread()) return WrongThread("GetViewport");
    *viewport = m_viewport;
    return Result::kOk;
}

Result GlDevice::SetScissorRect(const Rect& rect) {
    if (!m_shared->OnRenderThread()) return WrongThread("SetScissorRect");
    // An empty rectangle is allowed and lets nothing through when the test is on. It is not
    // checked against the target's size.
    if (rect.left < 0 || rect.top < 0 || rect.right < rect.left || rect.bottom < rect.top)
        return Result::kInvalidCall;
    m_scissor = rect;
    ApplyScissor();
    return Result::kOk;
}

// Sends both the box and the on/off state, so code that changed either for a copy or clear can
// restore them with one call. It must also run whenever m_windowBound changes.
void GlDevice::ApplyScissor() {
    glScissor(m_scissor.left, GlRow(m_scissor.top, m_scissor.bottom - m_scissor.top),
              m_scissor.right - m_scissor.left, m_scissor.bottom - m_scissor.top);
    if (m_renderStates[uint32_t(RenderState::kScissorTestEnable)])
        glEnable(GL_SCISSOR_TEST);
    else
        glDisable(GL_SCISSOR_TEST);
}

// ---- states --------------------------------------------------------------------------------------

Result GlDevice::SetRenderState(RenderState state, uint32_t value) {
    if (!m_shared->OnRenderThread()) return WrongThread("SetRenderState");
    if (uint32_t(state) >= kRenderStates) return Result::kInvalidCall;
    // Stored first, because ApplyRenderState reads the array and not an argument. States without a
    // GL counterpart are only stored, but GetRenderState still returns them.
    m_renderStates[uint32_t(state)] = value;
    ApplyRenderState(state);
    return Result::kOk;
}

Result GlDevice::GetRenderState(RenderState state, uint32_t* value) {
    if (!value || uint32_t(state) >= kRenderStates) return Result::kInvalidCall;
    if (!m_shared->OnRenderThread()) return WrongThread("GetRenderState");
    *value = m_renderStates[uint32_t(state)];
    return Result::kOk;
}

// GL takes the colour and alpha factors in one call, so a change to any of the seven blend states
// sends them all. Unless separate alpha blending is on, alpha uses the colour's factors and
// operation.
void GlDevice::ApplyBlend() {
    const uint32_t* rs = m_renderStates;
    auto factors = [](uint32_t src, uint32_t dst, GLenum* s, GLenum* d) {
        // The "both" factors set the source and overrule the destination.
        if (src == blend::kBothSrcAlpha) {
            *s = GL_SRC_ALPHA, *d = GL_ONE_MINUS_SRC_ALPHA;
        } else if (src == blend::kBothInvSrcAlpha) {
            *s = GL_ONE_MINUS_SRC_ALPHA, *d = GL_SRC_ALPHA;
        } else {
            *s = GlBlendFactor(src), *d = GlBlendFactor(dst);
        }
    };
    GLenum src, dst, srcA, dstA;
    factors(rs[uint32_t(RenderState::kSrcBlend)], rs[uint32_t(RenderState::kDestBlend)], &src, &dst);
    GLenum op = GlBlendOp(rs[uint32_t(RenderState::kBlendOp)]), opA = op;
    if (rs[uint32_t(RenderState::kSeparateAlphaBlendEnable)]) {
        factors(rs[uint32_t(RenderState::kSrcBlendAlpha)], rs[uint32_t(RenderState::kDestBlendAlpha)], &srcA,
                &dstA);
        opA = GlBlendOp(rs[uint32_t(RenderState::kBlendOpAlpha)]);
    } else {
        srcA = src, dstA = dst;
    }
    glBlendFuncSeparate(src, dst, srcA, dstA);
    glBlendEquationSeparate(op, opA);
}

// Resends the whole group, since GL sets function, reference and mask in one call and the three
// operations in another. Clear relies on it to put the write mask back.
void GlDevice::ApplyStencil() {
    const uint32_t* rs = m_renderStates;
    if (rs[uint32_t(RenderState::kStencilEnable)])
        glEnable(GL_STENCIL_TEST);
    else
        glDisable(GL_STENCIL_TEST);
    glStencilFunc(GlCompare(rs[uint32_t(RenderState::kStencilFunc)]),
                  GLint(rs[uint32_t(RenderState::kStencilRef)]), rs[uint32_t(RenderState::kStencilMask)]);
    glStencilOp(GlStencilOp(rs[uint32_t(RenderState::kStencilFail)]),
                GlStencilOp(rs[uint32_t(RenderState::kStencilZFail)]),
                GlStencilOp(rs[uint32_t(RenderState::kStencilPass)]));
    glStencilMask(rs[uint32_t(RenderState::kStencilWriteMask)]);
}

void GlDevice::ApplyRenderState(RenderState state) {
    const uint32_t value = m_renderStates[uint32_t(state)];
    auto enable = [](GLenum cap, bool on) { on ? glEnable(cap) : glDisable(cap); };
    switch (state) {
    case RenderState::kZEnable:
        enable(GL_DEPTH_TEST, value != 0);
        break;
    case RenderState::kZWriteEnable:
        glDepthMask(value ? GL_TRUE : GL_FALSE);
        break;
    case RenderState::kZFunc:
        glDepthFunc(GlCompare(value));
        break;
    case RenderState::kFillMode:
        glPolygonMode(GL_FRONT_AND_BACK, value == fill::kPoint       ? GL_POINT
                                         : value == fill::kWireframe ? GL_LINE
                                                                     : GL_FILL);
        break;
    case RenderState::kAlphaTestEnable:
        enable(GL_ALPHA_TEST, value != 0);
        break;
    case RenderState::kAlphaRef:
    case RenderState::kAlphaFunc:
        // One GL call takes both values, so either state sends the pair. The reference is a byte,
        // so 128 becomes about 0.502.
        glAlphaFunc(GlCompare(m_renderStates[uint32_t(RenderState::kAlphaFunc)]),
                    float(m_renderStates[uint32_t(RenderState::kAlphaRef)] & 0xFF) / 255.0f);
        break;
    case RenderState::kAlphaBlendEnable:
        enable(GL_BLEND, value != 0);
        break;
    case RenderState::kSrcBlend:
    case RenderState::kDestBlend:
    case RenderState::kBlendOp:
    case RenderState::kSeparateAlphaBlendEnable:
    case RenderState::kSrcBlendAlpha:
    case RenderState::kDestBlendAlpha:
    case RenderState::kBlendOpAlpha:
        ApplyBlend();
        break;
    case RenderState::kBlendFactor: {
        float c[4];
        ColorToFloats(value, c);
        glBlendColor(c[0], c[1], c[2], c[3]);
        break;
    }
    case RenderState::kCullMode:
        // Front faces are clockwise (see glFrontFace at creation).
        enable(GL_CULL_FACE, value == cull::kCW || value == cull::kCCW);
        // The platform names the winding to drop, GL the face. Front faces are clockwise, so kCW
        // drops the front and kCCW the back.
        glCullFace(value == cull::kCW ? GL_FRONT : GL_BACK);
        break;
    case RenderState::kStencilEnable:
    case RenderState::kStencilFail:
    case RenderState::kStencilZFail:
    case RenderState::kStencilPass:
    case RenderState::kStencilFunc:
    case RenderState::kStencilRef:
    case RenderState::kStencilMask:
    case RenderState::kStencilWriteMask:
        ApplyStencil();
        break;
    case RenderState::kColorWriteEnable:
        // Bits 0 to 3 stand for red, green, blue and alpha, so a value of 7 draws colour but
        // leaves the alpha as it was.
        glColorMask((value & 1) != 0, (value & 2) != 0, (value & 4) != 0, (value & 8) != 0);
        break;
    case RenderState::kScissorTestEnable:
        ApplyScissor();
        break;
    case RenderState::kDepthBias:
    case RenderState::kSlopeScaleDepthBias: {
        // Both states hold float bits and share one GL call, so each needs the other's stored
        // value. The factor of 2^24 turns a bias of 0.0001 into about 1678 steps.
        const float slope = FloatBits(m_renderStates[uint32_t(RenderState::kSlopeScaleDepthBias)]);
        const float bias = FloatBits(m_renderStates[uint32_t(RenderState::kDepthBias)]);
        enable(GL_POLYGON_OFFSET_FILL, slope != 0.0f || bias != 0.0f);
        // The platform's bias is in depth units; GL counts steps of a 24-bit buffer.
        glPolygonOffset(slope, bias * 16777216.0f);
        break;
    }
    default:
        break; // stored only
    }
}

Result GlDevice::SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value) {
    if (!m_shared->OnRenderThread()) return WrongThread("SetSamplerState");
    // Turns the platform's sampler number into a unit for m_samplerStates and m_textures; a
    // negative result marks a number that does not exist and has to be caught before it is used as
    // an index.
    const int unit = SamplerUnit(sampler);
    if (unit < 0 || uint32_t(state) >= kSamplerStates) return Result::kInvalidCall;
    m_samplerStates[unit][uint32_t(state)] = value;
    ApplySampler(uint32_t(unit));
    return Result::kOk;
}

Result GlDevice::GetSamplerState(uint32_t sampler, SamplerState state, uint32_t* value) {
    if (!value) return Result::kInvalidCall;
    *value = 0;
    if (!m_shared->OnRenderThread()) return WrongThread("GetSamplerState");
    const int unit = SamplerUnit(sampler);
    if (unit < 0 || uint32_t(state) >= kSamplerStates) return Result::kInvalidCall;
    *value = m_samplerStates[unit][uint32_t(state)];
    return Result::kOk;
}

// Sends the unit's whole set to its sampler object, because GL merges the minification and mip
// filters into one value.
void GlDevice::ApplySampler(uint32_t unit) {
    const uint32_t* s = m_samplerStates[unit];
    const GLuint sampler = m_samplers[unit];
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GLint(GlAddress(s[uint32_t(SamplerState::kAddressU)])));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GLint(GlAddress(s[uint32_t(SamplerState::kAddressV)])));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, GLint(GlAddress(s[uint32_t(SamplerState::kAddressW)])));
    float border[4];
    ColorToFloats(s[uint32_t(SamplerState::kBorderColor)], border);
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    // Filters above linear are treated as linear. kMaxAnisotropy is stored but not sent from here.
    const bool magLinear = s[uint32_t(SamplerState::kMagFilter)] >= uint32_t(TextureFilter::kLinear);
    const bool minLinear = s[uint32_t(SamplerState::kMinFilter)] >= uint32_t(TextureFilter::kLinear);
    const uint32_t mip = s[uint32_t(SamplerState::kMipFilter)];
    GLenum minFilter;
    if (mip == uint32_t(TextureFilter::kNone))
        minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
    else if (mip == uint32_t(TextureFilter::kPoint))
        minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else
        minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
    glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, FloatBits(s[uint32_t(SamplerState::kMipMapLodBias)]));
    // Despite its name, the platform's state is the index of the most detailed level allowed,
    // which is GL's lowest level of detail: 2 keeps levels 0 and 1 from being sampled.
    glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, float(s[uint32_t(SamplerState::kMaxMipLevel)]));
    // Whether sRGB texels are turned to linear is chosen per sampler, so the same texture can be
    // read either way.
    glSamplerParameteri(sampler, GL_TEXTURE_SRGB_DECODE_EXT,
                        s[uint32_t(SamplerState::kSrgbTexture)] ? GL_DECODE_EXT : GL_SKIP_DECODE_EXT);
}

Result GlDevice::SetTexture(uint32_t sampler, Texture* texture) {
    if (!m_shared->OnRenderThread()) return WrongThread("SetTexture");
    const int unit = SamplerUnit(sampler);
    GlTexture* own = texture ? Own<GlTexture>(texture, m_shared.get()) : nullptr;
    // The unit is tested before it is used in the array and the shift. System-memory textures
    // cannot be sampled and are refused; they reach the GPU through UpdateTexture.
    if (unit < 0 || (texture && (!own || own->InSystemMemory()))) return Result::kInvalidCall;
    m_textures[unit].Reset(own);
    // Binding waits for PrepareDraw. The bit is set for null as well, so the old texture gets
    // unbound there.
    m_textureDirty |= 1u << unit;
    return Result::kOk;
}

Result GlDevice::GetTexture(uint32_t sampler, Texture** texture) {
    if (!texture) return Result::kInvalidCall;
    *texture = nullptr;
    if (!m_shared->OnRenderThread()) return WrongThread("GetTexture");
    const int unit = SamplerUnit(sampler);
    if (unit < 0) return Result::kInvalidCall;
    // An empty unit succeeds and leaves the caller's pointer null; otherwise the caller receives a
    // reference to release.
    if (m_textures[unit]) {
        m_textures[unit]->AddRef();
        *texture = m_textures[unit].Get();
    }
    return Result::kOk;
}

// ---- shaders and streams -------------------------------------------------------------------------

Result GlDevice::SetVertexDeclaration(VertexDeclaration* decl) {
    if (!m_shared->OnRenderThread()) return WrongThread("SetVertexDeclaration");
    GlVertexDeclaration* own = decl ? Own<GlVertexDeclaration>(decl, m_shared.get()) : nullptr;
    if (decl && !own) return Result::kInvalidCall;
    // Null is accepted and clears the slot. A missing declaration or shader is reported only by
    // PrepareDraw, so the three can be set in any order.
    m_decl.Reset(own);
    return Result::kOk;
}

Result GlDevice::SetVertexShader(VertexShader* shader) {
    if (!m_shared->OnRenderThread()) return WrongThread("SetVertexShader");
    GlVertexShader* own = shader ? Own<GlVertexShader>(shader, m_shared.get()) : nullptr;
    if (shader && !own) return Result::kInvalidCall;
    m_vertexShader.Reset(own);
    return Result::kOk;
}

Result GlDevice::SetPixelShader(PixelShader* shader) {
    if (!m_shared->OnRenderThread()) return WrongThread("SetPixelShader");
    GlPixelShader* own = shader ? Own<GlPixelShader>(shader, m_shared.get()) : nullptr;
    if (shader && !own) return Result::kInvalidCall;
    m_pixelShader.Reset(own);
    return Result::kOk;
}

// Makes one setter per constant type. The range is tested as count > LIMIT - first because first +
// count could wrap: with a limit of 256, first 250 and count 10 are refused as 10 > 6. A count of
// zero is fine and sets nothing. The registers are kept by MojoShader's current context and reach
// the program when PrepareDraw calls MOJOSHADER_glProgramReady.
#define QZ_GPU_CONSTANTS(NAME, LIMIT, CALL, TYPE, CAST)                                                      \
    Result GlDevice::NAME(uint32_t first, const TYPE* data, uint32_t count) {                                \
        if (!m_shared->OnRenderThread()) return WrongThread(#NAME);                                          \
        if (!data || first > LIMIT || count > LIMIT - first) return Result::kInvalidCall;                    \
        if (count) CALL(first, CAST(data), count);                                                           \
        return Result::kOk;                                                                                  \
    }
QZ_GPU_CONSTANTS(SetVertexShaderConstantF, kMaxVertexConstantsF, MOJOSHADER_glSetVertexShaderUniformF,
                 float, )
QZ_GPU_CONSTANTS(SetVertexShaderConstantI, kMaxConstantsI, MOJOSHADER_glSetVertexShaderUniformI, int32_t,
                 reinterpret_cast<const int*>)
QZ_GPU_CONSTANTS(SetVertexShaderConstantB, kMaxConstantsB, MOJOSHADER_glSetVertexShaderUniformB, int32_t,
                 reinterpret_cast<const int*>)
QZ_GPU_CONSTANTS(SetPixelShaderConstantF, kMaxPixelConstantsF, MOJOSHADER_glSetPixelShaderUniformF, float, )
QZ_GPU_CONSTANTS(SetPixelShaderConstantI, kMaxConstantsI, MOJOSHADER_glSetPixelShaderUniformI, int32_t,
                 reinterpret_cast<const int*>)
QZ_GPU_CONSTANTS(SetPixelShaderConstantB, kMaxConstantsB, MOJOSHADER_glSetPixelShaderUniformB, int32_t,
                 reinterpret_cast<const int*>)
#undef QZ_GPU_CONSTANTS

Result GlDevice::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride) {
    if (!m_shared->OnRenderThread()) return WrongThread("SetStreamSource");
    GlVertexBuffer* own = buffer ? Own<GlVertexBuffer>(buffer, m_shared.get()) : nullptr;
    // The offset must lie inside the buffer; when the stream is being cleared with null there is
    // no size to hold it against.
    if (stream >= kMaxStreams || (buffer && (!own || offset >= own->GetSize())) || stride > 2048)
        return Result::kInvalidCall;
    m_streams[stream].buffer.Reset(own);
    m_streams[stream].offset = offset;
    m_streams[stream].stride = stride;
    return Result::kOk;
}

Result GlDevice::SetStreamSourceFreq(uint32_t stream, uint32_t setting) {
    if (!m_shared->OnRenderThread()) return WrongThread("SetStreamSourceFreq");
    // The low 30 bits are a count and must not be zero. The flags for indexed and instance data
    // exclude each other, as a stream either gives the number of instances or steps with them.
    if (stream >= kMaxStreams || (setting & 0x3FFFFFFFu) == 0 ||
        (setting & streamfreq::kIndexedData && setting & streamfreq::kInstanceData))
        return Result::kInvalidCall;
    m_streams[stream].frequency = setting;
    return Result::kOk;
}

Result GlDevice::SetIndices(IndexBuffer* buffer) {
    if (!m_shared->OnRenderThread()) return WrongThread("SetIndices");
    GlIndexBuffer* own = buffer ? Own<GlIndexBuffer>(buffer, m_shared.get()) : nullptr;
    if (buffer && !own) return Result::kInvalidCall;
    m_indices.Reset(own);
    return Result::kOk;
}

// ---- drawing -------------------------------------------------------------------------------------

Result GlDevice::PrepareDraw(uint32_t* instances) {
    Drain();
    const uint32_t* rs = m_renderStates;
    if (!ApplyFramebuffer(rs[uint32_t(RenderState::kZEnable)] || rs[uint32_t(RenderState::kStencilEnable)]))
        return Result::kNotAvailable;
    if (!m_vertexShader || !m_pixelShader || !m_decl) {
        LogLine("gpu: draw without a vertex shader, pixel shader and declaration");
        return Result::kInvalidCall;
    }
    // Shaders made on another thread are compiled here, at their first draw.
    MOJOSHADER_glShader* vs = m_vertexShader->Compiled();
    MOJOSHADER_glShader* ps = m_pixelShader->Compiled();
    if (!vs || !ps) return Result::kNotAvailable;
    MOJOSHADER_glBindShaders(vs, ps);

    // Stream 0 carries the instance count when instancing is on.
    const uint32_t freq0 = m_streams[0].frequency;
    const bool instancing = (freq0 & streamfreq::kIndexedData) != 0;
    *instances = instancing ? freq0 & 0x3FFFFFFFu : 1;
    for (const VertexElement& e : m_decl->Elements()) {
        const Stream& stream = m_streams[e.stream];
        if (!stream.buffer) {
            LogLine("gpu: draw with no buffer on stream %u", e.stream);
            return Result::kInvalidCall;
        }
        const GLuint name = stream.buffer->Name();
        if (!name) return Result::kNotAvailable;
        GlAttribute a{};
        GlAttributeOf(e.type, &a);
        // The attribute call below records whichever buffer is bound at that moment and takes its
        // pointer as a byte offset into it, so each element binds its own stream's buffer first.
        glBindBuffer(GL_ARRAY_BUFFER, name);
        const auto usage = MOJOSHADER_usage(e.usage);
        MOJOSHADER_glSetVertexAttribute(usage, e.usageIndex, a.size, a.type, a.normalized ? 1 : 0,
                                        stream.stride,
                                        reinterpret_cast<const void*>(uintptr_t(stream.offset + e.offset)));
        const bool perInstance = instancing && (stream.frequency & streamfreq::kInstanceData);
        // Set for plain elements too, because a divisor left from an earlier instanced draw would
        // otherwise stay in force.
        MOJOSHADER_glSetVertexAttribDivisor(usage, e.usageIndex, perInstance ? 1 : 0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    // Goes only through units whose texture changed and stops as soon as no dirty bit is left.
    for (uint32_t unit = 0; m_textureDirty && unit < kSamplerUnits; ++unit) {
        if (!(m_textureDirty & (1u << unit))) continue;
        // Named first: making a texture's name binds it on the scratch unit, which must not be the unit
        // the draw then binds to.
        const GLuint name = m_textures[unit] ? m_textures[unit]->Name() : 0;
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, name);
        m_textureDirty &= ~(1u << unit);
    }
    // Must follow the shader, constant and attribute calls: MojoShader sends its gathered state to
    // the program here.
    MOJOSHADER_glProgramReady();

    GLint program = 0;
    // MojoShader links and selects the program itself, so its number is asked back from GL to look
    // up what is known about it.
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    auto found = m_programs.find(GLuint(program));
    if (found == m_programs.end()) {
        // First use of this program: vertex samplers read units 16-19, apart from the pixel ones.
        ProgramInfo info;
        info.fixup = glGetUniformLocation(GLuint(program), "qz_posFixup");
        for (uint32_t i = 0; i < kVertexSamplerCount; ++i) {
            const std::string name = "vs_s" + std::to_string(i);
            const GLint location = glGetUniformLocation(GLuint(program), name.c_str());
            // A sampler uniform keeps its value as long as the program lives, so setting it once
            // is enough. A location of -1 means that the program does not use that sampler.
            if (location >= 0) glUniform1i(location, GLint(kPixelSamplerCount + i));
        }
        found = m_programs.emplace(GLuint(program), info).first;
    }
    ProgramInfo& info = found->second;
    // The viewport spans 2 units, so 1/width is half a pixel. For a width of 800 and a nudge of
    // 1/256 this gives 0.9921875 / 800, about 0.00124, which is 127/256 of a pixel. Y is negative
    // because clip space points up and the shift goes down.
    const float fixupX = (1.0f - 2.0f * m_nudge) / float(m_viewport.width);
    const float fixupY = -(1.0f - 2.0f * m_nudge) / float(m_viewport.height);
    // Uniform values stay with their program, so the last shift is remembered per program and sent
    // again only when the viewport's size has changed it.
    if (info.fixup >= 0 && (info.fixupX != fixupX || info.fixupY != fixupY)) {
        glUniform4f(info.fixup, fixupX, fixupY, 0.0f, 0.0f);
        info.fixupX = fixupX, info.fixupY = fixupY;
    }
    return Result::kOk;
}

Result GlDevice::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
    if (!m_shared->OnRenderThread()) return WrongThread("DrawPrimitive");
    GLenum mode;
    uint32_t vertices;
    if (!PrimitiveMode(type, primitiveCount, &mode, &vertices) || primitiveCount == 0 ||
        primitiveCount > (1u << 24))
        return Result::kInvalidCall;
    uint32_t instances = 1;
    Result prepared = PrepareDraw(&instances);
    if (Failed(prepared)) return prepared;
    // The instance count is not used: as on the platform, instancing belongs to indexed draws.
    glDrawArrays(mode, GLint(startVertex), GLsizei(vertices));
    return Result::kOk;
}

Result GlDevice::DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex,
                                      uint32_t vertexCount, uint32_t startIndex, uint32_t primitiveCount) {
    (void)minIndex, (void)vertexCount; // hints for the platform's vertex processing
    if (!m_shared->OnRenderThread()) return WrongThread("DrawIndexedPrimitive");
    GLenum mode;
    uint32_t indices;
    if (!PrimitiveMode(type, primitiveCount, &mode, &indices) || primitiveCount == 0 ||
        primitiveCount > (1u << 24) || !m_indices)
        return Result::kInvalidCall;
    // The range is tested by subtraction so that it cannot wrap. A 16-bit buffer of 600 bytes
    // holds 300 indices: starting at 290 leaves 10, so 4 listed triangles, needing 12, are
    // refused.
    const uint32_t indexSize = m_indices->GetFormat() == Format::kIndex32 ? 4 : 2;
    if (startIndex > m_indices->GetSize() / indexSize ||
        indices > m_indices->GetSize() / indexSize - startIndex)
        return Result::kInvalidCall;
    uint32_t instances = 1;
    Result prepared = PrepareDraw(&instances);
    if (Failed(prepared)) return prepared;
    const GLuint name = m_indices->Name();
    if (!name) return Result::kNotAvailable;
    // Bound only after PrepareDraw, whose uploads may bind buffers of their own. With a buffer
    // bound, GL reads the pointer argument as a byte offset into it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
    const void* offset = reinterpret_cast<const void*>(uintptr_t(startIndex) * indexSize);
    const GLenum indexType = indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    glDrawElementsInstancedBaseVertex(mode, GLsizei(indices), indexType, offset, GLsizei(instances),
                                      baseVertex);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return Result::kOk;
}

// Shows the back buffer in the given window, or in the device's own for null. If the picture is
// already in that window and the size still fits, a swap is enough. Otherwise it is copied from
// the renderbuffer, flipped, and stretched when the sizes differ.
Result GlDevice::Present(SDL_Window* window) {
    if (!m_shared->OnRenderThread()) return WrongThread("Present");
    Drain();
    SDL_Window* target = window ? window : m_window;
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(target, &width, &height);
    if (m_backInWindow) {
        // Drawn in place: nothing to copy.
        if (target == m_window && uint32_t(width) == m_width && uint32_t(height) == m_height) {
            SDL_GL_SwapWindow(target);
            return Result::kOk;
        }
        // The window was resized or another one is wanted, so the copy below needs the picture in
        // the renderbuffer.
        MoveBackBuffer(false);
    }
    // Framebuffer 0 means the window the context is current on, so the context moves to the target
    // window for the copy and returns to m_window afterwards.
    if (target != m_window) SDL_GL_MakeCurrent(target, m_context);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
    Result result = Result::kNotAvailable;
    // A window with no area gets neither a copy nor a swap, and the call reports kNotAvailable.
    if (width > 0 && height > 0 && m_backBuffer->Attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0)) {
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        // The back buffer holds its rows top first; the window wants them bottom first.
        const bool same = uint32_t(width) == m_width && uint32_t(height) == m_height;
        // The destination's rows run from the height down to 0 to turn the picture over. Smoothing
        // is used only when the sizes differ, so an unscaled picture stays exact.
        glBlitFramebuffer(0, 0, GLint(m_width), GLint(m_height), 0, height, width, 0, GL_COLOR_BUFFER_BIT,
                          same ? GL_NEAREST : GL_LINEAR);
        ApplyScissor();
        SDL_GL_SwapWindow(target);
        result = Result::kOk;
    }
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    if (target != m_window) SDL_GL_MakeCurrent(m_window, m_context);
    glBindFramebuffer(GL_FRAMEBUFFER, m_windowBound ? 0 : m_fbo);
    return result;
}

Result GlDevice::PresentEx(SDL_Window* window, uint32_t flags) {
    (void)flags;
    // Only extended devices have this call. The flags are ignored, so it then acts just as Present
    // does.
    if (!m_extended) return Result::kInvalidCall;
    return Present(window);
}

} // namespace sys::gpu
