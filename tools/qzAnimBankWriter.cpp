/*
 * Serialises an in-memory bank description into one byte buffer, and builds such descriptions from
 * pictures and names. Write reserves each record zero-filled, sets its fields and patches its
 * offset into a slot reserved earlier. Named sets are split: keys are stored with the owning
 * record, while the data behind them is queued and written after everything else. The helpers
 * below Write return source structs for it, and a page whose width is 0 goes through as one
 * without pixels.
 */
#include "tools/qzAnimBankWriter.h"

#include <cstring>
#include <unordered_map>

#include "engine/core/qzHash.h"
#include "engine/render/qzAnimBank.h"
#include "engine/render/qzTexture.h"
#include "tools/qzLzWriter.h"
#include "tools/qzTextureWriter.h"

namespace {

// Stores the raw bits of each float back to back, so {x, y} gives a payload of 8 bytes. The type
// stays out of the payload because WriteEntries puts it in front.
qzAnimNamedEntrySource Entry(const char* name, uint32_t type, std::initializer_list<float> values) {
    qzAnimNamedEntrySource entry;
    entry.key = HashString(name, std::strlen(name));
    entry.type = type;
    for (float v : values) {
        uint8_t bytes[4];
        std::memcpy(bytes, &v, 4);
        entry.payload.insert(entry.payload.end(), bytes, bytes + 4);
    }
    return entry;
}

// Grows the file in one vector and addresses it by offset, since growth may move the storage and
// invalidate pointers. The setters ending in At only overwrite: their bytes must have been
// reserved before.
class Builder {
public:
    size_t Size() const { return m_out.size(); }
    // Pads with zeros: 13 bytes become 16, and a size that is already a multiple of 8 stays.
    void Align() {
        while (m_out.size() % 8) m_out.push_back(0);
    }
    // The zero fill carries meaning: an offset slot that is not set later stays 0, which is how
    // absent tables, lists and entries are stored.
    size_t Reserve(size_t bytes) {
        const size_t at = m_out.size();
        m_out.resize(at + bytes, 0);
        return at;
    }
    void U32At(size_t at, uint32_t value) { std::memcpy(&m_out[at], &value, 4); }
    void F32At(size_t at, float value) { std::memcpy(&m_out[at], &value, 4); }
    void U64At(size_t at, uint64_t value) { std::memcpy(&m_out[at], &value, 8); }
    void U8At(size_t at, uint8_t value) { m_out[at] = value; }
    void Append(const std::vector<uint8_t>& bytes) { m_out.insert(m_out.end(), bytes.begin(), bytes.end()); }

    // Writes a named set's entries at at (its room reserved by the caller); data comes at the end.
    void NamedSet(size_t at, const qzAnimNamedSetSource& set) {
        U32At(at, uint32_t(set.size()));
        for (size_t i = 0; i < set.size(); ++i) {
            const size_t entry = at + qzAnimNamedSet::kHeaderSize + i * qzAnimNamedSet::kEntrySize;
            U32At(entry, set[i].key);
            // Queues the slot's offset with a pointer into the caller's set, so the source must
            // stay alive and unchanged until WriteEntries. With noData only the key reaches the
            // file; type and payload are dropped.
            if (!set[i].noData) m_pendingEntries.push_back({entry + 8, &set[i]});
        }
    }
    static size_t NamedSetSize(const qzAnimNamedSetSource& set) {
        return qzAnimNamedSet::kHeaderSize + set.size() * qzAnimNamedSet::kEntrySize;
    }

    // Writes each queued entry as its type word and payload, then fills the slot NamedSet left at
    // 0. The queue is not emptied, so a second call would write the data again and repoint the
    // slots.
    void WriteEntries() {
        for (const auto& [slot, entry] : m_pendingEntries) {
            Align();
            const size_t at = Reserve(4);
            U32At(at, entry->type);
            Append(entry->payload);
            U64At(slot, at);
        }
    }

