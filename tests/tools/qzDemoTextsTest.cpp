#include "tools/qzDemoTexts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/core/qzHash.h"
#include "engine/render/qzAnimBank.h"
#include "engine/render/qzAnimBankCache.h"
#include "game/ui/CreditsScreen.h"
#include "game/ui/DsFont.h"
#include "game/ui/EndingPage.h"
#include "game/ui/ItemCarousel.h"
#include "game/ui/LocTable.h"
#include "game/ui/SubscreenPanel.h"
#include "game/ui/TopHud.h"
#include "tests/engine/render/AnimBankTestSupport.h"
#include "tests/tools/DemoLabelInk.h"
#include "tests/tools/DemoOutlineFont.h"
#include "tools/qzDemoTown.h"

namespace demo_texts_test {

using demo_outline::kOutlineFont;
using demo_outline::ReadOutlineFont;

// Every key the panel looks a name up by: the carousel's and the shop's.
std::set<std::string> PanelNameKeys() {
    std::set<std::string> keys;
    for (uint32_t id = 0; id < 256; ++id) {
        if (const char* key = ItemCarouselEntry::NameKey(uint8_t(id))) keys.insert(key);
        if (const char* key = SubscreenPanel::ShopNameKey(uint8_t(id))) keys.insert(key);
    }
    return keys;
}

// The demo's string table names every item the panel can show, in English, each with a name of its
// own; the other language leaves them untranslated rather than shifting its texts.
TEST(DemoTexts, TheStringTableNamesEveryPanelItem) {
    std::vector<uint8_t> strings = demo_town::StringTable();
    LocTable table;
    ASSERT_TRUE(table.Open(strings.data(), strings.size()));
    const std::set<std::string> keys = PanelNameKeys();
    ASSERT_GE(keys.size(), 40u);
    std::set<std::string> names;
    for (const std::string& key : keys) {
        const char* english = table.Lookup(key.c_str(), "English");
        EXPECT_NE(english, LocTable::kStringIdNotFound) << key;
        EXPECT_NE(english, LocTable::kNoTranslation) << key;
        EXPECT_GT(std::strlen(english), 0u) << key;
        EXPECT_TRUE(names.insert(english).second) << key << " shares its name " << english;
        EXPECT_EQ(table.Lookup(key.c_str(), "French"), LocTable::kNoTranslation) << key;
    }
    // The table's own texts stay where they were.
    EXPECT_STREQ(table.Lookup("MENU_START", "English"), "Start");
    EXPECT_STREQ(table.Lookup("MENU_START", "French"), "Commencer");
    EXPECT_STREQ(table.Lookup("fireball1", "English"), "Fireball");
    EXPECT_STREQ(table.Lookup("magicjams", "English"), "Magic Jams");
}

// Added to a table with languages shorter than its ids, the names land on their own ids.
TEST(DemoTexts, ItemNamesPadLanguagesThatEndEarly) {
    qzLocTextSource source;
    source.ids = {"a", "b"};
    source.languages = {{"English", {"A"}}, {"German", {}}};
    demo_texts::AddItemNames(source);
    std::vector<uint8_t> bytes = WriteLocText(source);
    LocTable table;
    ASSERT_TRUE(table.Open(bytes.data(), bytes.size()));
    EXPECT_STREQ(table.Lookup("a", "English"), "A");
    EXPECT_EQ(table.Lookup("b", "English"), LocTable::kNoTranslation);
    EXPECT_STREQ(table.Lookup("egg", "English"), "Egg");
    EXPECT_EQ(table.Lookup("egg", "German"), LocTable::kNoTranslation);
}

// The ending page's font opens, holds a glyph of its own for every printable character with ink in
// the letters, and sizes lines by its pixel height; an unreadable outline font gives no file.
TEST(DemoTexts, TheEndingFontIsDrawnFromTheOutlineFont) {
    const std::vector<uint8_t> outline = ReadOutlineFont();
    ASSERT_FALSE(outline.empty()) << kOutlineFont;
    auto files = demo_texts::Files(outline);
    ASSERT_EQ(files.size(), 13u);
    EXPECT_EQ(files[0].first, "entersansman16b.dsfont");
    std::vector<uint8_t>& bytes = files[0].second;
    DsFont font;
    ASSERT_TRUE(font.Open(bytes.data(), bytes.size(), "entersansman16b.dsfont"));
    EXPECT_EQ(font.LineHeight(), demo_texts::kEndingFontPixels);
    EXPECT_EQ(font.GlyphCount(), 94u);
    for (uint32_t c = 33; c <= 126; ++c) EXPECT_TRUE(font.HasGlyph(c)) << c;
    EXPECT_FALSE(font.HasGlyph(0xE9));
    EXPECT_GT(font.SpaceAdvance(), 0u);
    // A letter has ink, and more of it than a full stop.
    const auto ink = [&](uint32_t c) {
        const DsGlyph g = font.FindGlyph(c);
        int sum = 0;
        for (uint32_t i = 0; i < uint32_t(g.height) * ((g.width + 1u) / 2); ++i)
            sum += (g.bitmap[i] & 15) + (g.bitmap[i] >> 4);
        return sum;
    };
    EXPECT_GT(ink('M'), ink('.'));
    EXPECT_GT(ink('.'), 0);
    // The names it draws measure wider than one glyph.
    EXPECT_GT(MeasureText("Magic Jams", ~0u, font), int32_t(font.FindGlyph('M').width) * 5);

    std::string error;
    EXPECT_TRUE(demo_texts::DrawDsFont({1, 2, 3}, 16, &error).glyphs.empty());
    EXPECT_FALSE(error.empty());
    // Without the outline font the font and the banners come out empty: the builder refuses them.
    const auto unread = demo_texts::Files({});
    for (size_t i = 0; i < 11; ++i) EXPECT_TRUE(unread.at(i).second.empty()) << unread[i].first;
}

// Each area the HUD names has its banner under the HUD's texture name: a rimmed plate with its name
// inked across the middle, the names telling the banners apart.
TEST(DemoTexts, EveryAreaBannerShowsItsName) {
    const std::vector<uint8_t> outline = ReadOutlineFont();
    ASSERT_FALSE(outline.empty()) << kOutlineFont;
    const auto files = demo_texts::Files(outline);
    ASSERT_EQ(demo_texts::BannerTexts().size(), 10u);
    for (uint32_t i = 0; i < 10; ++i) {
        ASSERT_LT(i + 1, files.size());
        EXPECT_EQ(files[i + 1].first, hud::TopHud::BannerTexture(i));
        EXPECT_FALSE(files[i + 1].second.empty());
        if (i > 0) {
            EXPECT_NE(files[i + 1].second, files[i].second) << "banners " << i - 1 << " and " << i;
        }
    }
    using demo_texts::kBannerHeight, demo_texts::kBannerWidth;
    const auto inked = [](const std::vector<uint32_t>& pixels, uint32_t top, uint32_t bottom) {
        int n = 0;
        for (uint32_t y = top; y < bottom; ++y)
            for (uint32_t x = 4; x + 4 < kBannerWidth; ++x) n += pixels[size_t(y) * kBannerWidth + x] != demo_texts::kBannerPlate;
        return n;
    };
    const std::vector<uint32_t> town = demo_texts::BannerPixels(outline, "Brindleport");
    const std::vector<uint32_t> bay = demo_texts::BannerPixels(outline, "Polyp Bay");
    ASSERT_EQ(town.size(), size_t(kBannerWidth) * kBannerHeight);
    EXPECT_EQ(town[0], demo_texts::kBannerInk);
    EXPECT_EQ(town[size_t(kBannerHeight / 2) * kBannerWidth + 1], demo_texts::kBannerInk);
    EXPECT_EQ(town[size_t(kBannerHeight / 2) * kBannerWidth + 8], demo_texts::kBannerPlate);
    EXPECT_GT(inked(town, 16, kBannerHeight - 16), 1000);
    EXPECT_LT(inked(town, 4, 8), 10) << "the name keeps off the rim";
    EXPECT_NE(town, bay);
    // The name is centred: ink on both halves, nothing at the far ends.
    int left = 0, right = 0, ends = 0;
    for (uint32_t y = 4; y + 4 < kBannerHeight; ++y)
        for (uint32_t x = 4; x + 4 < kBannerWidth; ++x) {
            const bool ink = town[size_t(y) * kBannerWidth + x] != demo_texts::kBannerPlate;
            (x < kBannerWidth / 2 ? left : right) += ink;
            ends += ink && (x < 40 || x + 40 >= kBannerWidth);
        }
    EXPECT_GT(left, 300);
    EXPECT_GT(right, 300);
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(demo_texts::BannerPixels({}, "Brindleport").empty());
}

// The credits' table holds consecutive keys from credits0, the lines' prefixes choose a colour and an
// alignment the screen knows, and no line shows a prefix character; the keys stop where the lines do.
TEST(DemoTexts, TheCreditsTableHoldsPrefixedLinesFromCreditsZero) {
    std::vector<uint8_t> bytes = demo_texts::CreditsTable();
    LocTable table;
    ASSERT_TRUE(table.Open(bytes.data(), bytes.size()));
    const std::vector<const char*>& lines = demo_texts::CreditLines();
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(table.StringCount(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string key = "credits" + std::to_string(i);
        const char* text = table.Lookup(key.c_str(), "English");
        EXPECT_STREQ(text, lines[i]) << key;
        const CreditsScreen::Prefix prefix = CreditsScreen::ParsePrefix(text);
        EXPECT_EQ(prefix.skip, 2u) << key;
        const std::string shown = text + prefix.skip;
        EXPECT_EQ(shown.find_first_of("!@#$%^&*()~"), std::string::npos) << key << ": " << shown;
    }
    EXPECT_EQ(table.FindString(("credits" + std::to_string(lines.size())).c_str()), -1);
    const CreditsScreen::Prefix title = CreditsScreen::ParsePrefix(lines.front());
    EXPECT_EQ(title.colour, CreditsScreen::kColours[1]);
    EXPECT_EQ(title.flags, 0x21);
    const CreditsScreen::Prefix gap = CreditsScreen::ParsePrefix(lines[1]);
    EXPECT_EQ(gap.colour, CreditsScreen::kColours[0]);
    EXPECT_EQ(gap.flags, 0);
}

// The lines still shown when the scroll stops: the credits leave them where the last scroll step put
// them, and only the last line is faded and hidden before the completion page. Each line is one laid-out
// line; the scroll starts at 350 and climbs 15/16 of a unit a frame, the last step on the frame before
// the length.
std::vector<size_t> LinesShownWhenTheScrollStops(const std::vector<const char*>& lines) {
    const int32_t height = CreditsScreen::kLineHeight;
    const int32_t total = int32_t(lines.size()) * height;
    const int32_t length = (total + 250) * 16 / 15;
    const int32_t scroll = (350 << 12) - (length - 2) * 3840;
    int32_t offset = scroll / 4096;
    std::vector<size_t> shown;
    for (size_t i = 0; i < lines.size(); ++i, offset += height)
        if (offset < 320 && offset + height > 0) shown.push_back(i);
    return shown;
}

bool Blank(const char* line) {
    const std::string shown = line + CreditsScreen::ParsePrefix(line).skip;
    return shown.find_first_not_of(' ') == std::string::npos;
}

// The credits are a full list, and by the time the scroll stops every written line but the last has
// left the top: the completion page that follows shows over an empty screen.
TEST(DemoTexts, TheCreditsHaveScrolledAwayWhenTheLastLineWaits) {
    const std::vector<const char*>& lines = demo_texts::CreditLines();
    size_t written = 0;
    for (const char* line : lines) {
        written += !Blank(line);
        EXPECT_EQ(std::strchr(line, '\n'), nullptr) << "one laid-out line each: " << line;
    }
    EXPECT_GE(written, 12u) << "a full list";
    const std::vector<size_t> shown = LinesShownWhenTheScrollStops(lines);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), lines.size() - 1) << "the last line waits on screen";
    EXPECT_FALSE(Blank(lines.back()));
    for (size_t i : shown) {
        if (i + 1 != lines.size()) {
            EXPECT_TRUE(Blank(lines[i])) << "still on screen: " << lines[i];
        }
    }

