/*
 * Opens font files through FreeType, shares them in one global linked list and rasterises their
 * glyphs on demand. Get finds or adds a list entry and, once the file's bytes have arrived, has
 * TryOpen make the face; BuildGlyph then fills the glyph cache that GlyphAt reads. The list, the
 * FreeType library and the opening and closing of faces are covered by one spin lock. FreeList
 * takes entries out again, whether they loaded, failed or are still waiting.
 */
#include "engine/text/qzFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include <cstring>
#include <new>
#include <vector>

#include "engine/core/qzLog.h"
#include "engine/core/qzReportOnce.h"
#include "engine/core/qzServices.h"
#include "engine/render/qzTexture.h"
#include "engine/resource/qzResourceHandle.h"
#include "engine/resource/qzResourceManager.h"
#include "sys/os/os.h"

namespace {

// The global font list. FreeType's library object is not thread-safe either, so faces are opened and
// closed under the same lock.
struct FontList {
    qzFont* head = nullptr;
    qzFont* tail = nullptr;
    uint32_t count = 0;
    uint32_t lock = 0;
    // Started by the first TryOpen that needs it and closed by ReleaseAll; a later Get can start
    // it again.
    FT_Library library = nullptr;
};
FontList g_fonts;

// The lock is not recursive: code that runs while it is held, such as TryOpen or the destructor,
// would hang if it called Get, Count or FreeList.
void Lock() {
    while (sys::AtomicCompareExchange(g_fonts.lock, 1u, 0u) != 0u) sys::YieldThread();
}
void Unlock() {
    sys::AtomicStore(g_fonts.lock, 0u);
}

// Sizes of 0 and below become 1, large ones stop at 65535. The font keeps the size as requested,
// so sizes 0 and 1 are two list entries with equally large faces.
int32_t ClampPixelSize(int32_t size) {
    if (size <= 0) return 1;
    return size > 65534 ? 65535 : size;
}

} // namespace

// The name is copied with its ending zero, so the caller's string need not outlive the call.
qzFont::qzFont(const char* name, int32_t pixelSize, int32_t emboldening)
    : m_pixelSize(pixelSize), m_emboldening(emboldening) {
    const size_t length = std::strlen(name);
    m_name = new char[length + 1];
    std::memcpy(m_name, name, length + 1);
}

// The face reads straight from the resource's bytes, so it must be closed before the handle is
// released. Runs under the list lock, from FreeList.
qzFont::~qzFont() {
    for (uint32_t i = 0; i < m_glyphCount; ++i) delete m_glyphs[i];
    delete[] m_glyphs;
    if (m_face) FT_Done_Face(m_face);
    if (m_handle) m_manager->Release(m_handle);
    delete[] m_name;
}

qzFont* qzFont::Get(const char* name, int32_t pixelSize, int32_t emboldening) {
    if (!name) return nullptr;
    Lock();
    qzFont* font = g_fonts.head;
    for (; font; font = font->m_next) {
        if (font->m_pixelSize == pixelSize && font->m_emboldening == emboldening &&
            std::strcmp(font->m_name, name) == 0)
            break;
    }
    if (!font) {
        font = new qzFont(name, pixelSize, emboldening);
        font->m_manager = qzServices::ResourceManager();
        if (font->m_manager) font->m_handle = font->m_manager->Acquire(name);
        // Also reached without a resource manager, as the handle is then still null. The failed
        // font joins the list all the same, so later requests find it and do not try to acquire
        // the file again.
        if (!font->m_handle) {
            if (qzReportOnce::FirstForFile(name, nullptr, 0))
                qzPrintf("qzFont::Get(ERROR) : no resource for font \"%s\"\n", name);
            font->m_failed = 1;
        }
        font->m_prev = g_fonts.tail;
        (g_fonts.tail ? g_fonts.tail->m_next : g_fonts.head) = font;
        g_fonts.tail = font;
        ++g_fonts.count;
    }
    // A file still being read is opened by the first request after its bytes arrive.
    if (!font->m_loaded && !font->m_failed) font->TryOpen();
    // Null covers both a failed font and one still waiting for its file; for the latter, asking
    // again later can succeed.
    qzFont* result = font->m_loaded ? font : nullptr;
    Unlock();
    return result;
}