    std::vector<uint8_t> Take() { return std::move(m_out); }

private:
    std::vector<uint8_t> m_out;
    std::vector<std::pair<size_t, const qzAnimNamedEntrySource*>> m_pendingEntries;
};

} // namespace

qzAnimNamedEntrySource AnimNamedPoint(const char* name, float x, float y) {
    return Entry(name, kAnimNamed_Point, {x, y});
}

qzAnimNamedEntrySource AnimNamedBox(const char* name, float x, float y, float width, float height) {
    return Entry(name, kAnimNamed_Box, {x, y, width, height});
}

qzAnimNamedEntrySource AnimNamedCircle(const char* name, float x, float y, float radius) {
    return Entry(name, kAnimNamed_Circle, {x, y, radius});
}

qzAnimNamedEntrySource AnimNamedFloat(const char* name, float value) {
    return Entry(name, kAnimNamed_Float, {value});
}

qzAnimNamedEntrySource AnimNamedInteger(const char* name, uint32_t value) {
    // Entry takes floats, which would change the integer's bit pattern, so it gets an empty list
    // and the four raw bytes are added here.
    qzAnimNamedEntrySource entry = Entry(name, kAnimNamed_Integer, {});
    entry.payload.resize(4);
    std::memcpy(entry.payload.data(), &value, 4);
    return entry;
}

qzAnimNamedEntrySource AnimNamedText(const char* name, const char* text) {
    qzAnimNamedEntrySource entry = Entry(name, kAnimNamed_Text, {});
    // Four zero bytes separate the type word from the characters, which puts the text 8 bytes
    // after the start of the aligned entry. "ab" gives a payload of 7 bytes: 4 zeros, 2 characters
    // and the NUL.
    entry.payload.resize(4, 0);
    entry.payload.insert(entry.payload.end(), text, text + std::strlen(text) + 1);
    return entry;
}

