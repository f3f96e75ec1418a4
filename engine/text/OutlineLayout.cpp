#include "engine/text/OutlineLayout.h"

#include <algorithm>
#include <functional>
#include <string>

#include "engine/text/LineBreak.h"
#include "engine/text/TextStream.h"
#include "engine/text/TextTagRegistry.h"
#include "engine/text/qzFont.h"

namespace {

constexpr uint32_t kCarriageReturn = 0x0D, kLineFeed = 0x0A, kNoBreakSpace = 0xA0;
// Longest tag, '<' to '>': a '<' with no '>' close behind it is text, and scanning stays short.
constexpr uint32_t kMaxTagLength = 128;
constexpr uint32_t kMaxTagNameLength = 16;
constexpr float kWidthTolerance = 0.0001f;
constexpr float kUnitsPer26Dot6 = 4096.0f;

bool IsTagCharacter(char c) {
    return c >= 0x20 && c <= 0x7E;
}

enum class LineEnd { kText, kHard, kSoft };

} // namespace

// One glyph (a code point) or one tag of the text.
struct OutlineLayout::Token {
    const char* at;
    uint32_t codePoint;
    uint32_t tagLength; // code points of a tag (its bytes: tags are plain ASCII); 0 for a glyph
};

OutlineLayout::OutlineLayout() = default;
OutlineLayout::~OutlineLayout() = default;

TextTag* OutlineLayout::FindTagAt(const char* address, bool closing) const {
    if (!address) return nullptr;
    for (const std::unique_ptr<TextTag>& tag : m_tags)
        if ((closing ? tag->closeStart : tag->openStart) == address) return tag.get();
    return nullptr;
}

void OutlineLayout::SetTimeStep(float seconds) {
    for (const std::unique_ptr<TextTag>& tag : m_tags) tag->timeStep = seconds;
}

void OutlineLayout::Clear() {
    lineCount = codePoints = 0;
    stop = nullptr;
    lineHeight = descender = ascenderPlusDescender = totalHeight = 0.0f;
    std::fill(std::begin(lines), std::end(lines), OutlineLine{});
    m_tags.clear();
    m_opened.clear();
    m_closed.clear();
}

class OutlineLayoutBuilder {
public:
    OutlineLayoutBuilder(OutlineLayout& layout, const OutlineFontMetrics& font, float maxWidth, float scale)
        : m_layout(layout), m_font(font), m_maxWidth(maxWidth), m_scale(scale) {}

    // Splits text into glyphs and tags; returns where the text ends (its terminator, or the first byte
    // that cannot start a code point).
    const char* Tokenise(const char* text);
    void Wrap(const char* end);

private:
    // The byte length of the tag at at ('<'), parsed into the layout, or 0 when it is text.
    uint32_t ParseTag(const char* at);
    void ParseAttributes(TextTag& tag, const char* begin, const char* end);
    // The first glyph's code point from token i on, tags skipped; 0 at the end.
    uint32_t NextGlyph(size_t i) const;

    OutlineLayout& m_layout;
    const OutlineFontMetrics& m_font;
    float m_maxWidth;
    float m_scale;
    // The previous layout's tags, for a layout of the same text to take back. They are in the order of
    // their openings, as the tags found now: the search goes on from where the last one stopped.
    std::vector<std::unique_ptr<TextTag>> m_previous;
    size_t m_previousNext = 0;
    // Per registry entry, the tags opened and not yet closed, innermost last (a closing tag takes the
    // top of its stack at once, however many tags are open).
    std::vector<TextTag*> m_open[TextTagRegistry::kEntryCount];
};

const char* OutlineLayoutBuilder::Tokenise(const char* text) {
    m_previous = std::move(m_layout.m_tags);
    m_previousNext = 0;
    for (std::vector<TextTag*>& open : m_open) open.clear();
    m_layout.m_tags.clear();
    m_layout.m_opened.clear();
    m_layout.m_closed.clear();
    std::vector<OutlineLayout::Token>& tokens = m_layout.m_tokens;
    tokens.clear();

    const bool markup = TextTagRegistry::Count() > 0;
    const char* cursor = text;
    uint32_t budget = TextStream::kUnlimited;
    for (;;) {
        const char* at = cursor;
        if (markup && *at == '<') {
            if (const uint32_t length = ParseTag(at)) {
                tokens.push_back({at, '<', length});
                cursor += length;
                continue;
            }
        }
        const uint32_t c = DecodeUtf8(cursor, budget);
        if (c == 0) return at;
        tokens.push_back({at, c, 0});
    }
}

