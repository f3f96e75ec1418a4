#include "game/gfx/SpriteBatchRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <emmintrin.h>

#include "engine/app/DisplaySettings.h"
#include "engine/app/qzPlatform.h"
#include "engine/core/qzLog.h"
#include "engine/core/qzServices.h"
#include "engine/platform/GameSuspend.h"
#include "engine/render/qzCamera.h"
#include "engine/render/qzDefaultCamera.h"
#include "engine/render/qzGpuResources.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzShaderTable.h"
#include "engine/render/qzTexture.h"
#include "engine/render/qzTransformStack.h"
#include "engine/render/qzVertexBuffer.h"
#include "game/core/Fixed.h"
#include "game/gfx/GuiImage.h"
#include "game/gfx/ScreenFade.h"
#include "game/gfx/SpriteBatchRenderable.h"
#include "sys/gpu/gpu.h"

namespace {

constexpr uint16_t kNone = BatchItem::kNone;
constexpr int kItemStack = 0;   // own transforms
constexpr int kParentStack = 1; // parent transforms

// The 2-D pipeline writes premultiplied colour.
const qzBlendBlock kBlendPremultiplied = {1,
                                          sys::gpu::blend::kOne,
                                          sys::gpu::blend::kInvSrcAlpha,
                                          sys::gpu::blend::kOne,
                                          sys::gpu::blend::kInvSrcAlpha,
                                          0xF};

const char* const kPoolNames[SpriteBatchRenderer::kPoolCount] = {"transform", "colour", "item"};

// The colour channels of 0..255 truncated to bytes; out-of-range values are held at the ends (not a
// number: 0). All four at once, without branches: tinted and plain sprites come mixed. min(255, v)
// keeps v unless 255 < v (so a value that is not a number stays), max(.., 0) keeps it only above 0.
uint32_t PackColor(const BatchColor& color) {
    const __m128 rgba = _mm_loadu_ps(&color.r);
    const __m128 bgra = _mm_shuffle_ps(rgba, rgba, _MM_SHUFFLE(3, 0, 1, 2));
    const __m128 held = _mm_max_ps(_mm_min_ps(_mm_set1_ps(255.0f), bgra), _mm_setzero_ps());
    const __m128i words = _mm_cvttps_epi32(held);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(words, words), words);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(bytes));
}

void PushCopyOfTop(int stack) {
    Vec3 position, scale;
    Quat rotation;
    qzTransformStack::Top(stack, &position, &rotation, &scale);
    qzTransformStack::Push(position, rotation, scale, 0, stack);
}

void ReplaceTop(int stack, const Vec3& position, const Quat& rotation, const Vec3& scale) {
    qzTransformStack::Pop(stack);
    qzTransformStack::Push(position, rotation, scale, 0, stack);
}

} // namespace

SpriteBatchRenderer::SpriteBatchRenderer() {
    if (!qzServices::Get(qzServices::kSlot_SpriteRenderer))
        qzServices::Set(qzServices::kSlot_SpriteRenderer, this);
    qzRenderList::SetEndOfFrameCallback(&EndOfFrameCallback, this);
}

SpriteBatchRenderer::~SpriteBatchRenderer() {
    qzRenderList::ClearEndOfFrameCallback(this);
    qzServices::ClearIf(qzServices::kSlot_SpriteRenderer, this);
    if (m_renderable) m_renderable->ForgetBatch();
}

SpriteBatchRenderer* SpriteBatchRenderer::Instance() {
    return static_cast<SpriteBatchRenderer*>(qzServices::Get(qzServices::kSlot_SpriteRenderer));
}

// ---- producers -----------------------------------------------------------------------------------

void SpriteBatchRenderer::LogPoolFull(Pool pool) {
    if (m_poolFullLogged[pool]) return;
    m_poolFullLogged[pool] = true;
    qzPrintf("SpriteBatchRenderer(ERROR) : the %s pool is full (%u per frame); sprites are dropped\n",
             kPoolNames[pool], kPoolSize);
}

bool SpriteBatchRenderer::LogNoRoom(uint32_t transforms, uint32_t colors, uint32_t items) {
    const uint32_t counts[kPoolCount] = {m_transformCount, m_colorCount, m_itemCount};
    const uint32_t wanted[kPoolCount] = {transforms, colors, items};
    bool room = true;
    for (uint32_t pool = 0; pool < kPoolCount; ++pool) {
        if (wanted[pool] <= kPoolSize - counts[pool]) continue;
        LogPoolFull(Pool(pool));
        room = false;
    }
    return room;
}

