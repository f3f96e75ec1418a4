/*
 * Turns an outline font and fixed English wording into the demo's bitmap font, banners, ending
 * pictures and text tables. Drawing goes through OutlineFace, which wraps a FreeType face: Load
 * renders a glyph into the face's single slot and returns its advance, and Paint then hands the
 * slot's inked pixels to a callback that clips and stores them. Since the next Load overwrites the
 * slot, a line is measured completely before its glyphs are loaded again and painted. Files
 * gathers the results as named byte arrays, while AddItemNames instead extends a text table its
 * caller owns.
 */
#include "tools/qzDemoTexts.h"

#include <algorithm>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "game/ui/CreditsScreen.h"
#include "game/ui/EndingPage.h"
#include "game/ui/TopHud.h"
#include "tools/qzAnimBankWriter.h"
#include "tools/qzTextureWriter.h"

namespace demo_texts {

// Built on the first call and shared afterwards. AddItemNames appends the keys in this order, so
// the order here decides the order of the new ids.
const std::vector<ItemName>& ItemNames() {
    static const std::vector<ItemName> names = {
        {"noneitem", "Nothing"},
        {"potion", "Potion"},
        {"potion3", "Potion x3"},
        {"magicvial", "Magic Vial"},
        {"magicvial3", "Magic Vial x3"},
        {"map", "Map"},
        {"fireball1", "Fireball"},
        {"fireball2", "Spitfire"},
        {"fireball3", "Flamethrower"},
        {"pball1", "Pike Ball"},
        {"pball2", "Pike Ball II"},
        {"pball3", "Pike Ball III"},
        {"crushpuff1", "Storm Puff"},
        {"crushpuff2", "Crush Puff"},
        {"crushpuff3", "Mega Puff"},
        {"hearts", "Heart Holders"},
        {"magicjams", "Magic Jams"},
        {"warpsquids", "Warp Squids"},
        {"monkeyform", "Monkey Form"},
        {"elephantform", "Elephant Form"},
        {"mermaidform", "Mermaid Form"},
        {"attractmagic", "Attract Magic"},
        {"magicfill", "Magic Fill"},
        {"silkycreme", "Silky Creme"},
        {"supersilkycreme", "Super Silky Creme"},
        {"puppy", "Puppy"},
        {"tastymeal", "Tasty Meal"},
        {"egg", "Egg"},
        {"towndeed", "Town Deed"},
        {"passport", "Passport"},
        {"beans", "Beans"},
        {"grinder", "Grinder"},
        {"fishnip", "Fishnip"},
        {"forestkey", "Forest Key"},
        {"explosives", "Explosives"},
        {"monkey1", "Monkey Upgrade"},
        {"elephant1", "Elephant Upgrade"},
        {"mermaid1", "Mermaid Upgrade"},
        {"halfkey1", "Left Key Half"},
        {"halfkey2", "Right Key Half"},
        {"magicseal", "Magic Seal"},
    };
    return names;
}

// Ids and texts are matched by position: the key goes in first, then each language is brought to
// one short of the ids so that its new text lands at the key's index. With 10 ids and a language
// of 7 texts, the first key makes 11 ids, the texts grow to 10 and the new one becomes the 11th.
// Keys are not compared with those already present, so a second call would append them all again.
void AddItemNames(qzLocTextSource& source) {
    for (const ItemName& name : ItemNames()) {
        source.ids.push_back(name.key);
        for (qzLocTextSource::Language& language : source.languages) {
            // Languages stored shorter than the ids list get their gaps as untranslated texts.
            language.texts.resize(source.ids.size() - 1);
            // The language is matched by its exact name; an empty text stands for an untranslated
            // one.
            language.texts.push_back(language.name == "English" ? name.english : "");
        }
    }
}

namespace {

// An outline font set to a pixel size, its glyphs rendered one at a time as 8-bit coverage.
class OutlineFace {
public:
    // FreeType reads the font from the caller's bytes without copying them, so outlineFont must
    // outlive this object. Failure throws nothing: it leaves m_face null, which Ok reports, and
    // the other methods may be called only when Ok is true.
    OutlineFace(const std::vector<uint8_t>& outlineFont, uint32_t pixels, std::string* error) {
        if (FT_Init_FreeType(&m_library) != 0) {
            m_library = nullptr;
            if (error) *error = "FreeType did not start";
            return;
        }
        // The steps run in order and stop at the first failure, so the size is set only on a face
        // that opened.
        if (outlineFont.empty() ||
            FT_New_Memory_Face(m_library, outlineFont.data(), FT_Long(outlineFont.size()), 0, &m_face) != 0 ||
            FT_Set_Pixel_Sizes(m_face, 0, FT_UInt(pixels)) != 0) {
            // A face that opened but refused the size is released here, and the null below keeps
            // the destructor from releasing it again.
            if (m_face) FT_Done_Face(m_face);
            m_face = nullptr;
            if (error) *error = "the outline font cannot be read";
        }
    }
    ~OutlineFace() {
        // The face goes first: closing the library destroys the faces still open in it, and the
        // handle would then dangle.
        if (m_face) FT_Done_Face(m_face);
        if (m_library) FT_Done_FreeType(m_library);
    }
    // A copy would hold the same two handles and release them a second time.
    OutlineFace(const OutlineFace&) = delete;
    OutlineFace& operator=(const OutlineFace&) = delete;

