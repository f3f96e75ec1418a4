// The engine component that shows a text in an outline font at its owner's place: UI labels and
// buttons, message boxes, menu screens and the start-screen tagline. It owns a qzTextNode; each frame
// it follows its owner's world transform, lays the text out again when the world scale changed (the wrap
// box is in world units), places every glyph (alignment, the line window, the markup's colour, shake and
// wave) and keeps the node in its render layer while visible. Engine thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/qzMath.h"
#include "engine/object/qzComponent.h"
#include "engine/text/OutlineLayout.h"
#include "engine/text/TextTag.h"

class qzFont;
class qzFontGlyph;
class qzRenderLayer;
class qzTextNode;
class TextSubstitution;

// Word wrap: when enabled, lines are at most width world units long and the box aligns the block.
struct qzTextWrap {
    bool enabled = false;
    float width = 0.0f;
};
// The alignment box's height (world units) and a word kept for the owner.
struct qzTextBox {
    float height = 0.0f;
    int32_t word = 0;
};

class qzTextComponent : public qzComponent {
    QZ_OBJECT_CLASS(qzTextComponent, qzComponent, qzClassId::qzTextComponent)

public:
    // One per glyph slot of the node, in order: a glyph (its pen movement) or the one position of a tag
    // opened or closed there.
    struct CharEntry {
        TextTag* tag = nullptr;
        uint8_t tagOpens = 0;
        float advance = 0.0f;    // world units x scale
        float correction = 0.0f; // side-bearing correction x scale
        float kerning = 0.0f;    // world units x scale
        const qzFontGlyph* glyph = nullptr;
        int32_t line = 0;
    };

    // No text and no node until SetText (what the object factory makes).
    qzTextComponent();
    // Builds the node: the font (fontName, pixelSize), the colour (0xAARRGGBB), the text (copied) and the
    // node's alignment flags (qzTextNode::kAlign_...).
    qzTextComponent(const char* fontName, int32_t pixelSize, uint32_t color, const char* text,
                    uint32_t alignment = 0, qzTextWrap wrap = {}, qzTextBox box = {});
    // Takes the node out of its layer and deletes it.
    ~qzTextComponent() override;

    // Drops the node and builds a new one in layer (none: the user-interface layer); the opacity is
    // copied into it and the component becomes visible. The alignment carries over.
    void SetText(qzRenderLayer* layer, const char* fontName, int32_t pixelSize, uint32_t color,
                 const char* text, qzTextWrap wrap = {}, qzTextBox box = {});
    // Rebuilds with the stored font, size and parameters and the given text, keeping the node's transform,
    // colour and alignment.
    void Relayout(const char* text);
    // Slot 10: follows the owner's transform, lays out again on a scale change, places the glyphs and
    // keeps the node in its layer while visible.
    void Update(float step) override;
    // Slot 14: the node leaves its layer.
    void OnDetach() override;
    // The widest line of the layout (world units), 0 without one.
    float MaxLineWidth() const;

    void SetVisible(bool visible) { m_visible = visible; }
    bool IsVisible() const { return m_visible; }
    // Opacity 0..1, kept in the node as a byte (and given to every node built later).
    void SetOpacity(float opacity);
    float Opacity() const { return m_opacity; }
    // Only the last count lines are shown (-1: all).
    void SetLineWindow(int32_t count) { m_lineWindow = count; }
    // Glyphs drawn (-1: all), copied into the node at each update.
    void SetGlyphLimit(int32_t limit) { m_glyphLimit = limit; }
    void SetExtraLineSpacing(float spacing);
    // When set (the default), the text is never mirrored by a negative world scale.
    void SetMirrorGuard(bool on) { m_mirrorGuard = on; }

    void SetLocalPosition(const Vec3& position) { m_position = position; }
    void SetLocalRotation(const Quat& rotation) { m_rotation = rotation; }
    void SetLocalScale(const Vec3& scale) { m_scale = scale; }
    const Vec3& LocalPosition() const { return m_position; }
    const Vec3& LocalScale() const { return m_scale; }

    // The node (none before a text was set); owners write its colour and alignment directly.
    qzTextNode* Node() const { return m_node; }
    const OutlineLayout& Layout() const { return *m_layout; }
    const std::vector<CharEntry>& Characters() const { return m_chars; }
    // Layouts made so far (the first build included).
    uint32_t LayoutCount() const { return m_layoutCount; }
    qzRenderLayer* Layer() const;

    // A substitution every text passes through before it is built (none: texts as given).
    static void SetTextFilter(const TextSubstitution* filter);

private:
    void Build(const char* text);
    void LayOut();
    void PlaceGlyphs(float step);
    void ReleaseNode();

    Vec3 m_layoutScale{1.0f, 1.0f, 1.0f};
    qzTextNode* m_node = nullptr;
    qzRenderLayer* m_layer = nullptr;
    bool m_visible = true;
    bool m_dirty = false;
    Vec3 m_position;
    Quat m_rotation;
    Vec3 m_scale{1.0f, 1.0f, 1.0f};
    int32_t m_glyphLimit = -1;
    bool m_mirrorGuard = true;
    float m_opacity = 1.0f;
    float m_extraLineSpacing = 0.0f;
    int32_t m_lineWindow = -1;
    qzTextWrap m_wrap;
    qzTextBox m_box;
    std::unique_ptr<OutlineLayout> m_layout;
    TextTagEffects m_effects;
    std::vector<CharEntry> m_chars;
    uint32_t m_layoutCount = 0;
    // What Relayout builds with.
    std::string m_fontName;
    int32_t m_pixelSize = 0;
    uint32_t m_color = 0xFFFFFFFFu;
    uint32_t m_alignment = 0;
};