bool SpriteBatchRenderer::LogNotTaken(uint16_t item) {
    qzPrintf("SpriteBatchRenderer::AddItem(ERROR) : item %u was not taken this frame\n", item);
    return false;
}

// ---- the frame -----------------------------------------------------------------------------------

void SpriteBatchRenderer::EndOfFrameCallback(void* renderer) {
    auto* batch = static_cast<SpriteBatchRenderer*>(renderer);
    if (batch && batch->m_endOfFrameClear) batch->EndFrame();
}

void SpriteBatchRenderer::EndFrame() {
    m_drawn = false;
    m_transformCount = m_colorCount = m_itemCount = 0;
    m_tree.Clear();
    for (bool& logged : m_poolFullLogged) logged = false;
}

void SpriteBatchRenderer::Draw(qzRenderContext& context, qzCamera* camera) {
    DrawLevel(context, camera);
    DrawCover(context, camera);
}

void SpriteBatchRenderer::DrawLevel(qzRenderContext& context, qzCamera* camera) {
    m_camera = camera ? camera : &qzDefaultCamera::Get();
    m_currentColor = kWhite;
    m_drawnItems = 0;
    m_decompositions = 0;
    m_staleLogged = false;
    RefreshScreenMapping();

    // Each stack gets a spare top entry that the items replace; the GUI's first layer draws above a
    // second one.
    PushCopyOfTop(kItemStack);
    PushCopyOfTop(kParentStack);
    PushCopyOfTop(kItemStack);
    PushCopyOfTop(kParentStack);
    if (m_gui) m_gui->DrawLayer1(context);
    qzTransformStack::Pop(kItemStack);
    qzTransformStack::Pop(kParentStack);
    qzRenderStateCache::Viewport fullView{};
    const bool clipped = ClipItemsToScreen(context, &fullView);

    m_cache = {1, kNone, kNone, kNone, false};
    m_currentStack = kItemStack;
    // The spare tops are copies of what was there before.
    Vec3 position, scale;
    Quat rotation;
    qzTransformStack::Top(kItemStack, &position, &rotation, &scale);
    SetTopConstants(kItemStack, position, rotation, scale);
    qzTransformStack::Top(kParentStack, &position, &rotation, &scale);
    SetTopConstants(kParentStack, position, rotation, scale);
    m_colorSent = false;
    m_sentPixelFlags = -1;
    m_itemPair = ShaderPair();
    m_tree.ForEachInOrder([&](const BatchLayerTree::Node& node) {
        // The records were written during the tick and have left the nearest cache since: each is
        // fetched ahead, the item two ahead and its transform and colour one ahead.
        const size_t count = node.items.size();
        for (size_t i = 0; i < count; ++i) {
            if (i + 2 < count) __builtin_prefetch(node.items[i + 2]);
            if (i + 1 < count) PrefetchRecords(*node.items[i + 1]);
            DrawItem(context, *node.items[i], node.key);
        }
    });
    m_cache.additive = false;
    // The GUI and the fade cover the whole view.
    if (clipped) {
        context.SetViewport(fullView.x, fullView.y, fullView.width, fullView.height, fullView.minZ,
                            fullView.maxZ);
        RefreshScreenMapping();
    }

    // The GUI draws untransformed.
    ReplaceTopsWithIdentity();
    if (m_gui) {
        if (WindowHasFocus() && !IsGameSuspended()) m_gui->UpdateAll();
        m_gui->TickFrameCountdown();
        m_gui->DrawLayer0(context);
    }

    qzTransformStack::Pop(kItemStack);
    qzTransformStack::Pop(kParentStack);
    m_currentStack = kItemStack;
    m_camera = nullptr;
    m_drawn = true;
}

void SpriteBatchRenderer::DrawCover(qzRenderContext& context, qzCamera* camera) {
    m_camera = camera ? camera : &qzDefaultCamera::Get();
    RefreshScreenMapping();
    // The fade and the bars draw untransformed, on spare tops as the GUI does.
    PushCopyOfTop(kItemStack);
    PushCopyOfTop(kParentStack);
    ReplaceTopsWithIdentity();
    ScreenFade::Get().Draw(*this, context);
    if (m_gui) m_gui->DrawLetterbox(context);
    qzTransformStack::Pop(kItemStack);
    qzTransformStack::Pop(kParentStack);
    m_camera = nullptr;
}

