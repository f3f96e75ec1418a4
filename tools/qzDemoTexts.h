// The demo data's texts beyond the conversations: the names the subscreen shows for its items (added to
// "tavinkatext.loctext"), the ending page's bitmap font and the area banners, drawn from the outline font,
// the credits' lines and the ending pictures.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/qzDsFontWriter.h"
#include "tools/qzLocTextWriter.h"

namespace demo_texts {

constexpr const char* kEndingFontName = "entersansman16b.dsfont";
constexpr uint32_t kEndingFontPixels = 16;

struct ItemName {
    const char* key;
    const char* english;
};
// Every key the carousel and the shop look names up by, with its English name.
const std::vector<ItemName>& ItemNames();
// Adds the item names to a table: English texts, left untranslated in its other languages.
void AddItemNames(qzLocTextSource& source);

// A bitmap font of the printable ASCII characters (space aside: the font's advance) drawn from an outline
// font, every glyph a cell of its advance by pixels rows; empty, with the reason in error, when the
// outline font cannot be read.
qzDsFontSource DrawDsFont(const std::vector<uint8_t>& outlineFont, uint32_t pixels, std::string* error);

// The area banners the HUD shows on a first visit: the name on a plate, 0xAARRGGBB.
constexpr uint32_t kBannerWidth = 512, kBannerHeight = 96, kBannerTextPixels = 56;
constexpr uint32_t kBannerPlate = 0xFF1E2A48u, kBannerInk = 0xFFF0D890u;
// The banners' names in the HUD's banner order.
const std::vector<const char*>& BannerTexts();
// A banner's pixels, rows top first; empty when the outline font cannot be read.
std::vector<uint32_t> BannerPixels(const std::vector<uint8_t>& outlineFont, const char* text);

// The menus' labels' ink: a pale cream no plate or particle of the menus is drawn in.
constexpr uint32_t kLabelInk = 0xFFF4ECD8u;
// Draws text centred on a width x height picture (rows top first, 0xAARRGGBB), lines split at '\n',
// linePixels apart (textPixels when 0) and each centred down its line, the ink mixed over each pixel by the
// glyph's coverage; false, the picture untouched, when the outline font cannot be read.
bool InkLabel(const std::vector<uint8_t>& outlineFont, std::vector<uint32_t>& pixels, uint32_t width,
              uint32_t height, const char* text, uint32_t textPixels, uint32_t ink, uint32_t linePixels = 0);
// The widest line of text at textPixels, in pixels; -1 when the outline font cannot be read.
int32_t TextWidth(const std::vector<uint8_t>& outlineFont, const char* text, uint32_t textPixels);

// The credits' lines (credits0, credits1, ...), each with its colour and alignment prefixes, in English.
const std::vector<const char*>& CreditLines();
// "tavinkacredits.loctext": the credit lines under their keys.
std::vector<uint8_t> CreditsTable();

// "endings.anb": one picture for each ending the page can choose, its colours telling them apart, each
// naming its ending and how to go on, drawn from the outline font (unlabelled without it).
constexpr uint32_t kEndingWidth = 512, kEndingHeight = 384, kEndingLabelPixels = 40;
// The ending pictures' ground colours, in the page's ending order; the sun and the horizon.
constexpr uint32_t kEndingColours[4] = {0xFF3C6CC8u, 0xFFC84C3Cu, 0xFF7C4CB4u, 0xFFE8C040u};
constexpr uint32_t kEndingSun = 0xFFF8D070u, kEndingGround = 0xFF202830u;
// What an ending's picture says (empty past the fourth).
const char* EndingLabel(uint32_t ending);
// An ending's pixels, rows top first.
std::vector<uint32_t> EndingPixels(uint32_t ending, const std::vector<uint8_t>& outlineFont);
std::vector<uint8_t> EndingsBank(const std::vector<uint8_t>& outlineFont = {});

// (asset name, bytes): the ending page's font, the banners, the credits' table and the endings' bank; empty files when the outline font cannot
// be read.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files(const std::vector<uint8_t>& outlineFont);

} // namespace demo_texts
