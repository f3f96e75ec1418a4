/*
 * Checks a font blob once and then reads glyphs and text widths straight out of it. Open runs
 * Relocate over the whole blob and keeps a pointer only if every check passes, which is why the
 * later reads do no bounds checks of their own. FindGlyph goes through Lookup's hash buckets to a
 * record index that GlyphAt decodes, and MeasureText adds up the results. A null m_data marks a
 * closed view, for which sizes are 0 and glyphs are blank.
 */
#include "game/ui/DsFont.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "engine/core/qzByteRead.h"
#include "engine/core/qzHash.h"
#include "engine/core/qzLog.h"
#include "engine/resource/qzResourceHandle.h"
#include "engine/text/TextStream.h"

namespace {

bool Broken(const char* name, const char* what) {
    qzPrintf("DsFont::Relocate(ERROR) : font %s is broken: %s\n", name ? name : "", what);
    return false;
}

// The characters next to which a glyph's side adjustments are left out.
bool IsBreakingNeighbour(uint32_t c) {
    return c == 0 || c == 0x0A || c == 0x0D || c == 0x20 || c == 0xA0;
}

bool IsSpace(uint32_t c) {
    return c == 0x20 || c == 0xA0;
}

} // namespace

bool DsFont::Relocate(void* blob, size_t size, const char* name) {
    if (!blob || size < kHeaderSize) return Broken(name, "shorter than its header");
    uint8_t* data = static_cast<uint8_t*>(blob);
    const uint32_t bucketLog2 = LoadU32(data);
    // Checked before the shift below, which is undefined for counts of 64 or more.
    if (bucketLog2 > kMaxBucketLog2) return Broken(name, "too many buckets");
    const uint64_t buckets = uint64_t{1} << bucketLog2;
    // Offsets and counts are held in 64 bits so that the sums compared with size cannot wrap
    // round.
    const uint64_t bucketsAt = LoadU32(data + 4);
    if (bucketsAt < kHeaderSize || bucketsAt + 4 * buckets > size)
        return Broken(name, "bucket table outside");
    const uint64_t glyphs = LoadU32(data + 8), glyphsAt = LoadU32(data + 12);
    // FindGlyph falls back to record 0, so at least one record must exist.
    if (glyphs == 0) return Broken(name, "no glyphs");
    if (glyphsAt < kHeaderSize || glyphsAt + kGlyphSize * glyphs > size)
        return Broken(name, "glyphs outside");
    if (data[28] > kMaxAtlasLog2 || data[29] > kMaxAtlasLog2) return Broken(name, "atlas too large");
    const int32_t atlasWidth = 1 << data[28], atlasHeight = 1 << data[29];

    for (uint64_t b = 0; b < buckets; ++b) {
        const uint32_t word = LoadU32(data + bucketsAt + 4 * b);
        // The upper 22 bits are the first record and the lower 10 the count: 0x1403 means records
        // 5, 6 and 7.
        const uint64_t start = word >> kBucketCountBits, count = word & ((1u << kBucketCountBits) - 1);
        if (start + count > glyphs) return Broken(name, "bucket past the glyphs");
    }
    for (uint64_t g = 0; g < glyphs; ++g) {
        const uint8_t* record = data + glyphsAt + kGlyphSize * g;
        const uint32_t width = record[8], height = record[9];
        // A glyph without rows has no bitmap; GlyphAt gives null for it and never uses its offset.
        if (height == 0) continue;
        const uint64_t bitmapAt = LoadU32(record + 4);
        // Two pixels share a byte and odd widths round up: a 7 by 9 glyph needs 9 * 4 = 36 bytes.
        if (bitmapAt < kHeaderSize || bitmapAt + uint64_t{height} * ((width + 1) / 2) > size)
            return Broken(name, "glyph bitmap outside");
        const int32_t left = LoadS16(record + 32), top = LoadS16(record + 34);
        if (left < 0 || top < 0 || left + int32_t(width) > atlasWidth || top + int32_t(height) > atlasHeight)
            return Broken(name, "glyph outside the atlas");
    }
    // Written only after all checks have passed, so a refused font stays unchanged.
    if (LoadU32(data + 32) == 0) {
        const uint32_t one = 1;
        std::memcpy(data + 32, &one, 4);
    }
    return true;
}

bool DsFont::Open(void* blob, size_t size, const char* name) {
    // Cleared first, so a failed open also drops the font viewed before.
    m_data = nullptr;
    m_size = 0;
    if (!Relocate(blob, size, name)) return false;
    m_data = static_cast<const uint8_t*>(blob);
    m_size = size;
    return true;
}

