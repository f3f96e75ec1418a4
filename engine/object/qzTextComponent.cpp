/*
 * Turns a string into placed glyph slots of a text node in three stages. Build filters the text
 * and makes or keeps the node, LayOut breaks it into lines and records one m_chars entry per glyph
 * or tag, and PlaceGlyphs writes position, colour and visibility into the slot with the same
 * index. Build and LayOut run when a text is set; Update repeats LayOut only after a change of
 * world scale or line spacing, then places the glyphs. A node's text must stay unchanged while its
 * layout is in use.
 */
#include "engine/object/qzTextComponent.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <span>

#include "engine/core/qzRandom.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzTransformStack.h"
#include "engine/text/TextStream.h"
#include "engine/text/TextSubstitution.h"
#include "engine/text/qzFont.h"
#include "engine/text/qzFontGlyph.h"
#include "engine/text/qzTextNode.h"

namespace {

// Shared by all text components and held as a bare pointer, so the filter has to outlive every
// Build made while it is set. Changing it leaves texts already built as they are.
const TextSubstitution* g_textFilter = nullptr;

// Divides the font's raw kerning: a value of 64 at scale 1 gives 64 / 4096 = 1/64, the same size
// as one side-bearing correction.
constexpr float kUnitsPer26Dot6 = 4096.0f;

uint8_t OpacityByte(float opacity) {
    return uint8_t(std::clamp(opacity, 0.0f, 1.0f) * 255.0f);
}

} // namespace

void qzTextComponent::SetTextFilter(const TextSubstitution* filter) {
    g_textFilter = filter;
}

qzTextComponent::qzTextComponent() : m_layout(std::make_unique<OutlineLayout>()) {}

qzTextComponent::qzTextComponent(const char* fontName, int32_t pixelSize, uint32_t color, const char* text,
                                 uint32_t alignment, qzTextWrap wrap, qzTextBox box)
    : m_wrap(wrap), m_box(box), m_layout(std::make_unique<OutlineLayout>()),
      m_fontName(fontName ? fontName : ""), m_pixelSize(pixelSize), m_color(color), m_alignment(alignment) {
    Build(text);
}

qzTextComponent::~qzTextComponent() {
    ReleaseNode();
}

qzRenderLayer* qzTextComponent::Layer() const {
    return m_layer ? m_layer : qzRenderList::Layer(qzRenderLayer::kBit_UserInterface);
}

void qzTextComponent::ReleaseNode() {
    if (!m_node) return;
    m_layout->Clear(); // its lines point into the node's text
    m_chars.clear();
    delete m_node; // leaves its layers
    m_node = nullptr;
}

void qzTextComponent::SetText(qzRenderLayer* layer, const char* fontName, int32_t pixelSize, uint32_t color,
                              const char* text, qzTextWrap wrap, qzTextBox box) {
    // Owners write the alignment straight into the node, so it is read back before the node goes.
    // The text passed in must not point into the old node, which is deleted before Build reads it.
    if (m_node) m_alignment = m_node->alignment;
    ReleaseNode();
    m_layer = layer;
    m_fontName = fontName ? fontName : "";
    m_pixelSize = pixelSize;
    m_color = color;
    m_wrap = wrap;
    m_box = box;
    Build(text);
    m_visible = true;
}

void qzTextComponent::Relayout(const char* text) {
    Build(text);
}

void qzTextComponent::SetOpacity(float opacity) {
    m_opacity = opacity;
    if (m_node) m_node->opacity = OpacityByte(opacity);
}

void qzTextComponent::SetExtraLineSpacing(float spacing) {
    if (spacing == m_extraLineSpacing) return;
    m_extraLineSpacing = spacing;
    // Only marked here; the next Update lays out once, however many changes came before it.
    m_dirty = true;
}

void qzTextComponent::Build(const char* text) {
    TextString filtered;
    if (g_textFilter)
        g_textFilter->Substitute(filtered, text ? text : "");
    else
        filtered = text ? text : "";
    // A font refused names its file itself, once; every text of it is built again and again.
    qzFont* font = m_fontName.empty() ? nullptr : qzFont::Get(m_fontName.c_str(), m_pixelSize, 0);

    // The same text in the same font keeps its node (and the layout its tags: a wave keeps its phase).
    if (!m_node || m_node->font != font || m_node->text != filtered) {
        // Made while the old node still exists, so that what owners wrote into that one can be
        // copied over. The stored colour and alignment serve only a node without a predecessor.
        qzTextNode* node = new qzTextNode(filtered.c_str(), font, m_pixelSize, 0, 0);
        qzRenderLayer* layer = nullptr;
        if (m_node) {
            node->world = m_node->world;
            node->color = m_node->color;
            node->alignment = m_node->alignment;
            node->glyphLimit = m_node->glyphLimit;
            node->opacity = m_node->opacity;
            node->clipTop = m_node->clipTop;
            node->clipBottom = m_node->clipBottom;
            node->blend = m_node->blend;
            node->shadow = m_node->shadow;
            node->shadowColor = m_node->shadowColor;
            node->shadowOffset = m_node->shadowOffset;
            node->outlineSize = m_node->outlineSize;
            layer = Layer();
            // Only a node that was in the layer is replaced there at once; otherwise Update
            // decides when the new one joins.
            if (!layer || !m_node->IsInLayer(layer->Bit())) layer = nullptr;
        } else {
            node->color = m_color;
            node->alignment = m_alignment;
            node->opacity = OpacityByte(m_opacity);
        }
        ReleaseNode();
        m_node = node;
        if (layer) layer->Add(m_node);
    }
    LayOut();
}

