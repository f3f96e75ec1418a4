/*
 * Writes a string table with one plain string and a three-page conversation, opens the bytes with
 * the game's own reader and looks the texts up again. Writer and reader are thus checked against
 * each other rather than against fixed bytes.
 */
#include "tools/qzLocTextWriter.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/ui/LocTable.h"

namespace loc_text_writer_test {

TEST(qzLocTextWriterTest, ConversationKeysBecomeColumnsReadBySection) {
    qzLocTextSource source;
    source.ids = {"MENU_YES"};
    source.languages = {{"English", {"Yes"}}};
    // Pages take consecutive ids from 5000, so these become 5000, 5001 and 5002; with MENU_YES
    // that makes four strings.
    AddConversation(source, 5000,
                    {{"First page.", {{"Speaker", "2"}, {"RightPortraitAnim", "mayor_normal"}}},
                     {"Ready?", {{"IsYesNo", "1"}}},
                     {"", {{"ConversationEnd", "1"}}}});
    std::vector<uint8_t> bytes = WriteLocText(source);
    LocTable table;
    ASSERT_TRUE(table.Open(bytes.data(), bytes.size()));
    EXPECT_EQ(table.StringCount(), 4u);
    EXPECT_EQ(table.LanguageCount(), 5u); // English and four key columns
    // Three kinds of miss must stay distinct: 5000 lacks IsYesNo although the column exists, 5003
    // is no string, and LeftNewChar is no column.
    const struct {
        const char* section;
        const char* column;
        const char* want;
    } cases[] = {
        {"5000", "English", "First page."},
        {"5000", "Speaker", "2"},
        {"5000", "RightPortraitAnim", "mayor_normal"},
        {"5000", "IsYesNo", LocTable::kNoTranslation}, // a key the section does not set
        {"5001", "IsYesNo", "1"},
        {"5002", "ConversationEnd", "1"},
        {"5003", "English", LocTable::kStringIdNotFound},
        {"MENU_YES", "English", "Yes"},
        {"5000", "LeftNewChar", LocTable::kLocalizationNotFound}, // no section sets it: no column
    };
    for (const auto& c : cases)
        EXPECT_STREQ(table.Lookup(c.section, c.column), c.want) << c.section << " " << c.column;
}

} // namespace loc_text_writer_test
