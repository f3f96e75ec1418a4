/*
 * Turns widget texts and images into sprite batch items, each pointing at a quad, a transform and
 * a colour record. DrawText resolves the font, gets its glyph buffers, lays out the whole text and
 * queues the glyphs up to the shown length; DrawImage finds its texture by name and queues the
 * unit quad stretched to its place. Buffers and textures are made on first use and kept in the
 * target, and failures are remembered too, so that a refused one is not asked for again every
 * frame.
 */
#include "game/gfx/GuiBatchTarget.h"

#include "engine/core/qzLog.h"
#include "engine/render/qzTexture.h"
#include "engine/render/qzTextureCache.h"
#include "engine/render/qzVertexBuffer.h"
#include "game/gfx/BatchItem.h"
#include "game/gfx/SpriteBatchRenderer.h"
#include "game/gfx/SpriteSheetNode.h"

namespace {

// Uploaded as it lies in memory, so the fields must keep the order of kQuadFormat; the assertion
// below catches a change of size only.
struct QuadVertex {
    float x, y, z, u, v;
    uint32_t color;
};
static_assert(sizeof(QuadVertex) == qzVertexBuffer::kQuadStride);

// The metrics of a byte of text; none for codes the atlas does not hold (and every byte of a sequence
// beyond ASCII), which take no room.
const GuiGlyphMetrics* MetricsOf(const GuiFontRegistry::FontEntry& font, uint8_t code) {
    const int32_t index = int32_t(code) - GuiFontRegistry::kFirstCode;
    if (!font.metrics || index < 0 || index >= font.glyphCount) return nullptr;
    return &font.metrics[index];
}

int32_t AdvanceOf(const GuiFontRegistry::FontEntry& font, uint8_t code) {
    const GuiGlyphMetrics* metrics = MetricsOf(font, code);
    return metrics ? metrics->advance : 0;
}

bool EndsWord(char c) {
    return c == ' ' || c == '\0' || c == '\r' || c == '\n';
}

// The glyph's box in its own units from the pen (the baseline's y offset included), with its atlas
// texels. Exactly the box: our grid atlases ink their cells to the edge, so a texel past it would be
// the neighbour's.
void GlyphQuad(const GuiGlyphMetrics& g, float atlasWidth, float atlasHeight, QuadVertex out[4]) {
    const float left = float(g.xOffset), right = left + float(g.width);
    const float top = float(g.yOffset), bottom = top + float(g.height);
    // A glyph at left 32, 16 wide, in an atlas 256 wide runs from u 0.125 + 0.001 to 0.1875 -
    // 0.001. The inset moves both edges inwards, and in v as well, where the top edge has the
    // larger value.
    const float u0 = float(g.left) / atlasWidth + GuiBatchTarget::kUvInset;
    const float u1 = float(g.left + g.width) / atlasWidth - GuiBatchTarget::kUvInset;
    // The atlases keep their bottom row first: v grows upwards with the glyph.
    const float v0 = 1.0f - float(g.top) / atlasHeight - GuiBatchTarget::kUvInset;
    const float v1 = 1.0f - float(g.top + g.height) / atlasHeight + GuiBatchTarget::kUvInset;
    // Bottom left, bottom right, top left, top right: the unit quad has the same corner order, as
    // both are drawn with the same index buffer.
    out[0] = {left, bottom, 0.0f, u0, v1, 0xFFFFFFFFu};
    out[1] = {right, bottom, 0.0f, u1, v1, 0xFFFFFFFFu};
    out[2] = {left, top, 0.0f, u0, v0, 0xFFFFFFFFu};
    out[3] = {right, top, 0.0f, u1, v0, 0xFFFFFFFFu};
}

} // namespace