void SpriteBatchRenderer::ReplaceTopsWithIdentity() {
    const Vec3 one = {1.0f, 1.0f, 1.0f};
    ReplaceTop(kItemStack, kZeroVector, kIdentityQuat, one);
    ReplaceTop(kParentStack, kZeroVector, kIdentityQuat, one);
}

bool SpriteBatchRenderer::ClipItemsToScreen(qzRenderContext& context, qzRenderStateCache::Viewport* saved) {
    const qzRenderStateCache::Viewport view = context.Cache().viewport;
    if (view.width == 0 || view.height == 0) return false;
    // The screen's corners through the items' mapping, in device coordinates.
    const Matrix4& m = m_itemMapping;
    float minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
    for (const float x : {0.0f, kScreenWidth})
        for (const float y : {0.0f, kScreenHeight}) {
            const float w = m.m[3][0] * x + m.m[3][1] * y + m.m[3][3];
            if (!(w > 0.0f)) return false;
            const float dx = (m.m[0][0] * x + m.m[0][1] * y + m.m[0][3]) / w;
            const float dy = (m.m[1][0] * x + m.m[1][1] * y + m.m[1][3]) / w;
            minX = std::min(minX, dx), maxX = std::max(maxX, dx);
            minY = std::min(minY, dy), maxY = std::max(maxY, dy);
        }
    // In whole pixels of the target (rows counted from the top), within the viewport.
    const float vx = view.x, vy = view.y, vw = view.width, vh = view.height;
    auto pixel = [](float value, float low, float high) {
        return std::clamp(std::floor(value + 0.5f), low, high);
    };
    const float left = pixel(vx + (minX + 1.0f) * 0.5f * vw, vx, vx + vw);
    const float right = pixel(vx + (maxX + 1.0f) * 0.5f * vw, vx, vx + vw);
    const float top = pixel(vy + (1.0f - maxY) * 0.5f * vh, vy, vy + vh);
    const float bottom = pixel(vy + (1.0f - minY) * 0.5f * vh, vy, vy + vh);
    if (!(right > left && bottom > top)) return false;
    if (left == vx && top == vy && right == vx + vw && bottom == vy + vh) return false;

    // The cut's edges in the old device coordinates become -1 and 1.
    const float x0 = 2.0f * (left - vx) / vw - 1.0f, x1 = 2.0f * (right - vx) / vw - 1.0f;
    const float y0 = 1.0f - 2.0f * (bottom - vy) / vh, y1 = 1.0f - 2.0f * (top - vy) / vh;
    const float sx = 2.0f / (x1 - x0), tx = -(x0 + x1) / (x1 - x0);
    const float sy = 2.0f / (y1 - y0), ty = -(y0 + y1) / (y1 - y0);
    for (int column = 0; column < 4; ++column) {
        m_itemMapping.m[0][column] = sx * m.m[0][column] + tx * m.m[3][column];
        m_itemMapping.m[1][column] = sy * m.m[1][column] + ty * m.m[3][column];
    }
    KeepMappingColumns();
    *saved = view;
    context.SetViewport(uint16_t(left), uint16_t(top), uint16_t(right - left), uint16_t(bottom - top),
                        view.minZ, view.maxZ);
    return true;
}

