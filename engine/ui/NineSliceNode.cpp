/*
 * Draws a bank frame as up to nine textured quads whose border cells keep their size while the
 * whole is scaled. Setup starts the sprite and requests the bank's pages; Update then polls
 * BankLoaded, and once it holds computes the borders, builds the buffers and adds the renderable
 * to the layer. Later updates copy the sprite's page texture and colour and the world matrix into
 * the members that Draw reads. SetScale rebuilds the buffers from the borders already computed.
 * Setup clears geometryReady, which sends the next updates through the loading path again.
 */
#include "engine/ui/NineSliceNode.h"

#include <new>

#include "engine/object/qzAnimInstance.h"
#include "engine/object/qzTransformComponent.h"
#include "engine/render/qzAnimBank.h"
#include "engine/render/qzAnimNamedSet.h"
#include "engine/render/qzAnimPage.h"
#include "engine/render/qzCamera.h"
#include "engine/render/qzIndexBuffer.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzRenderStateBlock.h"
#include "engine/render/qzShaderTable.h"
#include "engine/render/qzTransformStack.h"
#include "engine/render/qzVertexBuffer.h"

bool NineSliceNode::debugWireframe = false;

namespace {

struct BoxEntry {
    float x, y, width, height;
};

// Reads x, y, width and height as floats at bytes 4 to 16 of the entry. A null sprite, a missing
// name or an entry that is not a box returns false and leaves out untouched.
bool ReadBox(const qzAnimInstance* sprite, const char* name, BoxEntry* out) {
    const uint8_t* entry = sprite ? sprite->FindNamedEntryByName(name) : nullptr;
    if (!entry || qzAnimNamedSet::Type(entry) != kAnimNamed_Box) return false;
    *out = {qzAnimNamedSet::Float(entry, 4), qzAnimNamedSet::Float(entry, 8),
            qzAnimNamedSet::Float(entry, 12), qzAnimNamedSet::Float(entry, 16)};
    return true;
}

float ClampFraction(float f) {
    if (f < -0.01f) return 0.0f;
    return f > 1.0f ? 1.0f : f;
}

} // namespace

NineSliceNode::NineSliceNode() {
    MakeTransform(kZeroVector);
}

NineSliceNode::~NineSliceNode() {
    // The renderable points back at this node, so it leaves the layers before the buffers and
    // pages it draws from are let go.
    renderable.RemoveFromAllLayers();
    ReleaseBuffers();
    if (m_pagesBank) {
        // The pages go back while this node's reference still holds the bank; Release comes after.
        m_pagesBank->ReleaseAllPages();
        m_pagesBank->Release();
        m_pagesBank = nullptr;
    }
    if (sprite) sprite->ReleasePages();
}

void NineSliceNode::Setup(float xFactor, float yFactor, const char* bank) {
    geometryReady = 0;
    sizeFactors[0] = xFactor;
    sizeFactors[1] = yFactor;
    bankName = bank;
    if (!sprite) {
        auto* instance = new (std::nothrow) qzAnimInstance();
        if (!instance) return;
        // When SetSprite refuses the instance it still belongs to this function, which deletes it.
        if (!SetSprite(instance)) {
            delete instance;
            return;
        }
    }
    if (!bank) return;
    sprite->PlayByName(bank, "default", 1.0f);
    // A repeated Setup gives back the pages and the reference taken for the earlier bank, so each
    // AddRef below is matched by one Release.
    if (m_pagesBank) {
        m_pagesBank->ReleaseAllPages();
        m_pagesBank->Release();
        m_pagesBank = nullptr;
    }
    if (qzAnimBank* loaded = sprite->Bank()) {
        loaded->AddRef();
        loaded->LoadAllPages();
        m_pagesBank = loaded;
    }
}

// Only the overall size changes, as the borders are fractions of the natural size. Before the
// first load the borders are all zero, so this builds just the centre cell; the update that finds
// the pages loaded builds the buffers again.
void NineSliceNode::SetScale(float xFactor, float yFactor) {
    sizeFactors[0] = xFactor;
    sizeFactors[1] = yFactor;
    BuildGeometry();
}