// A cache passed to the constructor must outlive the target, since the references go back to it
// here. Names it refused are in the map without a texture and have nothing to return.
GuiBatchTarget::~GuiBatchTarget() {
    for (auto& [font, quads] : m_fonts) Release(quads);
    if (m_unitQuad) m_unitQuad->ReleaseLater();
    for (auto& [name, image] : m_images)
        if (image.texture) Cache().Release(name.c_str());
}

qzTextureCache& GuiBatchTarget::Cache() const {
    return m_cache ? *m_cache : qzTextureCache::Instance();
}

GuiBatchTarget::ImageTexture& GuiBatchTarget::Image(const std::string& name) {
    auto found = m_images.find(name);
    if (found != m_images.end()) return found->second;
    // The entry is made even when the cache returns no texture, so each name is acquired once and
    // its reported flag has a place to live.
    ImageTexture& image = m_images[name];
    image.texture = Cache().Acquire(name.c_str());
    return image;
}

qzVertexBuffer* GuiBatchTarget::UnitQuad() {
    if (m_unitQuad || m_unitQuadFailed) return m_unitQuad;
    // Top row first, as the textures keep theirs: v grows downwards with y.
    const QuadVertex quad[4] = {{0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0xFFFFFFFFu},
                                {1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu},
                                {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0xFFFFFFFFu},
                                {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0xFFFFFFFFu}};
    m_unitQuad = qzVertexBuffer::CreateWithData(qzVertexBuffer::kQuadFormat, 4, quad);
    m_unitQuadFailed = m_unitQuad == nullptr;
    return m_unitQuad;
}

void GuiBatchTarget::DrawImage(const GuiOverlay& element) {
    // Colours are 0xRRGGBBAA here, so the low byte is the alpha.
    if ((element.colour & 0xFFu) == 0) return;
    SpriteBatchRenderer* batch = SpriteBatchRenderer::Instance();
    if (!batch) return;
    ImageTexture& image = Image(element.content);
    // Ready without a device texture means that loading ended with nothing to draw; a texture that
    // is not ready yet is no error and is handled below.
    if (!image.texture || (image.texture->IsReady() && !image.texture->deviceTexture)) {
        if (!image.reported)
            qzPrintf("GuiBatchTarget::DrawImage(ERROR) : there is no texture %s\n", element.content.c_str());
        image.reported = true;
        return;
    }
    // Still loading: it shows once the cache has uploaded it.
    if (!image.texture->IsReady()) return;
    const QuadPlace place = ImagePlace(element, float(image.texture->width), float(image.texture->height));
    if (place.width == 0.0f || place.height == 0.0f) return;
    qzVertexBuffer* quad = UnitQuad();
    qzIndexBuffer* indices = SpriteSheetNode::SpriteIndexBuffer();
    // Room for all three records is checked before the first is taken, so a full batch leaves no
    // colour or transform behind without its item.
    if (!quad || !indices || !batch->HasRoom(1, 1, 1)) return;

    const uint32_t colour = element.colour;
    const uint16_t colorIndex = batch->TakeColor();
    // The channels stay in 0..255: 0xFF800040 becomes 255, 128, 0, 64.
    batch->ColorRecord(colorIndex) = BatchColor{float(colour >> 24), float(colour >> 16 & 0xFF),
                                                float(colour >> 8 & 0xFF), float(colour & 0xFF)};
    const uint16_t transformIndex = batch->TakeTransform();
    // The scale is on the diagonal and the offset in the last row, so the corner (0, 0) lands on
    // (left, top) and (1, 1) on (left + width, top + height).
    batch->TransformRecord(transformIndex) = BatchTransform{
        {place.width, 0, 0, 0, 0, place.height, 0, 0, 0, 0, 1, 0, place.left, place.top, 1, 1}};
    const uint16_t itemIndex = batch->TakeItem();
    BatchItem& item = batch->ItemRecord(itemIndex);
    item.vertexBuffer = quad;
    item.indexBuffer = indices;
    item.texture = image.texture;
    item.transform = transformIndex;
    item.color = colorIndex;
    item.triangleCount = 2;
    item.flags = BatchItem::kFlag_Textured | BatchItem::kFlag_Translucent;
    item.stride = qzVertexBuffer::kQuadStride;
    item.name = "NewGUIStuffImageDraw";
    batch->AddItem(key, itemIndex);
}