void SpriteBatchRenderer::DrawItem(qzRenderContext& context, BatchItem& item, int32_t key) {
    if (item.triangleCount == 0) return;
    // Nothing to draw from, or records of another frame: skipped rather than drawn from stale data.
    if (!item.vertexBuffer || !item.indexBuffer) return;
    if ((item.transform != kNone && item.transform >= m_transformCount) ||
        (item.parentTransform != kNone && item.parentTransform >= m_transformCount) ||
        (item.color != kNone && item.color >= m_colorCount)) {
        if (!m_staleLogged)
            qzPrintf("SpriteBatchRenderer::Draw(ERROR) : an item names records that were not taken\n");
        m_staleLogged = true;
        return;
    }

    // The transforms first (they record nothing): their constants are then well written before they
    // are copied into the stream.
    if (item.parentTransform != kNone) {
        m_currentStack = kParentStack;
        if (item.parentTransform != m_cache.parentTransform)
            DecomposeIntoStack(m_transforms[item.parentTransform], kParentStack, false, false, 0);
    } else if (m_cache.parentTransform != kNone) {
        m_currentStack = kParentStack;
        SetStackIdentity(kParentStack);
    }

    if (item.transform != kNone) {
        m_currentStack = kItemStack;
        if (item.transform != m_cache.transform)
            DecomposeIntoStack(m_transforms[item.transform], kItemStack, true, item.noMirroring != 0, key);
    } else if (m_cache.transform != kNone) {
        m_currentStack = kItemStack;
        SetStackIdentity(kItemStack);
    }

    context.SetVertexBuffer(item.vertexBuffer);
    if (item.flags & BatchItem::kFlag_Textured) BindSpriteTexture(context, item.texture);
    ApplyColor(item);
    m_cache.additive = (item.flags & BatchItem::kFlag_Additive) != 0;

    m_cache.flags = item.flags;
    m_cache.transform = item.transform;
    m_cache.parentTransform = item.parentTransform;
    m_cache.color = item.color;

    context.SetShaderPair(m_itemPair);
    RecordItemConstants(context, item.texture != nullptr, m_cache.additive);
    context.SetBlendState(BlendBlock());
    if (!(item.flags & BatchItem::kFlag_Textured)) context.SetTexture(0, WhiteTexture());
    context.SetIndexBuffer(item.indexBuffer);
    context.WriteDebugMarker(item.name);
    context.DrawIndexedTriangles(item.vertexBuffer->vertexCount, 0, item.triangleCount);
    ++m_drawnItems;
}

// The texture record's first sampler word gives both address modes, the second both filters (0, the
// word of a plain texture, samples the nearest texel: the pixel art stays sharp).
void SpriteBatchRenderer::BindSpriteTexture(qzRenderContext& context, qzTexture* texture) {
    const uint32_t address = texture ? texture->samplerWords[0] : 0;
    const uint32_t filter = texture ? texture->samplerWords[1] : 0;
    RecordStageStatePair(context, 0, address, address);
    context.WriteSamplerFilter(0, filter, filter);
    context.SetTexture(0, texture);
}

void SpriteBatchRenderer::ApplyColor(const BatchItem& item) {
    if (item.flags & BatchItem::kFlag_ColorRun) {
        if ((m_cache.flags & BatchItem::kFlag_ColorRun) && item.color != kNone)
            m_currentColor = PackColor(m_colors[item.color]);
        return;
    }
    if (item.color != kNone) {
        if (item.color != m_cache.color) m_currentColor = PackColor(m_colors[item.color]);
    } else if (m_cache.color != kNone) {
        m_currentColor = kUncoloured;
    }
}