bool NineSliceNode::GetCollisionSize(float* width, float* height) {
    float w = 0.0f, h = 0.0f;
    if (!qzUINode::GetCollisionSize(&w, &h)) w = h = 0.0f;
    *width = w * sizeFactors[0];
    *height = h * sizeFactors[1];
    return true;
}

// A true result also means that the sprite and its bank exist, which Update relies on when it
// dereferences both without a check.
bool NineSliceNode::BankLoaded() const {
    const qzAnimBank* bank = sprite ? sprite->Bank() : nullptr;
    if (!bank || !bank->HasData()) return false;
    sys::CriticalSection& lock = qzAnimPage::TextureLock();
    lock.Enter();
    bool loaded = true;
    // A page that lacks its textures ends the loop through its condition instead of a return, so
    // the lock is still left below.
    for (uint32_t i = 0; i < bank->PageCount() && loaded; ++i) {
        const qzAnimPage* page = bank->Page(i);
        loaded = !page->HasImage() || page->TexturesCreated();
    }
    lock.Leave();
    return loaded;
}

void NineSliceNode::ComputeBorders() {
    // Cleared first so that a missing page, an empty image or a missing box leaves zero borders,
    // which makes the whole frame one stretched cell.
    for (float& border : borders) border = 0.0f;
    m_pixelWidth = m_pixelHeight = 0;
    const qzAnimBank* bank = sprite ? sprite->Bank() : nullptr;
    if (const qzAnimPage* page = bank ? bank->Page(0) : nullptr) {
        m_pixelWidth = page->ImageWidth();
        m_pixelHeight = page->ImageHeight();
    }
    BoxEntry box;
    if (m_pixelWidth == 0 || m_pixelHeight == 0 || !ReadBox(sprite, "9slice", &box)) return;
    const float pw = float(m_pixelWidth), ph = float(m_pixelHeight);
    // The box is given by its centre, measured from the middle of the image with y upwards. In an
    // image 100 pixels wide, a box at x = 0 with width 60 gives left = -0.3 + 0.5 = 0.2 and right
    // = 1 - 0.8 = 0.2. In one 100 high, y = 10 with height 40 gives top 0.2 and bottom 0.4.
    borders[0] = ClampFraction((box.x - box.width / 2) / pw + 0.5f);
    borders[2] = ClampFraction(1.0f - ((box.x + box.width / 2) / pw + 0.5f));
    borders[1] = ClampFraction(1.0f - ((box.y + box.height / 2) / ph + 0.5f));
    borders[3] = ClampFraction((box.y - box.height / 2) / ph + 0.5f);
}

void NineSliceNode::NaturalSize(float* width, float* height) const {
    BoxEntry natural;
    float w = 0.0f, h = 0.0f;
    if (ReadBox(sprite, "world_collision", &natural)) {
        w = natural.width / kPixelsPerUnit;
        h = natural.height / kPixelsPerUnit;
    }
    // One zero side discards the whole box: both sides then come from the pixel size, so the two
    // never mix sources.
    if (w == 0.0f || h == 0.0f) {
        w = float(m_pixelWidth) / kPixelsPerUnit;
        h = float(m_pixelHeight) / kPixelsPerUnit;
    }
    *width = w;
    *height = h;
}