void qzTextComponent::LayOut() {
    m_chars.clear();
    qzFont* font = m_node ? m_node->font : nullptr;
    if (!font) {
        m_layout->Clear();
        if (m_node) m_node->slots.clear();
        return;
    }
    const char* text = m_node->text.c_str();
    for (TextStream stream(text); uint32_t c = stream.Next();) font->BuildGlyph(c);

    // A mirrored x scale must not turn widths and advances negative. The y and z scales play no
    // part in the layout.
    const float scale = std::fabs(m_layoutScale.x);
    LayoutOutlineText(*m_layout, text, *font, m_wrap.enabled ? m_wrap.width : kOutlineNoWrap, scale,
                      m_extraLineSpacing);
    ++m_layoutCount;

    // One entry per slot: each glyph, and one position per tag. The lines run through the text in order,
    // and so do the tags' openings and closings: a cursor into each finds the tag at a place.
    const bool kerning = font->HasKerning();
    const std::span<TextTag* const> opened = m_layout->OpenedTags(), closed = m_layout->ClosedTags();
    size_t nextOpened = 0, nextClosed = 0;
    // Skips tags that lie before the asked place and returns the one starting exactly there, or
    // null. The cursor never moves back, so places must be asked for in text order.
    auto tagAt = [](std::span<TextTag* const> tags, size_t& next, const char* at, bool closing) -> TextTag* {
        const std::less<const char*> before;
        while (next < tags.size() && before(closing ? tags[next]->closeStart : tags[next]->openStart, at))
            ++next;
        if (next < tags.size() && (closing ? tags[next]->closeStart : tags[next]->openStart) == at)
            return tags[next];
        return nullptr;
    };
    for (uint32_t line = 0; line < m_layout->lineCount; ++line) {
        const OutlineLine& record = m_layout->lines[line];
        const char* cursor = record.start;
        uint32_t budget = TextStream::kUnlimited;
        const qzFontGlyph* previous = nullptr;
        uint32_t previousIndex = 0;
        for (uint32_t left = record.codePoints; left > 0 && cursor;) {
            const char* at = cursor;
            CharEntry entry;
            entry.line = int32_t(line);
            TextTag* tag = tagAt(opened, nextOpened, at, false);
            const bool opens = tag != nullptr;
            if (!tag) tag = tagAt(closed, nextClosed, at, true);
            if (tag) {
                entry.tag = tag;
                entry.tagOpens = opens ? 1 : 0;
                entry.advance = tag->Width() * scale;
                // At least one code point is consumed, so the line loop ends even for a tag of
                // length 0, and never more than the line has left: a length of 5 with 3 left takes
                // 3.
                uint32_t length = std::max<uint32_t>(opens ? tag->openLength : tag->closeLength, 1);
                length = std::min(length, left);
                left -= length;
                while (length-- > 0 && DecodeUtf8(cursor, budget) != 0) {
                }
                m_chars.push_back(entry);
                // The previous glyph is kept across a tag, so the letters on either side of it are
                // still corrected and kerned as a pair.
                continue;
            }
            const uint32_t c = DecodeUtf8(cursor, budget);
            --left;
            if (c == 0) break;
            const uint32_t index = font->GlyphIndex(c);
            const qzFontGlyph* glyph = font->FindGlyph(c);
            entry.glyph = glyph;
            // A character without a glyph still gets an entry, with no advance, and the character
            // after it gets neither correction nor kerning.
            if (glyph) {
                entry.advance = glyph->advance * scale;
                if (previous) {
                    const int32_t delta = previous->rsbDelta - glyph->lsbDelta;
                    // For example, an rsbDelta of 40 and an lsbDelta of 5 differ by 35, which
                    // pulls the glyph back by 1/64 at scale 1. Differences from -32 to 31 change
                    // nothing.
                    if (delta >= 32)
                        entry.correction = -scale / 64.0f;
                    else if (delta < -32)
                        entry.correction = scale / 64.0f;
                }
            }
            if (kerning && previous)
                entry.kerning = float(font->Kerning(previousIndex, index)) * scale / kUnitsPer26Dot6;
            previous = glyph;
            previousIndex = index;
            m_chars.push_back(entry);
        }
    }
    // Keeps one slot per entry; PlaceGlyphs fills them by index.
    m_node->slots.assign(m_chars.size(), qzTextGlyphSlot{});
}