void SpriteBatchRenderer::DecomposeIntoStack(BatchTransform& record, int stack, bool mirrorRows,
                                             bool noMirroring, int32_t key) {
    if (mirrorRows) {
        // The layer key becomes the depth.
        record.e[14] = float(key) * kKeyToDepth;
        // Sprites and tiles lie in the screen's plane: their entry's matrix comes straight from the
        // record, without the angles and the quaternion in between.
        if (record.e[8] == 0.0f && record.e[9] == 0.0f && record.e[10] > 0.0f) {
            PlaceFlatItem(record, noMirroring);
            ++m_decompositions;
            return;
        }
    }
    float e[16];
    std::memcpy(e, record.e, sizeof e);
    // A mirrored record turns its axes over: its 2 x 2 part has a negative determinant. (The sign of
    // e[0] alone would mirror a sprite turned past a quarter turn and read a vertical flip as a half
    // turn.)
    const bool mirrored = e[0] * e[5] - e[1] * e[4] < 0.0f;
    if (mirrorRows) {
        // The sprite code writes row vectors: read the transposed lower half.
        e[1] = e[4];
        e[2] = e[8];
        e[3] = e[12];
        e[6] = e[9];
        e[7] = e[13];
        e[11] = e[14];
    }
    const Vec3 position = {e[3], e[7], e[11]};
    // The sign goes in without a branch: mirrored and plain sprites come mixed.
    const float sign = (mirrored && !noMirroring) ? -1.0f : 1.0f;
    const Vec3 scale = {sign * SqrtF(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]),
                        SqrtF(e[4] * e[4] + e[5] * e[5] + e[6] * e[6]),
                        SqrtF(e[8] * e[8] + e[9] * e[9] + e[10] * e[10])};

    Quat rotation;
    if (e[6] == 0.0f && e[2] == 0.0f && e[10] > 0.0f) {
        // A record in the screen's plane, as sprites and tiles are: the angles about x and y are zeros
        // (atan2 of a zero over a positive value, whose sine is that zero), so the rotation is the turn
        // about z by the angle of (x, y) below. Its half-angle quaternion comes from the vector itself:
        // (cos, sin) of half the angle lies along (r + x, y), or along (|y|, r - x) with the sign of y
        // when x < 0, which keeps clear of cancellation.
        const float ax = e[6];
        const float x = e[5] - e[9] * ax, y = e[8] * ax - e[4];
        const float r = y == 0.0f && x > 0.0f ? 0.0f : SqrtF(x * x + y * y);
        if (!(r > 0.0f)) {
            rotation = kIdentityQuat; // unturned, or no axes at all
        } else {
            const float w = x >= 0.0f ? r + x : std::fabs(y);
            const float z = x >= 0.0f ? y : std::copysign(r - x, y);
            const float n = 1.0f / SqrtF(w * w + z * z);
            rotation = {0.0f, 0.0f, z * n, w * n};
        }
    } else {
        const float ax = std::atan2(e[6], e[10]);
        const float ay = std::atan2(-e[2], SqrtF(e[0] * e[0] + e[1] * e[1]));
        const float s = std::sin(ax), c = std::cos(ax);
        const float az = std::atan2(e[8] * s - e[4] * c, e[5] * c - e[9] * s);
        QuatFromEuler(rotation, ax, ay, az);
    }
    // The entry goes into the item constants only: nothing reads the global stack while the items
    // draw, and the draw replaces both tops by the identity after the last item.
    SetTopConstants(stack, position, rotation, scale);
    ++m_decompositions;
}

// The decomposition of an own transform in the screen's plane (elements 8 and 9 zero, 10 positive), as
// the general path computes it: the rows read with the lower half mirrored up give the x axis (m00, m10)
// and the y axis (m10, m11), and the turn about z is the angle of (m11, -m10). The entry's matrix then
// holds that turn's cosine and sine times the scales.
void SpriteBatchRenderer::PlaceFlatItem(const BatchTransform& record, bool noMirroring) {
    const float* e = record.e;
    const float m00 = e[0], m01 = e[1], m10 = e[4], m11 = e[5];
    // Without branches: plain, turned and flipped sprites come mixed.
    const bool mirrored = m00 * m11 - m01 * m10 < 0.0f;
    const float sign = 1.0f - 2.0f * float(mirrored && !noMirroring);
    // The three lengths' roots in one go (each as exact as its own).
    const __m128 roots =
        _mm_sqrt_ps(_mm_setr_ps(m00 * m00 + m10 * m10, m10 * m10 + m11 * m11, e[10] * e[10], 0.0f));
    const float scaleX = sign * _mm_cvtss_f32(roots);
    const float scaleY = _mm_cvtss_f32(_mm_shuffle_ps(roots, roots, _MM_SHUFFLE(1, 1, 1, 1)));
    const float scaleZ = _mm_cvtss_f32(_mm_movehl_ps(roots, roots));
    // The turn's vector (x, y) has the y axis's length.
    const float x = m11, y = 0.0f - m10;
    const float r = scaleY;
    // Unturned, or no axes at all: no turn.
    const bool turned = !(y == 0.0f && x > 0.0f) && r > 0.0f;
    const float inverse = 1.0f / (turned ? r : 1.0f);
    const float cosine = turned ? x * inverse : 1.0f;
    const float sine = turned ? y * inverse : 0.0f;
    SetItemTop(cosine * scaleX, -sine * scaleY, sine * scaleX, cosine * scaleY, scaleZ,
               {e[12], e[13], e[14]});
}