bool DsFont::Open(qzResourceHandle* handle) {
    // The early return below never reaches the other Open, so the view has to be closed here as
    // well.
    m_data = nullptr;
    m_size = 0;
    if (!handle || !handle->IsLoaded() || !handle->data) return false;
    // Loaded resources are our own writable copies; relocation writes the flag word in place.
    return Open(const_cast<uint8_t*>(handle->data), handle->size, handle->name);
}

uint32_t DsFont::GlyphCount() const {
    return m_data ? LoadU32(m_data + 8) : 0;
}
uint32_t DsFont::LineHeight() const {
    return m_data ? LoadU32(m_data + 20) : 0;
}
uint32_t DsFont::SpaceAdvance() const {
    return m_data ? LoadU32(m_data + 24) : 0;
}
uint32_t DsFont::AtlasWidth() const {
    return m_data ? 1u << m_data[28] : 0;
}
uint32_t DsFont::AtlasHeight() const {
    return m_data ? 1u << m_data[29] : 0;
}

DsGlyph DsFont::GlyphAt(uint32_t index) const {
    DsGlyph glyph;
    // An index out of range gives a blank glyph of width 0, which lets a closed font measure as 0.
    if (!m_data || index >= GlyphCount()) return glyph;
    const uint8_t* record = m_data + LoadU32(m_data + 12) + size_t{kGlyphSize} * index;
    glyph.codePoint = LoadU32(record);
    glyph.width = record[8];
    glyph.height = record[9];
    glyph.bitmap = glyph.height ? m_data + LoadU32(record + 4) : nullptr;
    glyph.verticalOffset = static_cast<int8_t>(record[10]);
    glyph.leading = static_cast<int8_t>(record[11]);
    glyph.trailing = static_cast<int8_t>(record[12]);
    glyph.atlasLeft = LoadS16(record + 32);
    glyph.atlasTop = LoadS16(record + 34);
    glyph.atlasRight = LoadS16(record + 36);
    glyph.atlasBottom = LoadS16(record + 38);
    return glyph;
}

// Masks the hash to pick a bucket, then scans that bucket's consecutive records for the exact code
// point, since different ones can share a bucket. *index is written only on success.
bool DsFont::Lookup(uint32_t c, uint32_t* index) const {
    if (!m_data) return false;
    const uint32_t mask = (1u << LoadU32(m_data)) - 1;
    const uint32_t word = LoadU32(m_data + LoadU32(m_data + 4) + 4 * (IntegerHash(c) & mask));
    const uint32_t start = word >> kBucketCountBits, count = word & ((1u << kBucketCountBits) - 1);
    const uint8_t* records = m_data + LoadU32(m_data + 12);
    for (uint32_t i = start; i < start + count; ++i) {
        if (LoadU32(records + size_t{kGlyphSize} * i) == c) {
            *index = i;
            return true;
        }
    }
    return false;
}

bool DsFont::HasGlyph(uint32_t c) const {
    uint32_t index;
    return Lookup(c, &index);
}

DsGlyph DsFont::FindGlyph(uint32_t c) const {
    uint32_t index = 0;
    // Tries c, then '*', then settles on record 0. The test for '*' avoids repeating a search that
    // has just failed.
    if (!Lookup(c, &index) && (c == '*' || !Lookup('*', &index))) index = 0;
    return GlyphAt(index);
}

// With glyphs 8 wide, leading 1, trailing -1 and a space advance of 4, "AB C" measures 7 + 9 + 4 +
// 8 = 28: A gets only its trailing adjustment, B only its leading one, and C, between a space and
// the end, neither.
int32_t MeasureText(const char* text, uint32_t codePointLimit, const DsFont& font) {
    TextStream stream(text, codePointLimit);
    // The space advance is a file word: a long text of huge advances must not overflow.
    int64_t width = 0;
    for (uint32_t c = stream.Next(); c != 0; c = stream.Next()) {
        if (IsSpace(c)) {
            width = std::min<int64_t>(width + font.SpaceAdvance(), INT32_MAX);
            continue;
        }
        const DsGlyph glyph = font.FindGlyph(c);
        if (!IsBreakingNeighbour(stream.Previous())) width += glyph.leading;
        width += glyph.width;
        if (!IsBreakingNeighbour(stream.Peek(0))) width += glyph.trailing;
        // Adjustments are signed and can take the width below zero, so both ends are clamped.
        width = std::clamp<int64_t>(width, INT32_MIN, INT32_MAX);
    }
    return static_cast<int32_t>(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX));
}