GuiBatchTarget::QuadPlace GuiBatchTarget::ImagePlace(const GuiOverlay& element, float textureWidth,
                                                     float textureHeight) {
    QuadPlace place;
    // One negative scale is enough to give the quad the size of the whole screen, whatever the
    // texture's size; the element's position still applies.
    if (element.scaleX < 0.0f || element.scaleY < 0.0f) {
        place.width = SpriteBatchRenderer::kScreenWidth;
        place.height = SpriteBatchRenderer::kScreenHeight;
    } else {
        place.width = textureWidth * element.scaleX;
        place.height = textureHeight * element.scaleY;
    }
    place.left = element.x - GuiOverlay::kScreenLeft;
    place.top = element.y - GuiOverlay::kScreenTop;
    // With left 10 and width 32 this gives left 42 and width -32, so the quad's x = 0 lands on 42
    // and its x = 1 on 10: the same area, mirrored.
    if (element.flipped) { // the unit quad runs right to left
        place.left += place.width;
        place.width = -place.width;
    }
    return place;
}

void GuiBatchTarget::Release(FontQuads& quads) {
    for (qzVertexBuffer*& buffer : quads.quads) {
        if (buffer) buffer->ReleaseLater();
        // Cleared so that Quads can refill the array, where glyphs without a box leave their slot
        // null.
        buffer = nullptr;
    }
}

const GuiFontRegistry::FontEntry* GuiBatchTarget::ResolveFont(uint32_t fontId) {
    const GuiFontRegistry* registry = GuiFontRegistry::Get();
    if (!registry) return nullptr;
    const GuiFontRegistry::FontEntry* font = registry->Find(fontId);
    // Can still be null when the registry lacks the standard font, so callers have to check.
    return font ? font : registry->Find(GuiFontRegistry::StandardFontId(1));
}