// Each offset is patched as soon as its target has been reserved, so parents are laid out before
// their children. The only data left for the end is that of the named sets.
std::vector<uint8_t> qzAnimBankWriter::Write(const qzAnimBankSource& source) {
    Builder b;
    const size_t pageCount = source.pages.size(), animationCount = source.animations.size();
    // The header must be the first reservation, because its fields are written at fixed offsets
    // from byte 0. It also keeps any later record from having offset 0, which stands for null.
    b.Reserve(qzAnimBank::kNamedSetAt + Builder::NamedSetSize(source.named));
    b.U32At(qzAnimBank::kPageCountAt, uint32_t(pageCount));
    b.U32At(qzAnimBank::kAnimationCountAt, uint32_t(animationCount));
    b.U8At(qzAnimBank::kFrameQuadFlagAt, source.frameQuads);
    b.U8At(qzAnimBank::kTessellateFlagAt, source.tessellate);
    b.NamedSet(qzAnimBank::kNamedSetAt, source.named);

    // Pages: table, records, then each page's image and quad list.
    b.Align();
    const size_t pageTable = b.Reserve(pageCount * 8);
    // Without pages the slot stays 0; otherwise it would hold the offset of whatever is written
    // next.
    if (pageCount) b.U64At(qzAnimBank::kPageTableAt, pageTable);
    // Remembers where each page record starts, so that the second loop can patch in the image and
    // quad-list offsets.
    std::vector<size_t> pages(pageCount);
    for (size_t i = 0; i < pageCount; ++i) {
        const qzAnimPageSource& page = source.pages[i];
        b.Align();
        pages[i] = b.Reserve(qzAnimPage::kNamedSetAt + Builder::NamedSetSize(page.named));
        b.U64At(pageTable + 8 * i, pages[i]);
        b.F32At(pages[i], page.left);
        b.F32At(pages[i] + 4, page.right);
        b.F32At(pages[i] + 8, page.top);
        b.F32At(pages[i] + 12, page.bottom);
        b.NamedSet(pages[i] + qzAnimPage::kNamedSetAt, page.named);
    }
    for (size_t i = 0; i < pageCount; ++i) {
        const qzAnimPageSource& page = source.pages[i];
        b.Align();
        const size_t image = b.Reserve(qzAnimPage::kImageHeaderSize);
        b.U64At(pages[i] + qzAnimPage::kImageAt, image);
        b.U32At(image, page.format);
        b.U32At(image + 4, page.width);
        b.U32At(image + 8, page.height);
        // A page of width 0 still gets its image header, just with no block behind it.
        if (page.width != 0) {
            // A wrong pixel count abandons the whole bank, as does a failed compression: the
            // caller gets an empty vector, not a partial file.
            if (page.pixels.size() != qzAnimPage::DecodedSize(page.format, page.width, page.height))
                return {};
            std::vector<uint8_t> block = LzCompressBlock(page.pixels.data(), page.pixels.size());
            if (block.empty()) return {};
            b.Append(block);
        }
        // A null slot differs from an empty list: noQuadList leaves the offset at 0, while a page
        // with no quads gets a list whose count is 0.
        if (page.noQuadList) continue;
        b.Align();
        const size_t list = b.Reserve(4 + page.quads.size() * qzAnimPage::kQuadRecordSize);
        b.U64At(pages[i] + qzAnimPage::kQuadListAt, list);
        b.U32At(list, uint32_t(page.quads.size()));
        for (size_t q = 0; q < page.quads.size(); ++q) {
            const qzAnimQuad& quad = page.quads[q];
            // This is the order in the file: both corners as position, then texture coordinates.
            // Value k of quad q lies 4 + q * kQuadRecordSize + 4 * k bytes into the list, the
            // first 4 being the count.
            const float values[8] = {quad.x0, quad.y0, quad.s0, quad.t0, quad.x1, quad.y1, quad.s1, quad.t1};
            for (size_t k = 0; k < 8; ++k)
                b.F32At(list + 4 + q * qzAnimPage::kQuadRecordSize + 4 * k, values[k]);
        }
    }

    // Animations: table, records, then each one's frame table and frames.
    b.Align();
    const size_t animationTable = b.Reserve(animationCount * 8);
    if (animationCount) b.U64At(qzAnimBank::kAnimationTableAt, animationTable);
    for (size_t i = 0; i < animationCount; ++i) {
        const qzAnimAnimationSource& animation = source.animations[i];
        b.Align();
        const size_t record =
            b.Reserve(qzAnimAnimation::kNamedSetAt + Builder::NamedSetSize(animation.named));
        b.U64At(animationTable + 8 * i, record);
        b.U32At(record, animation.nameHash);
        b.U32At(record + 4, uint32_t(animation.frames.size()));
        b.NamedSet(record + qzAnimAnimation::kNamedSetAt, animation.named);
        // The table directly follows the record's named set. It is reserved before the frames
        // because each of them fills its own 8-byte slot in it.
        const size_t frameTable = b.Reserve(animation.frames.size() * 8);
        if (!animation.frames.empty()) b.U64At(record + qzAnimAnimation::kFrameTableAt, frameTable);
        for (size_t f = 0; f < animation.frames.size(); ++f) {
            const qzAnimFrameSource& frame = animation.frames[f];
            b.Align();
            const size_t at = b.Reserve(qzAnimFrame::kNamedSetAt + Builder::NamedSetSize(frame.named));
            b.U64At(frameTable + 8 * f, at);
            // The page is stored as a plain number, not as an offset.
            b.U32At(at, frame.page);
            b.F32At(at + 4, frame.duration);
            b.NamedSet(at + qzAnimFrame::kNamedSetAt, frame.named);
        }
    }
    // Must come after the last NamedSet call, since entries queued later would keep null slots.
    b.WriteEntries();
    b.Align();
    return b.Take();
}