void qzFont::TryOpen() {
    // Neither flag is set here, which is what lets the next Get try again.
    if (!m_handle->IsLoaded()) return;
    if (!g_fonts.library && FT_Init_FreeType(&g_fonts.library) != 0) {
        g_fonts.library = nullptr;
        qzPrintf("qzFont::Get(ERROR) : FreeType could not start\n");
        m_failed = 1;
        return;
    }
    // Each size of a broken file is a font of its own: the file is said once between them.
    const auto firstFault = [this] {
        return qzReportOnce::FirstForFile(m_name, m_handle->data, m_handle->size);
    };
    if (!m_handle->data || m_handle->size == 0) {
        if (firstFault()) qzPrintf("qzFont::Get(ERROR) : font file \"%s\" is missing or empty\n", m_name);
        m_failed = 1;
        return;
    }
    FT_Open_Args args{};
    args.flags = FT_OPEN_MEMORY;
    // FreeType does not copy this memory: the handle has to be held as long as the face is open.
    args.memory_base = m_handle->data;
    args.memory_size = FT_Long(m_handle->size);
    // Face index 0 takes the first face of a font collection.
    FT_Error error = FT_Open_Face(g_fonts.library, &args, 0, &m_face);
    if (error != 0) {
        m_face = nullptr;
        if (firstFault())
            qzPrintf("qzFont::Get(ERROR) : \"%s\" is not a font FreeType can open (error %d)\n", m_name,
                     error);
        m_failed = 1;
        return;
    }
    // FreeType wants 26.6 fixed point, 64 units to the pixel: 24 pixels become 1536. With no
    // resolution in the request, the size is taken as pixels and not as points.
    const FT_Long size = FT_Long(ClampPixelSize(m_pixelSize)) * 64;
    FT_Size_RequestRec request{};
    request.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
    request.width = size;
    request.height = size;
    error = FT_Request_Size(m_face, &request);
    if (error != 0 || m_face->num_glyphs <= 0) {
        if (firstFault())
            qzPrintf("qzFont::Get(ERROR) : \"%s\" cannot be sized to %d pixels (error %d)\n", m_name,
                     m_pixelSize, error);
        FT_Done_Face(m_face);
        // Cleared so that the destructor does not close the face a second time.
        m_face = nullptr;
        m_failed = 1;
        return;
    }
    m_glyphCount = uint32_t(m_face->num_glyphs);
    // The parentheses set every slot to null, which marks a glyph as not built.
    m_glyphs = new qzFontGlyph*[m_glyphCount]();
    m_loaded = 1;
}

uint32_t qzFont::GlyphIndex(uint32_t codePoint) const {
    return m_face ? FT_Get_Char_Index(m_face, codePoint) : 0;
}

const qzFontGlyph* qzFont::GlyphAt(uint32_t glyphIndex) const {
    return glyphIndex < m_glyphCount ? m_glyphs[glyphIndex] : nullptr;
}

// Code points that map to the same glyph index share one cached glyph. The face has a single glyph
// slot, which the next load overwrites, so all that is needed from it is taken before returning.
const qzFontGlyph* qzFont::BuildGlyph(uint32_t codePoint) {
    if (!m_loaded) return nullptr;
    const uint32_t index = GlyphIndex(codePoint);
    if (index >= m_glyphCount) return nullptr;
    if (m_glyphs[index]) return m_glyphs[index];

    FT_Error error = FT_Load_Glyph(m_face, index, FT_LOAD_DEFAULT);
    if (error == 0) error = FT_Render_Glyph(m_face->glyph, FT_RENDER_MODE_NORMAL);
    if (error != 0) {
        if (m_glyphFault.First(m_name, m_handle->data, m_handle->size))
            qzPrintf("qzFont::BuildGlyph(ERROR) : \"%s\" cannot render glyph %u (U+%04X, error %d)\n", m_name,
                     index, codePoint, error);
        // Nothing is cached on failure, so a later request tries this glyph again.
        return nullptr;
    }
    ++m_rasterised;
    FT_GlyphSlot slot = m_face->glyph;
    FT_Bitmap* bitmap = &slot->bitmap;
    FT_Bitmap converted;
    // Set up even when no conversion follows, because FT_Bitmap_Done below runs in either case.
    FT_Bitmap_Init(&converted);
    // A glyph with no pixels, such as a space, skips this and is still cached for its advance.
    if (bitmap->buffer && bitmap->width > 0 && bitmap->rows > 0) {
        if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY) {
            // Bitmap strikes come as 1-bit or other depths: bring them to 8-bit coverage.
            if (FT_Bitmap_Convert(g_fonts.library, bitmap, &converted, 1) == 0) {
                // Conversion leaves values from 0 to num_grays - 1. For 1-bit pixels levels is 1
                // and 1 becomes 255; with 4 grays levels is 3 and 1 becomes 85.
                const int levels = converted.num_grays > 1 ? converted.num_grays - 1 : 1;
                for (size_t i = 0; i < size_t(converted.rows) * size_t(converted.pitch); ++i)
                    converted.buffer[i] = uint8_t(converted.buffer[i] * 255 / levels);
                bitmap = &converted;
            } else {
                // The glyph is still built, with its advance but without a texture.
                bitmap = nullptr;
            }
        }
        if (bitmap && m_emboldening > 0) {
            // Strength is in 26.6 units as well: 2 pixels become 128. Emboldening enlarges the
            // bitmap, so width and height are read after it. If it fails, the glyph is still built
            // from the bitmap.
            const FT_Pos strength = FT_Pos(m_emboldening) * 64;
            // Some drivers (BDF) point the slot at the face's own glyph data: emboldening reallocates the
            // buffer, so the slot must own a copy first or the face would free it a second time.
            if (((bitmap == &slot->bitmap && FT_GlyphSlot_Own_Bitmap(slot) != 0) ||
                 FT_Bitmap_Embolden(g_fonts.library, bitmap, strength, strength) != 0) &&
                m_glyphFault.First(m_name, m_handle->data, m_handle->size))
                qzPrintf("qzFont::BuildGlyph(ERROR) : \"%s\" cannot embolden glyph %u\n", m_name, index);
        }
    }

    qzFontGlyph* glyph = new qzFontGlyph;
    // The advance is in 26.6 units and a world unit is 64 pixels, hence 64 x 64 = 4096. An advance
    // of 640 is 10 pixels, or 0.15625 world units.
    glyph->advance = float(slot->advance.x) / 4096.0f;
    glyph->lsbDelta = int32_t(slot->lsb_delta);
    glyph->rsbDelta = int32_t(slot->rsb_delta);
    if (bitmap && bitmap->buffer && bitmap->width > 0 && bitmap->rows > 0 &&
        bitmap->width + 2 <= qzTexture::kMaxSide && bitmap->rows + 2 <= qzTexture::kMaxSide) {
        const uint32_t w = bitmap->width, h = bitmap->rows;
        glyph->SetBitmapMetrics(slot->bitmap_left, slot->bitmap_top, w, h);
        const uint32_t texW = qzFontGlyph::TextureWidth(w), texH = qzFontGlyph::TextureHeight(h);
        std::vector<uint8_t> texels(size_t(texW) * texH);
        // A negative pitch means the rows run bottom-up from the buffer's last row.
        const uint8_t* firstRow =
            bitmap->pitch >= 0 ? bitmap->buffer : bitmap->buffer + ptrdiff_t(h - 1) * -bitmap->pitch;
        // The pitch keeps its sign to match firstRow. With 3 rows and a pitch of -8, the first row
        // starts at byte 16 and the next ones at 8 and 0.
        qzFontGlyph::FillTexels(texels.data(), firstRow, bitmap->pitch, w, h);
        glyph->texture = new qzTexture;
        glyph->texture->Create(texels.data(), texW, texH, QZ_BYTE, 1);
    }
    // Must come after FillTexels, since firstRow may point into the converted bitmap.
    FT_Bitmap_Done(g_fonts.library, &converted);
    // From here the font owns the glyph and deletes it in its destructor.
    m_glyphs[index] = glyph;
    return glyph;
}