std::vector<NineSliceRegion> NineSliceNode::BuildRegions() const {
    float w = 0.0f, h = 0.0f;
    NaturalSize(&w, &h);
    const float left = borders[0] * w, top = borders[1] * h, right = borders[2] * w, bottom = borders[3] * h;
    const float c = sizeFactors[0] * w / 2, hh = sizeFactors[1] * h / 2;
    // With w = 2, side borders of 0.25 and a factor of 3, the cuts lie at -3, -2.5, 2.5 and 3,
    // while nx is 0, 0.5, 1.5 and 2, so u runs 0, 0.25, 0.75, 1. The cuts stay in order as long as
    // the factor is at least the sum of the two border fractions.
    const float xs[4] = {-c, -c + left, c - right, c};
    const float ys[4] = {-hh, -hh + bottom, hh - top, hh};
    // Where the cuts lie in the natural-size rectangle, from the bottom-left.
    const float nx[4] = {0.0f, left, w - right, w};
    const float ny[4] = {0.0f, bottom, h - top, h};
    std::vector<NineSliceRegion> regions;
    // Rows from the top, columns from the left: the centre is the fifth cell.
    for (int row = 2; row >= 0; --row) {
        for (int col = 0; col < 3; ++col) {
            const float width = xs[col + 1] - xs[col], height = ys[row + 1] - ys[row];
            const bool centre = row == 1 && col == 1;
            // A zero border puts two cuts at the same place, and the cells between them are left
            // out. The centre is kept even when empty, so the list has at least one cell.
            if (!centre && (width == 0.0f || height == 0.0f)) continue;
            NineSliceRegion region;
            region.centre = {(xs[col] + xs[col + 1]) / 2, (ys[row] + ys[row + 1]) / 2, 0.0f};
            region.half = {width / 2, height / 2, 0.0f};
            const float u0 = w > 0.0f ? nx[col] / w : 0.0f, u1 = w > 0.0f ? nx[col + 1] / w : 1.0f;
            // Positions grow upwards but v grows downwards, so the bottom cut gets v = 1. A zero
            // natural size falls back to the whole texture.
            const float v0 = h > 0.0f ? 1.0f - ny[row] / h : 1.0f,
                        v1 = h > 0.0f ? 1.0f - ny[row + 1] / h : 0.0f;
            const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
            for (int k = 0; k < 4; ++k) {
                region.uv[k][0] = uv[k][0];
                region.uv[k][1] = uv[k][1];
            }
            regions.push_back(region);
        }
    }
    return regions;
}

// The pointers are cleared, so a second call does nothing and Draw returns early until new buffers
// exist.
void NineSliceNode::ReleaseBuffers() {
    if (vertexBuffer) vertexBuffer->ReleaseLater();
    if (indexBuffer) indexBuffer->ReleaseLater();
    vertexBuffer = nullptr;
    indexBuffer = nullptr;
}

