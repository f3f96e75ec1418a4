// An outline font for layout tests: every glyph one world unit wide except those given another width,
// glyph index = code point, kerning pairs on request.
#pragma once

#include <map>
#include <utility>

#include "engine/text/OutlineLayout.h"

class FakeOutlineMetrics : public OutlineFontMetrics {
public:
    explicit FakeOutlineMetrics(std::map<uint32_t, float> wide = {}) : m_wide(std::move(wide)) {}

    // Kerning between left and right in 26.6 units (4096 = one world unit).
    void SetKerning(uint32_t left, uint32_t right, int32_t value) { m_kerning[{left, right}] = value; }
    void SetHasKerning(bool has) { m_hasKerning = has; }

    uint32_t GlyphIndex(uint32_t codePoint) const override { return codePoint; }
    float Advance(uint32_t codePoint) const override {
        const auto it = m_wide.find(codePoint);
        return it != m_wide.end() ? it->second : 1.0f;
    }
    bool HasKerning() const override { return m_hasKerning; }
    int32_t Kerning(uint32_t left, uint32_t right) const override {
        const auto it = m_kerning.find({left, right});
        return it != m_kerning.end() ? it->second : 0;
    }
    int32_t SizeHeight() const override { return height; }
    int32_t SizeAscender() const override { return ascender; }
    int32_t SizeDescender() const override { return descender; }

    int32_t height = 4096, ascender = 3072, descender = -1024;

private:
    std::map<uint32_t, float> m_wide;
    std::map<std::pair<uint32_t, uint32_t>, int32_t> m_kerning;
    bool m_hasKerning = true;
};