// Walks the text word by word with two measures: penX is where the next glyph goes, lineWidth is
// what the line has used up. A word that does not fit moves to the next line, and one wider than
// the box is cut. Alignment needs the finished widths and the number of lines, so it is kept apart
// as offsets that the caller adds to the pens.
GuiBatchTarget::TextLayout GuiBatchTarget::Layout(const GuiOverlay& element,
                                                  const GuiFontRegistry::FontEntry& font) {
    TextLayout layout;
    const std::string_view text = element.content;
    const int32_t x = int32_t(2.0f * element.x), y = int32_t(2.0f * element.y);
    const int32_t width = int32_t(2.0f * element.width), height = int32_t(2.0f * element.height);
    const uint32_t base = element.colour;

    int32_t penX = x, penY = y, lineWidth = 0;
    char highlight = 0;
    uint32_t colour = base;
    bool full = false; // the glyph or line budget is spent
    // Closes the line and sets the pen back to the left edge. The highlight is not touched, so it
    // carries over to the next line.
    auto endLine = [&] {
        if (layout.lineWidths.size() >= kMaxLines) {
            full = true;
            return;
        }
        layout.lineWidths.push_back(lineWidth);
        if (layout.lineWidths.size() >= kMaxLines) full = true;
        penY += font.lineHeight;
        penX = x;
        lineWidth = 0;
    };
    auto emit = [&](size_t at) {
        const char c = text[at];
        if (c == '%' || c == '#') {
            // Either mark closes an open highlight, whichever opened it. '%' gives yellow and '#'
            // white, both with the base alpha: 0x20304080 becomes 0xFFFF0080 or 0xFFFFFF80.
            highlight = highlight ? 0 : c;
            colour = !highlight ? base : c == '%' ? (base & 0xFFu) | 0xFFFF0000u : base | 0xFFFFFF00u;
            // A mark places no glyph and leaves the pen alone, but its advance counts in the
            // line's width, just as it does in wordWidth below.
            lineWidth += AdvanceOf(font, uint8_t(c));
            return;
        }
        const GuiGlyphMetrics* metrics = MetricsOf(font, uint8_t(c));
        if (!metrics) return;
        if (layout.glyphs.size() >= kMaxGlyphs) {
            full = true;
            return;
        }
        // The number of lines closed so far is the index of the line being filled.
        layout.glyphs.push_back({penX, penY, metrics, colour, uint32_t(layout.lineWidths.size()), at});
        penX += metrics->advance;
        lineWidth += metrics->advance;
    };

    size_t i = 0;
    while (!full) {
        // The end closes the last line too, so an empty text still has one line, of width 0.
        if (i >= text.size() || text[i] == '\0') {
            endLine();
            break;
        }
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            endLine();
            i += (i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        // A space that overflows ends the line and is used up there, so the next line starts at
        // the box's edge. Its advance stays in the closed line's width, which can then exceed the
        // box.
        if (c == ' ') {
            lineWidth += font.spaceAdvance;
            if (lineWidth > width)
                endLine();
            else
                penX += font.spaceAdvance;
            ++i;
            continue;
        }
        size_t end = i;
        int32_t wordWidth = 0;
        while (end < text.size() && !EndsWord(text[end])) wordWidth += AdvanceOf(font, uint8_t(text[end++]));
        // Only when the line already has something on it: at the left edge a new line would gain
        // nothing, and the loop would never get past the word.
        if (lineWidth + wordWidth > width && penX != x) {
            endLine();
            continue; // the word starts the next line
        }
        if (lineWidth + wordWidth > width) {
            // Longer than the box: cut where it overflows and carry the rest over.
            while (i < end && !full) {
                if (lineWidth + AdvanceOf(font, uint8_t(text[i])) > width && penX != x) break;
                emit(i++);
            }
            if (!full) endLine();
            continue;
        }
        while (i < end && !full) emit(i++);
    }

    // The glyph budget ran out within a line: it still counts.
    if (!layout.glyphs.empty() && layout.glyphs.back().line >= layout.lineWidths.size())
        layout.lineWidths.push_back(lineWidth);
    const int32_t lines = int32_t(layout.lineWidths.size());
    // Pens are on the baseline, so the first line starts one line height down. With a height of
    // 100 and two lines of 20, flag 0x10 gives 20 + 30 = 50 and flag 0x20 gives 20 + 60 = 80.
    layout.verticalOffset = font.lineHeight;
    if (element.flags & 0x10) layout.verticalOffset += (height - font.lineHeight * lines) / 2;
    if (element.flags & 0x20) layout.verticalOffset += height - font.lineHeight * lines;
    for (const int32_t used : layout.lineWidths) {
        const int32_t room = width - used;
        // Centring wins when both flags are set. A line of 60 in a box of 100 is moved by 20 when
        // centred, by 40 when set to the right.
        layout.lineOffsets.push_back((element.flags & 0x02) ? room / 2 : (element.flags & 0x04) ? room : 0);
    }
    return layout;
}

GuiBatchTarget::FontQuads* GuiBatchTarget::Quads(const GuiFontRegistry::FontEntry& font) {
    if (!font.texture || !font.metrics || font.atlasWidth <= 0 || font.atlasHeight <= 0) return nullptr;
    FontQuads& quads = m_fonts[&font];
    if (quads.metrics != font.metrics || quads.texture != font.texture) {
        // Another registry's font in the same place: its atlas may differ.
        Release(quads);
        // Stored before the buffers are made, so that a failure is also tied to this atlas and is
        // retried only when the metrics or texture change.
        quads.metrics = font.metrics;
        quads.texture = font.texture;
        quads.failed = false;
        for (int32_t i = 0; i < font.glyphCount && i < GuiFontRegistry::kGlyphCount; ++i) {
            const GuiGlyphMetrics& glyph = font.metrics[i];
            if (glyph.width <= 0 || glyph.height <= 0) continue;
            QuadVertex quad[4];
            GlyphQuad(glyph, float(font.atlasWidth), float(font.atlasHeight), quad);
            quads.quads[size_t(i)] = qzVertexBuffer::CreateWithData(qzVertexBuffer::kQuadFormat, 4, quad);
            // One refused buffer keeps the whole font from drawing, rather than leaving gaps in
            // its texts.
            if (!quads.quads[size_t(i)]) quads.failed = true;
        }
    }
    return quads.failed ? nullptr : &quads;
}

// shown has to be a leading part of the element's content, since its length is compared with byte
// positions in the whole text.
void GuiBatchTarget::DrawText(const GuiOverlay& element, std::string_view shown) {
    // A text with alpha 0 draws nothing.
    if ((element.colour & 0xFFu) == 0 || shown.empty()) return;
    SpriteBatchRenderer* batch = SpriteBatchRenderer::Instance();
    const GuiFontRegistry::FontEntry* font = ResolveFont(element.font);
    if (!batch || !font) return;
    FontQuads* quads = Quads(*font);
    qzIndexBuffer* indices = SpriteSheetNode::SpriteIndexBuffer();
    if (!quads || !indices) return;

    const TextLayout layout = Layout(element, *font);
    const float sx = element.scaleX, sy = element.scaleY;
    uint16_t colorIndex = BatchItem::kNone;
    uint32_t recordColour = 0;
    for (const PlacedGlyph& glyph : layout.glyphs) {
        // GuiManager cut the text at its glyph limit; the layout above is of the whole text, so that a
        // word typing out does not jump lines.
        if (glyph.byte >= shown.size()) break;
        // Layout points into the same metrics array, so the difference is the glyph's index, which
        // is also its buffer's slot.
        qzVertexBuffer* quad = quads->quads[size_t(glyph.metrics - font->metrics)];
        if (!quad) continue; // a glyph that only advances
        // Neighbouring glyphs of one colour share a record: AB%CD%EF takes three for its six
        // glyphs, as only the latest record is compared.
        const bool newColour = colorIndex == BatchItem::kNone || glyph.colour != recordColour;
        // When the batch fills up, the glyphs already queued stay and the rest of the text is
        // dropped.
        if (!batch->HasRoom(1, newColour ? 1 : 0, 1)) return;
        if (newColour) {
            colorIndex = batch->TakeColor();
            recordColour = glyph.colour;
            batch->ColorRecord(colorIndex) =
                BatchColor{float(recordColour >> 24), float(recordColour >> 16 & 0xFF),
                           float(recordColour >> 8 & 0xFF), float(recordColour & 0xFF)};
        }
        // The scale applies to positions as well as to glyph sizes: a pen at 40 with a line offset
        // of 20 and a scale of 0.5 lands at 30.
        const float tx = float(glyph.penX + layout.lineOffsets[glyph.line]) * sx;
        const float ty = float(glyph.penY + layout.verticalOffset) * sy;
        const uint16_t transformIndex = batch->TakeTransform();
        batch->TransformRecord(transformIndex) =
            BatchTransform{{sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, tx, ty, 1, 1}};
        const uint16_t itemIndex = batch->TakeItem();
        BatchItem& item = batch->ItemRecord(itemIndex);
        item.vertexBuffer = quad;
        item.indexBuffer = indices;
        item.texture = font->texture;
        item.transform = transformIndex;
        item.color = colorIndex;
        item.triangleCount = 2;
        item.flags = BatchItem::kFlag_Textured | BatchItem::kFlag_Translucent;
        item.stride = qzVertexBuffer::kQuadStride;
        item.name = "NewGUIStuffTextDraw";
        batch->AddItem(key, itemIndex);
    }
}