// The item constants of a stack-0 entry whose matrix has zeros off its 2 x 2 part (a, b over c, d) and
// its z scale: only the non-zero terms of the product with the screen mapping are computed.
void SpriteBatchRenderer::SetItemTop(float a, float b, float c, float d, float scaleZ, const Vec3& position) {
    // Column by column, the four rows at once: each element is the same sum of the same products,
    // taken in the same order, as row by row. The rows go out whole, ready for the stream's copy.
    const __m128 m0 = _mm_load_ps(m_mappingColumns[0]);
    const __m128 m1 = _mm_load_ps(m_mappingColumns[1]);
    const __m128 m2 = _mm_load_ps(m_mappingColumns[2]);
    const __m128 m3 = _mm_load_ps(m_mappingColumns[3]);
    __m128 out0 = _mm_add_ps(_mm_mul_ps(m0, _mm_set1_ps(a)), _mm_mul_ps(m1, _mm_set1_ps(c)));
    __m128 out1 = _mm_add_ps(_mm_mul_ps(m0, _mm_set1_ps(b)), _mm_mul_ps(m1, _mm_set1_ps(d)));
    __m128 out2 = _mm_mul_ps(m2, _mm_set1_ps(scaleZ));
    __m128 out3 = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(m0, _mm_set1_ps(position.x)),
                                                   _mm_mul_ps(m1, _mm_set1_ps(position.y))),
                                        _mm_mul_ps(m2, _mm_set1_ps(position.z))),
                             m3);
    _MM_TRANSPOSE4_PS(out0, out1, out2, out3);
    _mm_storeu_ps(m_vertexTransform.m[0], out0);
    _mm_storeu_ps(m_vertexTransform.m[1], out1);
    _mm_storeu_ps(m_vertexTransform.m[2], out2);
    _mm_storeu_ps(m_vertexTransform.m[3], out3);
    m_sendTransform = true;
}

void SpriteBatchRenderer::SetStackIdentity(int stack) {
    const Vec3 one = {1.0f, 1.0f, 1.0f};
    SetTopConstants(stack, kZeroVector, kIdentityQuat, one);
}

void SpriteBatchRenderer::SetTopConstants(int stack, const Vec3& position, const Quat& rotation,
                                          const Vec3& scale) {
    if (stack == kItemStack && rotation.x == 0.0f && rotation.y == 0.0f) {
        // A turn about z only.
        const float zz = 2.0f * rotation.z * rotation.z, wz = 2.0f * rotation.w * rotation.z;
        SetItemTop((1.0f - zz) * scale.x, -wz * scale.y, wz * scale.x, (1.0f - zz) * scale.y, scale.z,
                   position);
        return;
    }
    // The matrix of a stack entry: scale, then rotation, then the move to the position.
    Matrix4 local;
    rotation.ToMatrix(local);
    for (int row = 0; row < 3; ++row) {
        local.m[row][0] *= scale.x;
        local.m[row][1] *= scale.y;
        local.m[row][2] *= scale.z;
    }
    local.m[0][3] = position.x;
    local.m[1][3] = position.y;
    local.m[2][3] = position.z;
    if (stack == kItemStack) {
        Matrix4::Multiply(m_vertexTransform, m_itemMapping, local);
        m_sendTransform = true;
    } else {
        m_parentMatrix = local;
        m_sendParent = true;
    }
}

// ---- constants -----------------------------------------------------------------------------------

const qzShaderPair* SpriteBatchRenderer::ShaderPair() {
    return qzShaderTable::Pair(qzShaderTable::kSlot_Sprite2D);
}

const qzBlendBlock* SpriteBatchRenderer::BlendBlock() {
    return &kBlendPremultiplied;
}

qzDrawCombination SpriteBatchRenderer::DrawCombination(const qzDrawSampling& sampling) {
    qzDrawCombination combination;
    combination.sampling = sampling;
    combination.pair = ShaderPair();
    combination.blend = BlendBlock();
    combination.depth = &kDepthOff;
    combination.raster = &kRasterNoCull;
    combination.geometryFormat = int32_t(qzVertexBuffer::kQuadFormat);
    return combination;
}

void SpriteBatchRenderer::RequestDrawWarmup() {
    qzDrawWarmup::Request(DrawCombination());
    constexpr uint8_t kPow2 = qzDrawSampling::kShape_WidthPow2 | qzDrawSampling::kShape_HeightPow2;
    // Sprite sheets: single-level 16-bit textures with power-of-two sides and the plain sampler words.
    qzDrawSampling sheet;
    sheet.format = uint32_t(TextureFormatTable[QZ_U16].deviceFormat);
    sheet.shape = kPow2;
    qzDrawWarmup::Request(DrawCombination(sheet));
    if (const qzTexture* white = qzGpuResources::White())
        qzDrawWarmup::Request(DrawCombination(qzDrawSampling::Of(*white)));
    // Widget images and fonts come in any size: each mix of power-of-two sides; and 32-bit pictures
    // without sampler words of their own (a talk's box and portraits), which the batch draws with the
    // words it records for them.
    for (uint8_t shape = 0; shape <= kPow2; ++shape) {
        qzDrawSampling widget;
        widget.format = uint32_t(TextureFormatTable[QZ_ARGB].deviceFormat);
        widget.shape = shape;
        widget.address = GuiImage::kAddressMode;
        qzDrawWarmup::Request(DrawCombination(widget));
        qzDrawSampling picture;
        picture.format = widget.format;
        picture.shape = shape;
        qzDrawWarmup::Request(DrawCombination(picture));
    }
}

