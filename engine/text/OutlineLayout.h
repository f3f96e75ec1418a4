// Line layout of outline-font text: word wrap by the line-break rule of LineBreak.h over glyph advances
// and kerning, with the markup tags of TextTag.h parsed on the way (they take no width and never break a
// line). At most 32 lines; widths and heights in world units (one unit = 64 pixels) times the scale.
//
// Lines end at U+000D U+000A, U+000D or U+000A; a line breaks before the first glyph that would make it
// wider than the maximum width, at the last break opportunity before it. A word wider than the width
// stays whole, a glyph wider than the width goes on a line of its own, and no line is made empty but by
// the text's own line ends. Spaces at a soft break begin the next line and are dropped there.
//
// A '<' opens a tag only when the registry is installed, the whole name between '<' (or "</") and the
// first '>', ' ' or '/' is a registered name and a '>' follows within 128 plain ASCII characters; a
// closing tag must close a tag still open with the same name. Anything else is text.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "engine/text/TextTag.h"

class qzFont;

// What the layout needs of a font. qzFontMetrics below answers for a qzFont; tests give their own.
class OutlineFontMetrics {
public:
    virtual ~OutlineFontMetrics() = default;
    // FreeType's glyph index of a code point (0: none).
    virtual uint32_t GlyphIndex(uint32_t codePoint) const = 0;
    // The glyph's advance in world units (26.6 / 4096), 0 for a glyph that cannot be built.
    virtual float Advance(uint32_t codePoint) const = 0;
    virtual bool HasKerning() const = 0;
    // 26.6 units.
    virtual int32_t Kerning(uint32_t leftGlyphIndex, uint32_t rightGlyphIndex) const = 0;
    // The size's height, ascender and descender (negative below the baseline), 26.6 units.
    virtual int32_t SizeHeight() const = 0;
    virtual int32_t SizeAscender() const = 0;
    virtual int32_t SizeDescender() const = 0;
};

// A qzFont's metrics; glyphs not yet in its cache are built on first use.
class qzFontMetrics final : public OutlineFontMetrics {
public:
    explicit qzFontMetrics(qzFont& font) : m_font(font) {}
    uint32_t GlyphIndex(uint32_t codePoint) const override;
    float Advance(uint32_t codePoint) const override;
    bool HasKerning() const override;
    int32_t Kerning(uint32_t leftGlyphIndex, uint32_t rightGlyphIndex) const override;
    int32_t SizeHeight() const override;
    int32_t SizeAscender() const override;
    int32_t SizeDescender() const override;

private:
    qzFont& m_font;
};

struct OutlineLine {
    const char* start = nullptr; // the line's first byte
    float width = 0.0f;          // world units x scale
    uint32_t codePoints = 0;     // code points on the line, tag characters included, line ends not
};

// The result of LayoutOutlineText. It owns the tags it parsed and points into the text it was given:
// keep the text alive and unchanged while the layout is used. Laying the same text out again with the
// same layout keeps its tag objects (a wave keeps its phase).
class OutlineLayout {
public:
    static constexpr uint32_t kMaxLines = 32;

    OutlineLayout();
    ~OutlineLayout();
    OutlineLayout(const OutlineLayout&) = delete;
    OutlineLayout& operator=(const OutlineLayout&) = delete;

    // The tag whose opening (or, with closing, whose closing) starts at address, or none.
    TextTag* FindTagAt(const char* address, bool closing) const;
    // Tags in the order they open and in the order they close (unclosed tags are in the first only).
    std::span<TextTag* const> OpenedTags() const { return m_opened; }
    std::span<TextTag* const> ClosedTags() const { return m_closed; }
    // Gives every tag the frame's time step.
    void SetTimeStep(float seconds);
    // Forgets the lines and drops every tag.
    void Clear();

    uint32_t lineCount = 0;
    // Code points consumed: the lines', the line ends' and the spaces dropped at soft breaks.
    uint32_t codePoints = 0;
    // Where the layout stopped: the end of the text, or the first byte not placed on a line.
    const char* stop = nullptr;
    float lineHeight = 0.0f;            // (size height / 4096 + extra spacing) x scale
    float descender = 0.0f;             // size descender / 4096 x scale
    float ascenderPlusDescender = 0.0f; // (size ascender + size descender) / 4096 x scale
    float totalHeight = 0.0f;           // (lineCount - 1) x lineHeight
    OutlineLine lines[kMaxLines];

private:
    friend class OutlineLayoutBuilder;
    struct Token;

    std::vector<std::unique_ptr<TextTag>> m_tags; // owned, in the order they open
    std::vector<TextTag*> m_opened;
    std::vector<TextTag*> m_closed;
    std::vector<Token> m_tokens; // the text split into glyphs and tags, kept for the next layout
};

constexpr float kOutlineNoWrap = std::numeric_limits<float>::max();

// Lays text (UTF-8, zero-terminated; null is empty) out into layout, wrapping at maxWidth world units
// (kOutlineNoWrap: only at line ends); advances, kerning and the line metrics are multiplied by scale,
// extraLineSpacing (world units) is added to the line height before scaling. Returns the line count.
uint32_t LayoutOutlineText(OutlineLayout& layout, const char* text, const OutlineFontMetrics& font,
                           float maxWidth, float scale, float extraLineSpacing = 0.0f);
uint32_t LayoutOutlineText(OutlineLayout& layout, const char* text, qzFont& font, float maxWidth, float scale,
                           float extraLineSpacing = 0.0f);