    // The rule catches a list that ends without its gap.
    const std::vector<const char*> ungapped = {"!#THE END", "~#A name", "~#Another", "$#Thanks"};
    const std::vector<size_t> left = LinesShownWhenTheScrollStops(ungapped);
    EXPECT_EQ(left, (std::vector<size_t>{0, 1, 2, 3}));
}

using DemoEndingsTest = anim_test::AnimBankFixture;

// Each ending the page can choose has its one-frame picture in the bank, under the page's names.
TEST_F(DemoEndingsTest, EveryEndingHasItsPicture) {
    const char* name = Add(EndingPage::kPictureBank, demo_texts::EndingsBank());
    qzAnimBank* bank = qzAnimBankCache::GetOrLoad(name, 2);
    ASSERT_TRUE(bank && bank->HasData());
    for (const char* picture : EndingPage::kPictures)
        EXPECT_EQ(bank->FindAnimation(HashString(picture, std::strlen(picture))).FrameCount(), 1u) << picture;
    EXPECT_FALSE(bank->FindAnimation(HashString("ending", 6)));
    bank->Release();
}

// Each ending's picture names its ending in the sky and says how to go on below the horizon, each in
// words of its own; the sun, the ground and the ending's colour are drawn in no label's ink, and without
// the outline font the picture carries no words.
TEST(DemoEndings, EachEndingsPictureNamesItAndSaysHowToGoOn) {
    const std::vector<uint8_t> outline = ReadOutlineFont();
    ASSERT_FALSE(outline.empty()) << kOutlineFont;
    std::set<std::string> labels;
    constexpr uint32_t w = demo_texts::kEndingWidth, h = demo_texts::kEndingHeight;
    for (uint32_t ending = 0; ending < 4; ++ending) {
        SCOPED_TRACE(ending);
        labels.insert(demo_texts::EndingLabel(ending));
        const std::vector<uint32_t> pixels = demo_texts::EndingPixels(ending, outline);
        ASSERT_EQ(pixels.size(), size_t(w) * h);
        EXPECT_GT(demo_label_ink::LabelInkInRows(pixels, w, 0, int(h / 3) - 1), 100) << "the ending's name";
        EXPECT_EQ(demo_label_ink::LabelInkInRows(pixels, w, int(h / 3), int(h * 3 / 4) - 1), 0)
            << "the sun clear";
        EXPECT_GT(demo_label_ink::LabelInkInRows(pixels, w, int(h * 3 / 4), int(h) - 1), 100) << "the way on";
        EXPECT_EQ(demo_label_ink::LabelInk(demo_texts::EndingPixels(ending, {})), 0);
        EXPECT_FALSE(demo_label_ink::IsInk(demo_texts::kEndingColours[ending]));
    }
    EXPECT_EQ(labels.size(), 4u);
    EXPECT_FALSE(demo_label_ink::IsInk(demo_texts::kEndingSun));
    EXPECT_FALSE(demo_label_ink::IsInk(demo_texts::kEndingGround));
    EXPECT_STREQ(demo_texts::EndingLabel(4), "");
}

} // namespace demo_texts_test