qzAnimPageSource qzAnimBankWriter::PageOfPicture(uint32_t format, uint32_t width, uint32_t height,
                                                 const std::vector<uint32_t>& argb) {
    qzAnimPageSource page;
    page.left = -float(width) / 2;
    page.right = float(width) / 2;
    page.top = -float(height) / 2;
    page.bottom = float(height) / 2;
    page.quads.push_back(QuadOfRegion(0, 0, float(width), float(height), float(width), float(height)));
    // Bounds and quad are already set here, so a picture of the wrong size still gives a placeable
    // page. Its width stays 0 and its pixels empty, and the same holds for the other early
    // returns.
    if (argb.size() != size_t(width) * height) return page;
    switch (format) {
    case kAnimImage_Argb:
        page.pixels.resize(argb.size() * 4);
        std::memcpy(page.pixels.data(), argb.data(), page.pixels.size());
        break;
    case kAnimImage_Palette: {
        // Indices are given in order of first appearance: colours A, B, A become 0, 1, 0.
        std::unordered_map<uint32_t, uint8_t> indexOf;
        std::vector<uint8_t> palette(1024, 0), indices;
        for (uint32_t colour : argb) {
            auto found = indexOf.find(colour);
            if (found == indexOf.end()) {
                // Tested before a new index is made, so the index is at most 255 and fits its
                // byte. The 257th distinct colour ends the attempt.
                if (indexOf.size() == 256) return page;
                const uint8_t index = uint8_t(indexOf.size());
                std::memcpy(&palette[4 * index], &colour, 4);
                found = indexOf.emplace(colour, index).first;
            }
            indices.push_back(found->second);
        }
        // The layout is the full 1024-byte palette, unused places zero, then one index byte per
        // pixel.
        page.pixels = palette;
        page.pixels.insert(page.pixels.end(), indices.begin(), indices.end());
        break;
    }
    case kAnimImage_Dxt1:
        page.pixels = qzTextureWriter::Convert(QZ_DXT1, width, height, argb);
        break;
    case kAnimImage_Dxt5:
        page.pixels = qzTextureWriter::Convert(QZ_DXT5, width, height, argb);
        break;
    default:
        return page;
    }
    // Format and size are set only after the pixels, so an early return leaves the width at 0.
    page.format = format;
    page.width = width;
    page.height = height;
    return page;
}

// Builds the first picture as an ordinary DXT1 page, which also supplies bounds and quad, then
// appends the second picture's blocks and changes the format.
qzAnimPageSource qzAnimBankWriter::PageOfPictures(uint32_t format, uint32_t width, uint32_t height,
                                                  const std::vector<uint32_t>& first,
                                                  const std::vector<uint32_t>& second) {
    qzAnimPageSource page = PageOfPicture(kAnimImage_Dxt1, width, height, first);
    // On failure the size and pixels are cleared together, because Write checks the pixel count
    // against the size whenever the width is not 0.
    if (format < kAnimImage_Dxt1Pair || format > kAnimImage_Dxt1Dxt5 || page.width == 0) {
        page.width = page.height = 0;
        page.pixels.clear();
        return page;
    }
    std::vector<uint8_t> more =
        qzTextureWriter::Convert(format == kAnimImage_Dxt1Dxt5 ? QZ_DXT5 : QZ_DXT1, width, height, second);
    if (more.empty()) {
        page.width = page.height = 0;
        page.pixels.clear();
        return page;
    }
    page.pixels.insert(page.pixels.end(), more.begin(), more.end());
    page.format = format;
    return page;
}

// Texture coordinates are fractions of the page. A 16 x 32 region at (16, 0) of a 64 x 32 page
// gives corners (-8, 16) with (0.25, 0) and (8, -16) with (0.5, 1).
qzAnimQuad qzAnimBankWriter::QuadOfRegion(float x, float y, float w, float h, float pageWidth,
                                          float pageHeight) {
    return {-w / 2, h / 2,  x / pageWidth,       y / pageHeight,
            w / 2,  -h / 2, (x + w) / pageWidth, (y + h) / pageHeight};
}

qzAnimAnimationSource qzAnimBankWriter::Animation(const char* name, const std::vector<uint32_t>& pages,
                                                  float duration) {
    qzAnimAnimationSource animation;
    animation.nameHash = HashString(name, std::strlen(name));
    // All frames share one duration and start with an empty named set.
    for (uint32_t page : pages) animation.frames.push_back({page, duration, {}});
    return animation;
}