bool qzFont::HasKerning() const {
    return m_face && FT_HAS_KERNING(m_face);
}

// The default mode gives scaled, grid-fitted distances: -64 moves the right glyph one pixel
// closer. A failed lookup counts as no kerning.
int32_t qzFont::Kerning(uint32_t leftGlyphIndex, uint32_t rightGlyphIndex) const {
    if (!HasKerning()) return 0;
    FT_Vector delta{};
    if (FT_Get_Kerning(m_face, leftGlyphIndex, rightGlyphIndex, FT_KERNING_DEFAULT, &delta) != 0) return 0;
    return int32_t(delta.x);
}

int32_t qzFont::SizeHeight() const {
    return m_face ? int32_t(m_face->size->metrics.height) : 0;
}
int32_t qzFont::SizeAscender() const {
    return m_face ? int32_t(m_face->size->metrics.ascender) : 0;
}
int32_t qzFont::SizeDescender() const {
    return m_face ? int32_t(m_face->size->metrics.descender) : 0;
}

void qzFont::AddUse() {
    sys::AtomicIncrement(m_useCount);
}
void qzFont::RemoveUse() {
    if (sys::AtomicDecrement(m_useCount) < 0) {
        qzPrintf("qzFont::RemoveUse(ERROR) : \"%s\" released more often than used\n", m_name);
        // FreeList spares any font whose count is not exactly 0, so a count left at -1 would keep
        // this one from ReleaseUnused.
        sys::AtomicStore(m_useCount, 0);
    }
}
int32_t qzFont::UseCount() const {
    return sys::AtomicLoad(m_useCount);
}

// Counts list entries, including fonts that failed or are still waiting for their file.
uint32_t qzFont::Count() {
    Lock();
    const uint32_t count = g_fonts.count;
    Unlock();
    return count;
}

// Failed fonts go as well, so a later Get tries their file afresh.
void qzFont::FreeList(bool onlyUnused) {
    Lock();
    for (qzFont* font = g_fonts.head; font;) {
        // Read before the font is deleted, as the link goes with it.
        qzFont* next = font->m_next;
        if (!onlyUnused || font->UseCount() == 0) {
            (font->m_prev ? font->m_prev->m_next : g_fonts.head) = font->m_next;
            (font->m_next ? font->m_next->m_prev : g_fonts.tail) = font->m_prev;
            --g_fonts.count;
            delete font;
        }
        font = next;
    }
    // Closed after the loop, when no face is left. With onlyUnused, fonts in use may still have
    // faces that depend on the library.
    if (!onlyUnused && g_fonts.library) {
        FT_Done_FreeType(g_fonts.library);
        g_fonts.library = nullptr;
    }
    Unlock();
}

void qzFont::ReleaseUnused() {
    FreeList(true);
}

// Use counts are not looked at: pointers to fonts or glyphs kept by their users dangle after this.
void qzFont::ReleaseAll() {
    FreeList(false);
}