uint32_t OutlineLayoutBuilder::ParseTag(const char* at) {
    const char* p = at + 1;
    const bool closing = *p == '/';
    if (closing) ++p;
    const char* name = p;
    const char* limit = at + kMaxTagLength;
    while (p < limit && IsTagCharacter(*p) && *p != '>' && *p != ' ' && *p != '/') ++p;
    const size_t nameLength = size_t(p - name);
    if (nameLength == 0 || nameLength > kMaxTagNameLength) return 0;
    const char* close = p;
    while (close < limit && IsTagCharacter(*close) && *close != '>') ++close;
    if (close >= limit || *close != '>') return 0;
    const int32_t index = TextTagRegistry::Find(name, nameLength);
    if (index < 0 || index >= TextTagRegistry::kEntryCount) return 0;
    const uint32_t length = uint32_t(close - at) + 1;

    if (closing) {
        // The innermost tag of that name still open; a closing tag that closes nothing is text.
        std::vector<TextTag*>& open = m_open[index];
        if (open.empty()) return 0;
        TextTag* tag = open.back();
        open.pop_back();
        tag->closeStart = at;
        tag->closeLength = length;
        m_layout.m_closed.push_back(tag);
        return length;
    }

    std::unique_ptr<TextTag> tag;
    while (m_previousNext < m_previous.size() &&
           std::less<const char*>()(m_previous[m_previousNext]->openStart, at))
        ++m_previousNext;
    if (m_previousNext < m_previous.size()) {
        std::unique_ptr<TextTag>& old = m_previous[m_previousNext];
        if (old->openStart == at && old->registryIndex == index && old->openLength == length) {
            tag = std::move(old);
            ++m_previousNext;
            tag->closeStart = nullptr;
            tag->closeLength = 0;
        }
    }
    if (!tag) tag = TextTagRegistry::Create(index);
    if (!tag) return 0;
    tag->openStart = at;
    // A "/>" ends the attributes like a '>'.
    const char* attributesEnd = close > p && close[-1] == '/' ? close - 1 : close;
    ParseAttributes(*tag, p, attributesEnd);
    tag->Finish();
    tag->openLength = length;
    m_layout.m_opened.push_back(tag.get());
    m_open[index].push_back(tag.get());
    m_layout.m_tags.push_back(std::move(tag));
    return length;
}

void OutlineLayoutBuilder::ParseAttributes(TextTag& tag, const char* begin, const char* end) {
    // ' ' starts a name, '=' switches to its value, the next ' ' or the end of the tag completes the
    // pair. A name without '=' sets nothing.
    const char* name = nullptr;
    const char* nameEnd = nullptr;
    const char* value = nullptr;
    auto complete = [&](const char* valueEnd) {
        if (name && value) {
            const int32_t index = tag.FindAttribute(name, size_t(nameEnd - name));
            if (index >= 0) tag.SetAttribute(index, std::string(value, valueEnd).c_str());
        }
        name = value = nullptr;
    };
    for (const char* p = begin; p < end; ++p) {
        if (*p == ' ') {
            complete(p);
            name = nameEnd = p + 1;
        } else if (*p == '=' && name && !value) {
            nameEnd = p;
            value = p + 1;
        }
    }
    complete(end);
}

uint32_t OutlineLayoutBuilder::NextGlyph(size_t i) const {
    const std::vector<OutlineLayout::Token>& tokens = m_layout.m_tokens;
    for (; i < tokens.size(); ++i)
        if (tokens[i].tagLength == 0) return tokens[i].codePoint;
    return 0;
}