float qzTextComponent::MaxLineWidth() const {
    float widest = 0.0f;
    for (uint32_t i = 0; i < m_layout->lineCount; ++i) widest = std::max(widest, m_layout->lines[i].width);
    return widest;
}

void qzTextComponent::OnDetach() {
    // The node itself is kept, so a later Update puts it back while the component is visible.
    if (m_node) m_node->RemoveFromAllLayers();
}

void qzTextComponent::Update(float step) {
    if (!m_node) return;
    constexpr int kStack = qzTransformStack::kSceneStack;
    Vec3 parentPosition, parentScale;
    Quat parentRotation;
    // The owner's transform must already be on top of the scene stack when this runs.
    qzTransformStack::Top(kStack, &parentPosition, &parentRotation, &parentScale);
    if (m_mirrorGuard) {
        // Gives each local axis the sign of its parent axis, so that the two multiply to a
        // positive scale: parent -2 with local 1 makes local -1. The flipped value stays in
        // m_scale, and flips back once the parent's sign changes.
        for (int i = 0; i < 3; ++i)
            if ((parentScale[i] < 0.0f) != (m_scale[i] < 0.0f)) m_scale[i] = -m_scale[i];
    }
    qzTransformStack::Push(m_position, m_rotation, m_scale, m_groupMask, kStack);
    Vec3 worldPosition, worldScale;
    Quat worldRotation;
    qzTransformStack::Top(kStack, &worldPosition, &worldRotation, &worldScale);
    Matrix4 world;
    qzTransformStack::TopMatrix(kStack, &world);
    qzTransformStack::Pop(kStack);
    // Wrapping and advances are in world units, so a new scale needs a new layout before the
    // glyphs are placed.
    if (worldScale.x != m_layoutScale.x || worldScale.y != m_layoutScale.y ||
        worldScale.z != m_layoutScale.z) {
        m_layoutScale = worldScale;
        m_dirty = true;
    }
    if (m_dirty) {
        // The node's text has been through the filter already: only the layout is redone.
        LayOut();
        m_dirty = false;
    }

    m_node->glyphLimit = m_glyphLimit < 0 ? qzTextNode::kNoGlyphLimit : uint32_t(m_glyphLimit);
    m_node->SetWorldMatrix(world);
    // The step reaches the layout before the tags are run; PlaceGlyphs ignores its own parameter.
    m_layout->SetTimeStep(step);
    PlaceGlyphs(step);

    qzRenderLayer* layer = Layer();
    if (!layer) return;
    const bool inLayer = m_node->IsInLayer(layer->Bit());
    if (m_visible && !inLayer && !m_node->text.empty())
        layer->Add(m_node);
    else if (!m_visible && inLayer)
        layer->Remove(m_node);
}

