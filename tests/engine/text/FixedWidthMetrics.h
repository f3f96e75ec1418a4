// A font whose glyphs are all one width, except those given another.
#pragma once

#include <map>

#include "engine/text/GlyphMetrics.h"

class FixedWidthMetrics : public GlyphMetrics {
public:
    explicit FixedWidthMetrics(int32_t width = 1, std::map<uint32_t, int32_t> wide = {})
        : m_width(width), m_wide(std::move(wide)) {}

    int32_t GlyphAdvance(uint32_t, uint32_t current, uint32_t) const override {
        const auto it = m_wide.find(current);
        return it != m_wide.end() ? it->second : m_width;
    }

private:
    int32_t m_width;
    std::map<uint32_t, int32_t> m_wide;
};