void NineSliceNode::BuildGeometry() {
    ReleaseBuffers();
    NaturalSize(&naturalWidth, &naturalHeight);
    const std::vector<NineSliceRegion> regions = BuildRegions();
    m_vertices.clear();
    m_indices.clear();
    for (const NineSliceRegion& r : regions) {
        const uint16_t first = uint16_t(m_vertices.size());
        // The signs follow the corner order of the region's uv: bottom-left, bottom-right,
        // top-right, top-left. Changing one order without the other would twist the image.
        const float sx[4] = {-1.0f, 1.0f, 1.0f, -1.0f}, sy[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
        for (int k = 0; k < 4; ++k)
            m_vertices.push_back(
                {r.centre.x + sx[k] * r.half.x, r.centre.y + sy[k] * r.half.y, 0.0f, r.uv[k][0], r.uv[k][1]});
        // Two triangles share the diagonal from bottom-right to top-left; the second cell gives 4,
        // 5, 7 and 7, 5, 6. Nine cells make at most 36 vertices, well within 16-bit indices.
        const uint16_t quad[6] = {first,
                                  uint16_t(first + 1),
                                  uint16_t(first + 3),
                                  uint16_t(first + 3),
                                  uint16_t(first + 1),
                                  uint16_t(first + 2)};
        m_indices.insert(m_indices.end(), quad, quad + 6);
    }
    vertexCount = uint32_t(m_vertices.size());
    indexCount = uint32_t(m_indices.size());
    vertexBuffer = qzVertexBuffer::CreateWithData(kVertexFormat, vertexCount, m_vertices.data());
    indexBuffer = qzIndexBuffer::Make(false, indexCount, 0, m_indices.data());
}

void NineSliceNode::Update(float step) {
    if (!geometryReady && BankLoaded()) {
        sprite->Quad().color = 0xFFFFFFFFu;
        const qzAnimPage* first = sprite->Bank()->Page(0);
        texture = first ? first->mainTexture : nullptr;
        // The borders come first, because this call also stores the pixel size that NaturalSize
        // may fall back on while the geometry is built.
        ComputeBorders();
        BuildGeometry();
        if (qzRenderLayer* layer = qzRenderList::Layer(qzRenderLayer::kBit_UserInterface))
            layer->Add(&renderable);
        geometryReady = 1;
        return;
    }
    qzUINode::Update(step);
    if (geometryReady && sprite) {
        // The sprite is kept out of its layer because the nine cells are drawn in its place. An
        // animated sprite changes the texture from page to page, while the cuts stay those
        // computed from page 0.
        sprite->RemoveFromLayer();
        if (const qzAnimPage* page = sprite->CurrentPage(); page && page->mainTexture)
            texture = page->mainTexture;
    }
    if (sprite) colour = sprite->Quad().color;
    // Pushes the node's transform only to read the combined matrix; the Pop below has to balance
    // it.
    PushHitTransform();
    Matrix4 world;
    qzTransformStack::TopMatrix(qzTransformStack::kSceneStack, &world);
    qzTransformStack::Pop(qzTransformStack::kSceneStack);
    // A hidden node stays in the layer and is moved far away instead, by overwriting the
    // translation column.
    if (!(flags & kFlagVisible)) {
        world.m[0][3] = kHiddenX;
        world.m[1][3] = kHiddenYZ;
        world.m[2][3] = kHiddenYZ;
    }
    renderable.world = world;
    const Vec3 position = Position();
    renderable.localBounds = Aabb{position, {1.0f, 1.0f, 1.0f}};
    // Cleared after the matrix and local bounds change, so bounds worked out earlier no longer
    // count as valid.
    renderable.flags &= ~qzRenderable::kFlag_BoundsValid;
}

qzDrawCombination NineSliceNode::DrawCombination(const qzDrawSampling& sampling) {
    // Blend and depth are the user-interface layer's.
    qzDrawCombination combination;
    combination.pair = qzShaderTable::Pair(qzShaderTable::kSlot_UINode);
    combination.blend = &kBlendAlpha;
    combination.depth = &kDepthOff;
    combination.raster = &kRasterNoCull;
    combination.geometryFormat = kVertexFormat;
    combination.sampling = sampling;
    return combination;
}

void NineSliceNode::Draw(qzRenderLayer& layer, qzRenderContext& context) {
    if (!vertexBuffer || !indexBuffer || indexCount == 0) return;
    const qzCamera* camera = layer.GetCamera();
    if (!camera) return;
    if (const qzShaderPair* pair = qzShaderTable::Pair(qzShaderTable::kSlot_UINode))
        context.SetShaderPair(pair);
    context.SetVertexBuffer(vertexBuffer);
    context.SetIndexBuffer(indexBuffer);
    context.SetTexture(0, texture);
    Matrix4 transform;
    Matrix4::Multiply(transform, camera->viewProjection, renderable.world);
    // Registers 0 to 3 take the full transform and 4 to 7 the view matrix alone.
    context.SetVertexConstants(0, &transform.m[0][0], 4);
    context.SetVertexConstants(4, &camera->ViewMatrix().m[0][0], 4);
    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Only the three colour bytes are used: 0xFF804000 becomes about 0.50, 0.25, 0 with alpha 1.
    const float tint[4] = {float((colour >> 16) & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                           float(colour & 0xFF) / 255.0f, 1.0f};
    context.SetPixelConstant(0, zero);
    context.SetPixelConstant(1, tint);
    context.SetRasterState(debugWireframe ? &kRasterWireframe : &kRasterNoCull);
    context.WriteSkip4();
    context.DrawIndexedTriangles(vertexCount, 0, indexCount / 3);
    layer.stateBlock.Record(context);
}