void qzTextComponent::PlaceGlyphs(float) {
    qzTextNode& node = *m_node;
    const OutlineLayout& layout = *m_layout;
    // The layout is in world units; the node's matrix carries the world scale, so slots are divided by it.
    const float scale = std::fabs(m_layoutScale.x);
    // A scale of 2 gives 0.5. A scale near zero gives 0, which gathers the glyphs at the origin
    // instead of dividing by zero.
    const float toNode = scale > 1e-6f ? 1.0f / scale : 0.0f;
    const uint32_t align = node.alignment;

    float blockX = 0.0f, blockY = 0.0f;
    // The box is centred on the origin: a wrap width of 10 puts the left edge at -5 and the right
    // edge at 5. Without wrapping, the text aligns to the origin itself.
    if (m_wrap.enabled && !(align & qzTextNode::kAlign_IgnoreBox)) {
        const uint32_t horizontal = align & qzTextNode::kAlign_HorizontalMask;
        blockX = horizontal == qzTextNode::kAlign_Right     ? m_wrap.width / 2.0f
                 : horizontal == qzTextNode::kAlign_CentreX ? 0.0f
                                                            : -m_wrap.width / 2.0f;
        blockY = (align & qzTextNode::kAlign_Bottom)    ? -m_box.height / 2.0f
                 : (align & qzTextNode::kAlign_CentreY) ? 0.0f
                                                        : m_box.height / 2.0f;
    }
    // Height of the first line; y grows upwards and later lines go below it. With a totalHeight of
    // 6, a lineHeight of 2 and a descender of -0.5, centring gives blockY + 3 - 1 + 0.5 = blockY +
    // 2.5.
    float start = blockY;
    if (align & qzTextNode::kAlign_Bottom)
        start += layout.totalHeight;
    else if (align & qzTextNode::kAlign_CentreY)
        start += layout.totalHeight / 2.0f - layout.lineHeight / 2.0f - layout.descender;
    else
        start -= layout.ascenderPlusDescender;

    // Lines holding a glyph within the glyph limit.
    uint32_t reached = 0, glyphs = 0;
    for (const CharEntry& entry : m_chars) {
        if (entry.tag) continue;
        if (glyphs++ >= node.glyphLimit) break;
        reached = uint32_t(entry.line) + 1;
    }
    node.linesReached = reached;
    uint32_t hidden = 0;
    if (m_lineWindow >= 0 && reached > uint32_t(m_lineWindow)) hidden = reached - uint32_t(m_lineWindow);
    start += float(hidden) * layout.lineHeight;

    // The fractions run over the lines' boxes, from the top of the first line (a line height above the
    // bottom of its descent) to the bottom of the last: measured from the first baseline instead, any
    // clipping would cut the first line off above its baseline.
    const float blockHeight = layout.totalHeight + layout.lineHeight;
    const float blockTop = start + layout.lineHeight + layout.descender;
    // With blockTop 4, blockHeight 8 and toNode 1, a clipTop of 0.25 cuts at 4 - 2 = 2, and a
    // clipBottom of 1 at -4.
    node.clipTopY = (blockTop - blockHeight * node.clipTop) * toNode;
    node.clipBottomY = (blockTop - blockHeight * node.clipBottom) * toNode;
    node.clipLineHeight = layout.lineHeight * toNode;

    // Tags change the effects only while the glyphs are placed: an unclosed tag never changes the
    // node's own colour.
    m_effects = TextTagEffects{};
    m_effects.colour = node.color;
    float waveAccumulator = 0.0f;
    int32_t currentLine = -1;
    float x = 0.0f, y = 0.0f;
    for (size_t i = 0; i < m_chars.size() && i < node.slots.size(); ++i) {
        const CharEntry& entry = m_chars[i];
        qzTextGlyphSlot& slot = node.slots[i];
        if (entry.line != currentLine) {
            currentLine = entry.line;
            const float width = layout.lines[entry.line].width;
            const uint32_t horizontal = align & qzTextNode::kAlign_HorizontalMask;
            x = (horizontal == qzTextNode::kAlign_Right     ? -width
                 : horizontal == qzTextNode::kAlign_CentreX ? -width / 2.0f
                                                            : 0.0f) +
                blockX;
            y = start - float(entry.line) * layout.lineHeight;
        }
        // Tags run in text order on every placement, changing the effects for the glyphs that
        // follow. A tag's slot is reset and shows no glyph, but its width still moves the pen.
        if (entry.tag) {
            if (entry.tagOpens)
                entry.tag->Begin(m_effects);
            else
                entry.tag->End(m_effects);
            slot = qzTextGlyphSlot{};
            slot.line = entry.line;
            slot.x = x * toNode;
            slot.y = y * toNode;
            x += entry.advance;
            continue;
        }
        // Both adjust the gap to the previous glyph, so they come before this glyph is placed and
        // its advance after.
        x += entry.correction + entry.kerning;
        float glyphX = x * toNode, glyphY = y * toNode;
        if (m_effects.wave) {
            // Each glyph in a wave is one increment further along the sine; a glyph outside any
            // wave resets it. The amplitude is added after the conversion to node units, so it is
            // not divided by the scale.
            glyphY += std::sin(waveAccumulator + m_effects.wavePhase) * m_effects.waveAmplitude;
            waveAccumulator += m_effects.waveIncrement;
        } else {
            waveAccumulator = 0.0f;
        }
        if (m_effects.jitter) {
            // Drawn anew for each glyph at each placement: a jitterX of 4 moves it by -2 to 2. The
            // pen is untouched, so the shifts do not add up along the line.
            glyphX += RandomFloatRange(-m_effects.jitterX / 2.0f, m_effects.jitterX / 2.0f);
            glyphY += RandomFloatRange(-m_effects.jitterY / 2.0f, m_effects.jitterY / 2.0f);
        }
        slot.glyph = entry.glyph;
        slot.x = glyphX;
        slot.y = glyphY;
        slot.z = 0.0f;
        slot.line = entry.line;
        slot.color = m_effects.colour;
        // Reflects the line window alone; the glyph limit is left to the node's glyphLimit.
        slot.visible = uint32_t(entry.line) >= hidden ? 1 : 0;
        slot.isGlyph = 1;
        x += entry.advance;
    }
}