void SpriteBatchRenderer::RequestDrawWarmup(const qzTexture& texture) {
    qzDrawWarmup::Request(DrawCombination(qzDrawSampling::Of(texture)));
}

qzTexture* SpriteBatchRenderer::WhiteTexture() const {
    return m_white ? m_white : qzGpuResources::White();
}

qzCamera* SpriteBatchRenderer::ActiveCamera() const {
    return m_camera ? m_camera : &qzDefaultCamera::Get();
}

void SpriteBatchRenderer::ComposeScreenTransform(const Matrix4& local, float offsetX, float offsetY,
                                                 Matrix4* out) const {
    const float stretch = DisplaySettings::Get().displayMode == kStretchDisplayMode ? kStretchFactor : 1.0f;
    Matrix4 mapping;
    mapping.SetIdentity();
    mapping.m[0][0] = stretch;
    mapping.m[0][3] = -offsetX * stretch;
    mapping.m[1][1] = -1.0f;
    mapping.m[1][3] = offsetY;
    Matrix4 screen;
    Matrix4::Multiply(screen, mapping, local);
    Matrix4::Multiply(*out, ActiveCamera()->viewProjection, screen);
}

void SpriteBatchRenderer::RefreshScreenMapping() {
    Matrix4 identity;
    identity.SetIdentity();
    ComposeScreenTransform(identity, kScreenWidth * 0.5f, kScreenHeight * 0.5f, &m_itemMapping);
    KeepMappingColumns();
}

void SpriteBatchRenderer::KeepMappingColumns() {
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            m_mappingColumns[column][row] = m_itemMapping.m[row][column];
}

namespace {

void SendColorAndPixelConstants(qzRenderContext& context, uint32_t color, bool textured, bool additive) {
    const float colour[4] = {float((color >> 16) & 0xFF) / 255.0f, float((color >> 8) & 0xFF) / 255.0f,
                             float(color & 0xFF) / 255.0f, float(color >> 24) / 255.0f};
    context.SetVertexConstants(8, colour, 1);
    const float one[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    context.SetPixelConstant(0, textured ? one : zero);
    context.SetPixelConstant(1, additive ? one : zero);
    context.SetPixelConstant(2, zero);
}

} // namespace

void SpriteBatchRenderer::RecordItemConstants(qzRenderContext& context, bool textured, bool additive) {
    if (m_sendTransform) {
        context.SetVertexConstants(0, &m_vertexTransform.m[0][0], 4);
        m_sendTransform = false;
    }
    if (m_sendParent) {
        context.SetVertexConstants(4, &m_parentMatrix.m[0][0], 4);
        m_sendParent = false;
    }
    const int pixelFlags = (textured ? 1 : 0) | (additive ? 2 : 0);
    if (m_colorSent && m_sentColor == m_currentColor && m_sentPixelFlags == pixelFlags) return;
    SendColorAndPixelConstants(context, m_currentColor, textured, additive);
    m_colorSent = true;
    m_sentColor = m_currentColor;
    m_sentPixelFlags = pixelFlags;
}

void SpriteBatchRenderer::RecordConstants(qzRenderContext& context, float offsetX, float offsetY,
                                          bool textured, bool additive) {
    Matrix4 top, composed, parent;
    qzTransformStack::TopMatrix(kItemStack, &top);
    ComposeScreenTransform(top, offsetX, offsetY, &composed);
    qzTransformStack::TopMatrix(kParentStack, &parent);
    context.SetVertexConstants(0, &composed.m[0][0], 4);
    context.SetVertexConstants(4, &parent.m[0][0], 4);
    SendColorAndPixelConstants(context, m_currentColor, textured, additive);
}
