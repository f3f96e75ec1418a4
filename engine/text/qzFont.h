// Outline fonts (TrueType and OpenType files from the paks, such as "_fonts:inconsolata.otf") through
// FreeType. A qzFont is one face at one pixel size and one emboldening strength; fonts are shared through
// one global list guarded by a spin lock, so Get may be called from any thread. Glyphs are rasterised
// once, on first use, each into its own 8-bit texture, and cached by glyph index. Building glyphs,
// drawing and freeing happen on the engine thread.
//
// Fonts are freed in bulk (ReleaseUnused at a state change, ReleaseAll at shutdown). A user that keeps
// pointers to a font or its glyphs across frames holds a use (AddUse/RemoveUse): ReleaseUnused leaves
// such fonts alone.
#pragma once

#include <cstdint>

#include "engine/core/qzReportOnce.h"
#include "engine/text/qzFontGlyph.h"

class qzResourceManager;
struct qzResourceHandle;
struct FT_FaceRec_;

class qzFont {
public:
    // The font of that name (exact bytes), pixel size and emboldening strength (pixels, 0 = none),
    // created on first request. None when the file cannot be opened as a font (said in one line for the
    // file, whichever sizes ask for it; that font keeps refusing every later request) or, for a file
    // still being read, until its bytes are there.
    static qzFont* Get(const char* name, int32_t pixelSize, int32_t emboldening = 0);
    // Frees every font nobody holds a use of.
    static void ReleaseUnused();
    // Frees every font.
    static void ReleaseAll();
    // Fonts in the global list.
    static uint32_t Count();

    // Makes sure the glyph of codePoint is in the cache (rasterised once); the glyph, or none when the
    // face could not load or render it. Code points without a glyph give the face's glyph 0.
    const qzFontGlyph* BuildGlyph(uint32_t codePoint);
    // The cached glyph of a glyph index, none when not built (or out of range).
    const qzFontGlyph* GlyphAt(uint32_t glyphIndex) const;
    // The cached glyph of a code point, none when not built.
    const qzFontGlyph* FindGlyph(uint32_t codePoint) const { return GlyphAt(GlyphIndex(codePoint)); }
    // FreeType's glyph index of a code point (0: none, or no charmap).
    uint32_t GlyphIndex(uint32_t codePoint) const;

    // Kerning between two glyph indices in 26.6 units (0 when the face has none).
    bool HasKerning() const;
    int32_t Kerning(uint32_t leftGlyphIndex, uint32_t rightGlyphIndex) const;

    // The face's metrics at this size, 26.6 units (divide by 4096 for world units).
    int32_t SizeHeight() const;
    int32_t SizeAscender() const;
    int32_t SizeDescender() const; // negative below the baseline

    void AddUse();
    void RemoveUse();
    int32_t UseCount() const;

    const char* Name() const { return m_name; }
    int32_t PixelSize() const { return m_pixelSize; }
    int32_t Emboldening() const { return m_emboldening; }
    bool IsLoaded() const { return m_loaded != 0; }
    uint32_t GlyphCount() const { return m_glyphCount; }
    // Glyphs rasterised so far (each at most once).
    uint32_t RasterisedCount() const { return m_rasterised; }
    FT_FaceRec_* Face() const { return m_face; }

private:
    qzFont(const char* name, int32_t pixelSize, int32_t emboldening);
    // Unlinks nothing: the caller has taken the font out of the list.
    ~qzFont();
    qzFont(const qzFont&) = delete;
    qzFont& operator=(const qzFont&) = delete;

    // Opens and sizes the face once the file's bytes are there; sets m_loaded or m_failed.
    void TryOpen();
    static void FreeList(bool onlyUnused);

    qzFont* m_prev = nullptr;
    qzFont* m_next = nullptr;
    qzResourceManager* m_manager = nullptr; // the one the handle came from
    qzResourceHandle* m_handle = nullptr;
    int32_t m_pixelSize = 0;
    int32_t m_emboldening = 0;
    uint8_t m_loaded = 0;
    uint8_t m_failed = 0;
    FT_FaceRec_* m_face = nullptr;
    char* m_name = nullptr;
    qzFontGlyph** m_glyphs = nullptr;
    uint32_t m_glyphCount = 0;
    uint32_t m_rasterised = 0;
    int32_t m_useCount = 0;
    qzReportOnce m_glyphFault; // a glyph that could not be rendered or emboldened was said
};