void OutlineLayoutBuilder::Wrap(const char* end) {
    OutlineLayout& layout = m_layout;
    const std::vector<OutlineLayout::Token>& tokens = layout.m_tokens;
    const bool kerning = m_font.HasKerning();
    const float limit = m_maxWidth + kWidthTolerance;

    size_t i = 0;
    uint32_t consumed = 0;
    bool afterHardBreak = true;
    while (layout.lineCount < OutlineLayout::kMaxLines && i < tokens.size()) {
        size_t lineStart = i;
        uint32_t length = 0, glyphs = 0;
        float width = 0.0f;
        // The last break opportunity: where the line would end, and the counters there.
        size_t breakAt = i;
        uint32_t breakLength = 0, breakGlyphs = 0, breakConsumed = consumed;
        float breakWidth = 0.0f;
        bool breakFound = false, nonSpaceSeen = false;
        // The code point and glyph before the current one on this line; tags are transparent to both.
        uint32_t previous = 0, previousGlyph = 0;
        bool hasPreviousGlyph = false;
        LineEnd lineEnd = LineEnd::kText;

        while (i < tokens.size()) {
            const OutlineLayout::Token& token = tokens[i];
            if (token.tagLength != 0) {
                // Spaces after a tag cannot be dropped: the line starts at the tag.
                nonSpaceSeen = true;
                length += token.tagLength;
                consumed += token.tagLength;
                ++i;
                continue;
            }
            const uint32_t c = token.codePoint;
            if (c == kCarriageReturn || c == kLineFeed) {
                ++i;
                ++consumed;
                if (c == kCarriageReturn && i < tokens.size() && tokens[i].tagLength == 0 &&
                    tokens[i].codePoint == kLineFeed) {
                    ++i;
                    ++consumed;
                }
                lineEnd = LineEnd::kHard;
                break;
            }
            if (IsLineBreakAllowed(previous, c, NextGlyph(i + 1))) {
                breakAt = i;
                breakLength = length;
                breakWidth = width;
                breakGlyphs = glyphs;
                breakConsumed = consumed;
                breakFound = true;
            }
            const uint32_t glyph = m_font.GlyphIndex(c);
            float advance = m_font.Advance(c) * m_scale;
            if (kerning && hasPreviousGlyph)
                advance += float(m_font.Kerning(previousGlyph, glyph)) / kUnitsPer26Dot6 * m_scale;
            // A break with no glyph before it would leave an empty line: a glyph wider than the box is
            // placed first and the line breaks after it.
            if (breakFound && breakGlyphs != 0 && width + advance > limit) {
                i = breakAt;
                length = breakLength;
                width = breakWidth;
                consumed = breakConsumed;
                lineEnd = LineEnd::kSoft;
                break;
            }
            if (!afterHardBreak && !nonSpaceSeen) {
                if (c == ' ' || c == kNoBreakSpace) {
                    // The spaces of a soft break are dropped from the start of the next line.
                    ++i;
                    ++consumed;
                    previous = c;
                    lineStart = breakAt = i;
                    breakConsumed = consumed;
                    continue;
                }
                nonSpaceSeen = true;
            }
            width += advance;
            ++length;
            ++glyphs;
            ++consumed;
            previous = c;
            previousGlyph = glyph;
            hasPreviousGlyph = true;
            ++i;
        }

        // What is left at the end of the text holds no glyph (dropped spaces, closing tags): it is
        // consumed but makes no line.
        if (lineEnd == LineEnd::kText && glyphs == 0) break;
        const char* start = lineStart < tokens.size() ? tokens[lineStart].at : end;
        layout.lines[layout.lineCount++] = {start, width, length};
        afterHardBreak = lineEnd == LineEnd::kHard;
    }
    layout.codePoints = consumed;
    layout.stop = i < tokens.size() ? tokens[i].at : end;
}

uint32_t LayoutOutlineText(OutlineLayout& layout, const char* text, const OutlineFontMetrics& font,
                           float maxWidth, float scale, float extraLineSpacing) {
    layout.lineCount = layout.codePoints = 0;
    std::fill(std::begin(layout.lines), std::end(layout.lines), OutlineLine{});
    static const char kEmpty[] = "";
    if (!text) text = kEmpty;

    OutlineLayoutBuilder builder(layout, font, maxWidth, scale);
    builder.Wrap(builder.Tokenise(text));

    layout.lineHeight = (float(font.SizeHeight()) / kUnitsPer26Dot6 + extraLineSpacing) * scale;
    layout.descender = float(font.SizeDescender()) / kUnitsPer26Dot6 * scale;
    layout.ascenderPlusDescender =
        float(font.SizeAscender() + font.SizeDescender()) / kUnitsPer26Dot6 * scale;
    // No line has no height (not minus one line).
    layout.totalHeight = layout.lineCount > 0 ? float(layout.lineCount - 1) * layout.lineHeight : 0.0f;
    return layout.lineCount;
}

uint32_t LayoutOutlineText(OutlineLayout& layout, const char* text, qzFont& font, float maxWidth, float scale,
                           float extraLineSpacing) {
    return LayoutOutlineText(layout, text, qzFontMetrics(font), maxWidth, scale, extraLineSpacing);
}

uint32_t qzFontMetrics::GlyphIndex(uint32_t codePoint) const {
    return m_font.GlyphIndex(codePoint);
}

float qzFontMetrics::Advance(uint32_t codePoint) const {
    const qzFontGlyph* glyph = m_font.BuildGlyph(codePoint);
    return glyph ? glyph->advance : 0.0f;
}

bool qzFontMetrics::HasKerning() const {
    return m_font.HasKerning();
}

int32_t qzFontMetrics::Kerning(uint32_t leftGlyphIndex, uint32_t rightGlyphIndex) const {
    return m_font.Kerning(leftGlyphIndex, rightGlyphIndex);
}

int32_t qzFontMetrics::SizeHeight() const {
    return m_font.SizeHeight();
}

int32_t qzFontMetrics::SizeAscender() const {
    return m_font.SizeAscender();
}

int32_t qzFontMetrics::SizeDescender() const {
    return m_font.SizeDescender();
}