    bool Ok() const { return m_face != nullptr; }
    // FreeType gives scaled metrics in 64ths of a pixel, so the shift drops the fraction: 960
    // becomes 15.
    int32_t Ascent() const { return int32_t(m_face->size->metrics.ascender >> 6); }
    // The glyph of code rendered; its advance in whole pixels, 0 when it has none.
    int32_t Load(uint32_t code) {
        // FT_LOAD_RENDER leaves a coverage bitmap in the slot, ready for Paint.
        if (FT_Load_Char(m_face, code, FT_LOAD_RENDER) != 0) return 0;
        return int32_t(m_face->glyph->advance.x >> 6);
    }
    // Calls put(x, y, coverage) for the loaded glyph's inked pixels, its pen at (penX, baseline).
    template <class Put> void Paint(int32_t penX, int32_t baseline, Put put) const {
        // Rows lie pitch bytes apart, which can be more than the width. bitmap_top counts upwards
        // from the baseline while picture rows count downwards, hence the subtraction: with the
        // baseline at 14 and a top of 10, the first row lands at y 4. Positions are not clipped
        // here, so each callback must check them against its own picture.
        const FT_GlyphSlot slot = m_face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        for (uint32_t row = 0; row < bitmap.rows; ++row)
            for (uint32_t column = 0; column < bitmap.width; ++column)
                if (const uint8_t c = bitmap.buffer[int64_t(row) * bitmap.pitch + column])
                    put(penX + slot->bitmap_left + int32_t(column), baseline - slot->bitmap_top + int32_t(row), c);
    }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

// The ink over the plate by the glyph's coverage, the plate's alpha kept.
uint32_t Mix(uint32_t plate, uint32_t ink, uint8_t coverage) {
    // Only the plate's alpha is used; the ink's is ignored. Each colour channel is blended
    // separately: 100 under 200 at coverage 51 gives (100 * 204 + 200 * 51) / 255 = 120.
    uint32_t mixed = plate & 0xFF000000u;
    for (uint32_t shift : {0u, 8u, 16u}) {
        const uint32_t under = (plate >> shift) & 0xFF, over = (ink >> shift) & 0xFF;
        mixed |= ((under * (255u - coverage) + over * coverage) / 255u) << shift;
    }
    return mixed;
}

// Starts with one empty line, so the result is never empty. Two newlines in a row yield an empty
// line between them, which the ending labels use as a spacer.
std::vector<std::string> Lines(const char* text) {
    std::vector<std::string> lines(1);
    for (const char* c = text; *c; ++c) {
        if (*c == '\n') lines.emplace_back();
        else lines.back() += *c;
    }
    return lines;
}

// Adds up whole-pixel advances, the same ones the drawing loop steps by, so the centring agrees
// with what is drawn. Each byte is taken as one character code, and the cast keeps bytes above 127
// from turning negative.
int32_t LineWidth(OutlineFace& face, const std::string& line) {
    int32_t width = 0;
    for (const char c : line) width += face.Load(uint8_t(c));
    return width;
}

} // namespace

int32_t TextWidth(const std::vector<uint8_t>& outlineFont, const char* text, uint32_t textPixels) {
    OutlineFace face(outlineFont, textPixels, nullptr);
    if (!face.Ok()) return -1;
    int32_t widest = 0;
    for (const std::string& line : Lines(text)) widest = std::max(widest, LineWidth(face, line));
    return widest;
}

bool InkLabel(const std::vector<uint8_t>& outlineFont, std::vector<uint32_t>& pixels, uint32_t width,
              uint32_t height, const char* text, uint32_t textPixels, uint32_t ink, uint32_t linePixels) {
    OutlineFace face(outlineFont, textPixels, nullptr);
    // Both checks come before any pixel is written, so a false result leaves the picture as it
    // was.
    if (!face.Ok() || pixels.size() != size_t(width) * height) return false;
    const std::vector<std::string> lines = Lines(text);
    const uint32_t pitch = linePixels ? linePixels : textPixels;
    // The block of lines centred down, each line centred across and down its pitch.
    const int32_t top =
        (int32_t(height) - int32_t(pitch * lines.size())) / 2 + int32_t(pitch - textPixels) / 2;
    for (size_t line = 0; line < lines.size(); ++line) {
        const int32_t lineWidth = LineWidth(face, lines[line]);
        // Negative when the line is wider than the picture; the overhang is then cut equally on
        // both sides by the check in the callback.
        int32_t penX = (int32_t(width) - lineWidth) / 2;
        // For an ending picture, 384 rows, a pitch of 128 and 40-pixel text put top at 0 + 44, so
        // its three lines start at rows 44, 172 and 300.
        const int32_t baseline = top + int32_t(pitch * line) + face.Ascent();
        for (const char c : lines[line]) {
            const int32_t advance = face.Load(uint8_t(c));
            face.Paint(penX, baseline, [&](int32_t x, int32_t y, uint8_t coverage) {
                if (x < 0 || y < 0 || x >= int32_t(width) || y >= int32_t(height)) return;
                uint32_t& p = pixels[size_t(y) * width + size_t(x)];
                p = Mix(p, ink, coverage);
            });
            penX += advance;
        }
    }
    return true;
}

// The height is stored in a byte, so pixels must not exceed 255.
qzDsFontSource DrawDsFont(const std::vector<uint8_t>& outlineFont, uint32_t pixels, std::string* error) {
    OutlineFace face(outlineFont, pixels, error);
    if (!face.Ok()) return {};
    qzDsFontSource font;
    font.lineHeight = pixels;
    font.atlasWidthLog2 = 8;
    for (uint32_t code = 33; code <= 126; ++code) {
        const int32_t advance = face.Load(code);
        // A glyph without an advance would have an empty cell, and one above 255 would not fit the
        // byte that holds its width. Skipped codes are simply absent from the font.
        if (advance <= 0 || advance > 255) continue;
        qzDsFontGlyph glyph;
        glyph.codePoint = code;
        glyph.width = uint8_t(advance);
        glyph.height = uint8_t(pixels);
        glyph.pixels.assign(size_t(advance) * pixels, 0);
        // Every glyph is a cell of the line's height with the baseline at the font's ascent.
        face.Paint(0, face.Ascent(), [&](int32_t x, int32_t y, uint8_t coverage) {
            // Ink that overhangs the cell, such as a descender below the last row, is cut off. The
            // shift reduces coverage to 0..15: 255 becomes 15, and anything under 16 disappears.
            if (x >= 0 && x < advance && y >= 0 && y < int32_t(pixels))
                glyph.pixels[size_t(y) * size_t(advance) + size_t(x)] = uint8_t(coverage >> 4);
        });
        font.glyphs.push_back(std::move(glyph));
    }
    // The space is as wide as the first glyph kept, normally the exclamation mark, code 33.
    font.spaceAdvance = font.glyphs.empty() ? pixels / 2 : font.glyphs.front().width;
    if (font.glyphs.empty() && error) *error = "the outline font has no printable glyphs";
    return font;
}

// Draws a single line, unlike InkLabel: the text is not split at newlines.
std::vector<uint32_t> BannerPixels(const std::vector<uint8_t>& outlineFont, const char* text) {
    std::vector<uint32_t> pixels(size_t(kBannerWidth) * kBannerHeight, kBannerPlate);
    // A rim two pixels wide.
    for (uint32_t y = 0; y < kBannerHeight; ++y)
        for (uint32_t x = 0; x < kBannerWidth; ++x)
            if (x < 2 || y < 2 || x + 2 >= kBannerWidth || y + 2 >= kBannerHeight)
                pixels[size_t(y) * kBannerWidth + x] = kBannerInk;
    OutlineFace face(outlineFont, kBannerTextPixels, nullptr);
    if (!face.Ok()) return {};
    int32_t width = 0;
    for (const char* c = text; *c; ++c) width += face.Load(uint8_t(*c));
    int32_t penX = (int32_t(kBannerWidth) - width) / 2;
    // Centres the ascent in the plate, then lifts it by 4 pixels: an ascent of 52 gives (96 + 52)
    // / 2 - 4 = 70.
    const int32_t baseline = (int32_t(kBannerHeight) + face.Ascent()) / 2 - 4;
    for (const char* c = text; *c; ++c) {
        const int32_t advance = face.Load(uint8_t(*c));
        face.Paint(penX, baseline, [&](int32_t x, int32_t y, uint8_t coverage) {
            // Keeps the text off the two-pixel rim as well as inside the picture.
            if (x < 2 || y < 2 || x + 2 >= int32_t(kBannerWidth) || y + 2 >= int32_t(kBannerHeight)) return;
            uint32_t& p = pixels[size_t(y) * kBannerWidth + size_t(x)];
            p = Mix(p, kBannerInk, coverage);
        });
        penX += advance;
    }
    return pixels;
}

// Files pairs each text with the HUD's texture name of the same index, so reordering them would
// put names on the wrong banners.
const std::vector<const char*>& BannerTexts() {
    static const std::vector<const char*> texts = {
        "The Lighthouse", "Brindleport",  "Pumpkin Fields", "Lilac Fields",   "Tangle Forest",
        "Polyp Bay",      "March Desert", "Desert Pass",    "Mermaid Cliffs", "Sunken Cavern",
    };
    return texts;
}

const std::vector<const char*>& CreditLines() {
    // Yellow titles, magenta roles, white names; the blank lines before the last one carry the list off
    // the top while the last line waits alone, so nothing is left under the completion page.
    static const std::vector<const char*> lines = {
        "!#THE END",
        "~~",
        "@#Engine",
        "~#Petra Voskel",
        "@#Game and levels",
        "~#Ines Kaldrup",
        "~#Tomas Everlin",
        "@#Menus, HUD and text",
        "~#Wren Castillo-Abe",
        "@#Tools and demo data",
        "~#Dagny Holmquart",
        "@#Tests and end-to-end runs",
        "~#Mira Oyelaran",
        "@#Build, layers and fuzzing",
        "~#Sol Haverkamp",
        "~~",
        "!#Made with the project's own tools",
        "~~",
        "~~",
        "~~",
        "~~",
        "~~",
        "~~",
        "$#Thank you for playing",
    };
    return lines;
}

std::vector<uint8_t> CreditsTable() {
    qzLocTextSource source;
    source.languages = {{"English", {}}};
    // Keys follow the line's position, so inserting a credit line renumbers the ones after it.
    for (size_t i = 0; i < CreditLines().size(); ++i) {
        source.ids.push_back("credits" + std::to_string(i));
        source.languages[0].texts.push_back(CreditLines()[i]);
    }
    return WriteLocText(source);
}

const char* EndingLabel(uint32_t ending) {
    static constexpr const char* kLabels[4] = {
        "A hero's ending\n\nTHE END - press Space", "The collector's ending\n\nTHE END - press Space",
        "Swift and greedy\n\nTHE END - press Space", "The swift ending\n\nTHE END - press Space"};
    return ending < 4 ? kLabels[ending] : "";
}

std::vector<uint32_t> EndingPixels(uint32_t ending, const std::vector<uint8_t>& outlineFont) {
    // The colour wraps past the fourth ending while EndingLabel returns an empty text, so ending 5
    // would get the second colour and no label.
    std::vector<uint32_t> pixels(size_t(kEndingWidth) * kEndingHeight, kEndingColours[ending % 4]);
    // A sun over a dark horizon; the ending's name in the sky, the way on below the horizon.
    for (uint32_t y = 0; y < kEndingHeight; ++y)
        for (uint32_t x = 0; x < kEndingWidth; ++x) {
            // Signed, because unsigned differences would wrap left of and above the centre. The
            // sun's radius of 56 around row 192 ends well above the horizon at row 288.
            const int32_t dx = int32_t(x) - int32_t(kEndingWidth / 2),
                          dy = int32_t(y) - int32_t(kEndingHeight / 2);
            if (y >= kEndingHeight * 3 / 4)
                pixels[size_t(y) * kEndingWidth + x] = kEndingGround;
            else if (dx * dx + dy * dy < 56 * 56)
                pixels[size_t(y) * kEndingWidth + x] = kEndingSun;
        }
    // The result is ignored on purpose: without a readable font the picture is returned
    // unlabelled. A pitch of a third of the height places the label's third line below the
    // horizon.
    InkLabel(outlineFont, pixels, kEndingWidth, kEndingHeight, EndingLabel(ending), kEndingLabelPixels,
             kLabelInk, kEndingHeight / 3);
    return pixels;
}

std::vector<uint8_t> EndingsBank(const std::vector<uint8_t>& outlineFont) {
    qzAnimBankSource bank;
    for (uint32_t ending = 0; ending < 4; ++ending) {
        bank.pages.push_back(qzAnimBankWriter::PageOfPicture(kAnimImage_Argb, kEndingWidth, kEndingHeight,
                                                             EndingPixels(ending, outlineFont)));
        // Pages and animations are added in step, so the ending's number is also the index of its
        // page.
        bank.animations.push_back(qzAnimBankWriter::Animation(EndingPage::kPictures[ending], {ending}, 1.0f));
    }
    return qzAnimBankWriter::Write(bank);
}

// With an unreadable font, the font and banner entries keep their names but hold no bytes, while
// the credits' table and the unlabelled endings are still written.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files(const std::vector<uint8_t>& outlineFont) {
    const qzDsFontSource font = DrawDsFont(outlineFont, kEndingFontPixels, nullptr);
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
        {kEndingFontName, font.glyphs.empty() ? std::vector<uint8_t>() : WriteDsFont(font)}};
    for (uint32_t i = 0; i < BannerTexts().size(); ++i) {
        const std::vector<uint32_t> pixels = BannerPixels(outlineFont, BannerTexts()[i]);
        files.emplace_back(hud::TopHud::BannerTexture(i), pixels.empty() ? std::vector<uint8_t>()
                                                          : qzTextureWriter::WritePicture(QZ_ARGB, kBannerWidth,
                                                                                          kBannerHeight, pixels));
    }
    files.emplace_back(CreditsScreen::kTableName, CreditsTable());
    files.emplace_back("endings.anb", EndingsBank(outlineFont));
    return files;
}

} // namespace demo_texts
