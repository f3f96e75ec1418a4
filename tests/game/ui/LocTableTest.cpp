/*
 * Builds string-table images in memory with WriteLocText, opens them through LocTable and compares
 * the looked-up texts, or the placeholder strings that stand in for a missing one, with what went
 * into the source. Open writes into the bytes it is given, so the tests pass it mutable buffers
 * and declare each buffer before the table that views it. Later tests damage single header fields
 * or offsets of a good image and expect a refusal that leaves the bytes alone. The last ones open
 * tables through resource manager handles, where a bad table's log line is also counted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/qzHash.h"
#include "engine/resource/qzResourceManager.h"
#include "game/ui/LocTable.h"
#include "tests/support/LogCapture.h"
#include "tools/qzLocTextWriter.h"

namespace {

// Hashes the characters without the terminating zero. LookupByLanguageHash must accept this same
// value for a language name, so a change of length or hash function here breaks the comparisons
// with Lookup.
uint32_t Hash(const char* text) {
    return Lookup2Hash(text, strlen(text));
}

qzLocTextSource TwoLanguages() {
    qzLocTextSource source;
    source.ids = {"MENU_START", "MENU_QUIT", "GREETING", "ONLY_ENGLISH"};
    // Texts are matched to ids by position. French has three texts for four ids, so index 3,
    // ONLY_ENGLISH, has no French entry and must give kNoTranslation.
    source.languages = {{"English", {"Start", "Quit", "Hello", "Cheers"}},
                        {"French", {"Commencer", "Quitter", "Bonjour"}}};
    return source;
}

// A table with count strings "S0".."S<count-1>" whose English texts are "text i", all in one bucket so
// that string i of the file is "S<i>".
std::vector<uint8_t> Numbered(uint32_t count) {
    qzLocTextSource source;
    // The field is a base-two logarithm, so 0 means 2^0 = 1 bucket.
    source.idBucketLog2 = 0;
    source.languages = {{"English", {}}};
    for (uint32_t i = 0; i < count; ++i) {
        source.ids.push_back("S" + std::to_string(i));
        source.languages[0].texts.push_back("text " + std::to_string(i));
    }
    return WriteLocText(source);
}

// Copies the four bytes instead of casting the pointer, because an offset into a byte vector need
// not be aligned. Nothing checks the range: at + 4 must not exceed the blob's size.
uint32_t ReadU32(const std::vector<uint8_t>& blob, size_t at) {
    uint32_t value;
    memcpy(&value, blob.data() + at, 4);
    return value;
}

void WriteU32(std::vector<uint8_t>& blob, size_t at, uint32_t value) {
    memcpy(blob.data() + at, &value, 4);
}

TEST(LocTable, LooksTextsUpInTwoLanguages) {
    std::vector<uint8_t> blob = WriteLocText(TwoLanguages());
    LocTable table;
    ASSERT_TRUE(table.Open(blob.data(), blob.size()));
    EXPECT_EQ(table.StringCount(), 4u);
    EXPECT_EQ(table.LanguageCount(), 2u);
    struct Case {
        const char* id;
        const char* language;
        const char* text;
    };
    // The id is checked before the language: MISSING with German reports the id, while MENU_START
    // with German reports the language. Ids are case-sensitive, so menu_start is not found.
    const Case cases[] = {
        {"MENU_START", "English", "Start"},
        {"MENU_START", "French", "Commencer"},
        {"GREETING", "English", "Hello"},
        {"GREETING", "French", "Bonjour"},
        {"MENU_QUIT", "French", "Quitter"},
        {"ONLY_ENGLISH", "French", LocTable::kNoTranslation},
        {"MISSING", "English", LocTable::kStringIdNotFound},
        {"menu_start", "English", LocTable::kStringIdNotFound},
        {"MISSING", "German", LocTable::kStringIdNotFound},
        {"MENU_START", "German", LocTable::kLocalizationNotFound},
        {"MENU_START", "", LocTable::kLocalizationNotFound},
    };
    // Each case goes through both entry points, by language name and by the name's hash, and both
    // must give the same answer.
    for (const Case& k : cases) {
        EXPECT_STREQ(table.Lookup(k.id, k.language), k.text) << k.id << " " << k.language;
        EXPECT_STREQ(table.LookupByLanguageHash(k.id, Hash(k.language)), k.text) << k.id << " " << k.language;
    }
    // The cases above compare against the constants themselves and would still pass if the wording
    // changed, so the literal texts are pinned here.
    EXPECT_STREQ(LocTable::kStringIdNotFound, "<String id not found>");
    EXPECT_STREQ(LocTable::kLocalizationNotFound, "<Localization not found>");
    EXPECT_STREQ(LocTable::kNoTranslation, ".No translation.");
}

TEST(LocTable, TheCurrentLanguageIsEnglish) {
    EXPECT_EQ(LocTable::CurrentLanguage(), Hash("English"));
    std::vector<uint8_t> blob = WriteLocText(TwoLanguages());
    LocTable table;
    ASSERT_TRUE(table.Open(blob.data(), blob.size()));
    EXPECT_STREQ(table.LookupByLanguageHash("GREETING", LocTable::CurrentLanguage()), "Hello");
}

TEST(LocTable, RelocatesOnceAndLogsTheLanguages) {
    std::vector<uint8_t> blob = WriteLocText(TwoLanguages());
    // Byte 0 of the image is the relocation mark: 0 as written by the tool, 1 once Open has worked
    // on the bytes in place.
    ASSERT_EQ(blob[0], 0);
    LogCapture log;
    LocTable table;
    ASSERT_TRUE(table.Open(blob.data(), blob.size()));
    EXPECT_EQ(blob[0], 1);
    std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    // Either language may come first; what is fixed is the running index and the form of the line.
    EXPECT_TRUE(lines[0] == "0: Name English\n" || lines[0] == "0: Name French\n") << lines[0];
    EXPECT_TRUE(lines[1] == "1: Name English\n" || lines[1] == "1: Name French\n") << lines[1];

    // The copy is taken after the first Open. If the second Open relocated the already relocated
    // offsets again, or touched anything else, the comparison below would fail.
    const std::vector<uint8_t> relocated = blob;
    log.Clear();
    LocTable again;
    ASSERT_TRUE(again.Open(blob.data(), blob.size()));
    EXPECT_EQ(blob, relocated);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_STREQ(again.Lookup("MENU_QUIT", "English"), "Quit");
}

// The id lookup works with no language present, so a known id reports the missing language and an
// unknown one still reports the missing id.
TEST(LocTable, ATableWithoutLanguagesFindsIdsButNoText) {
    qzLocTextSource source;
    source.ids = {"A", "B"};
    std::vector<uint8_t> blob = WriteLocText(source);
    LocTable table;
    ASSERT_TRUE(table.Open(blob.data(), blob.size()));
    EXPECT_STREQ(table.Lookup("A", "English"), LocTable::kLocalizationNotFound);
    EXPECT_STREQ(table.Lookup("C", "English"), LocTable::kStringIdNotFound);
}

TEST(LocTable, AnEmptyTableAndAClosedViewAnswerWithPlaceholders) {
    std::vector<uint8_t> blob = WriteLocText(qzLocTextSource{});
    LocTable table;
    ASSERT_TRUE(table.Open(blob.data(), blob.size()));
    EXPECT_STREQ(table.Lookup("A", "English"), LocTable::kStringIdNotFound);
    // Never opened, so there is no image behind it; both calls must answer with a placeholder
    // instead of reading a header.
    const LocTable closed;
    EXPECT_STREQ(closed.Lookup("A", "English"), LocTable::kStringIdNotFound);
    EXPECT_STREQ(closed.GetString45(), LocTable::kIllegalStringIndex);
}

TEST(LocTable, GetString45ReadsString45ByIndex) {
    // Indices start at 0: 45 strings end at index 44, so index 45 is illegal, and 46 strings is
    // the smallest table that has it.
    std::vector<uint8_t> blob45 = Numbered(45), blob46 = Numbered(46);
    LocTable table45, table46;
    ASSERT_TRUE(table45.Open(blob45.data(), blob45.size()));
    ASSERT_TRUE(table46.Open(blob46.data(), blob46.size()));
    EXPECT_STREQ(table45.GetString45(), "<Illegal string index>");
    EXPECT_STREQ(table46.GetString45(), "text 45");
}

TEST(LocTable, SpreadsManyIdsOverBuckets) {
    qzLocTextSource source;
    source.languages = {{"English", {}}, {"French", {}}, {"Japanese", {}}};
    for (int i = 0; i < 300; ++i) {
        source.ids.push_back("ID_" + std::to_string(i));
        // Each text carries both its language and its number, so a lookup that lands in the wrong
        // language or on the wrong id shows up as a different string.
        for (auto& language : source.languages)
            language.texts.push_back(language.name + " " + std::to_string(i));
    }
    std::vector<uint8_t> blob = WriteLocText(source);
    // Byte 1 holds the logarithm of the id bucket count. At 0 all ids would share one bucket and
    // the lookups below would not exercise the choice of a bucket.
    ASSERT_GT(blob[1], 0) << "more than one string-id bucket";
    LocTable table;
    ASSERT_TRUE(table.Open(blob.data(), blob.size()));
    // Steps of 7 sample ids 0 to 294, which is 43 ids in three languages.
    for (int i = 0; i < 300; i += 7)
        for (const auto& language : source.languages)
            EXPECT_EQ(table.Lookup(("ID_" + std::to_string(i)).c_str(), language.name.c_str()),
                      language.name + " " + std::to_string(i));
}

TEST(LocTable, RefusesTablesWhoseOffsetsOrCountsDoNotFit) {
    const std::vector<uint8_t> good = WriteLocText(TwoLanguages());
    // The header word at byte 28 is the offset of the text table, itself a list of 4-byte text
    // offsets. Four ids in two languages make 8 entries, so entry 7 is the last.
    const uint32_t texts = ReadU32(good, 28);
    const uint32_t lastText = ReadU32(good, texts + 4 * 7);
    struct Case {
        const char* name;
        // A plain function pointer only takes lambdas without captures, so the offset of the last
        // entry's text is handed in as an argument.
        void (*mutate)(std::vector<uint8_t>&, uint32_t lastText);
    };
    // The header is 32 bytes, so 31 cuts its last word and an offset of 0 or 3 points back into
    // it. A bucket word packs two numbers split at bit 10: 3 and 5 reach 8 in a list of 4 ids, 1
    // and 2 reach 3 with 2 languages. A count of 0x40000000 times 4 bytes is 2^32, which wraps to
    // 0 in 32 bits. The text table needs 8 * 4 = 32 bytes but is left 8.
    const Case cases[] = {
        {"a short header", [](std::vector<uint8_t>& b, uint32_t) { b.resize(31); }},
        {"too many id buckets", [](std::vector<uint8_t>& b, uint32_t) { b[1] = 40; }},
        {"id buckets past the end",
         [](std::vector<uint8_t>& b, uint32_t) { WriteU32(b, 4, uint32_t(b.size()) - 2); }},
        {"a bucket past its list",
         [](std::vector<uint8_t>& b, uint32_t) { WriteU32(b, ReadU32(b, 4), 3u << 10 | 5); }},
        {"a language bucket past its records",
         [](std::vector<uint8_t>& b, uint32_t) { WriteU32(b, ReadU32(b, 8), 1u << 10 | 2); }},
        {"too many strings", [](std::vector<uint8_t>& b, uint32_t) { WriteU32(b, 12, 0x40000000); }},
        {"too many languages", [](std::vector<uint8_t>& b, uint32_t) { WriteU32(b, 20, 0xFFFFFFFF); }},
        {"hash list past the end",
         [](std::vector<uint8_t>& b, uint32_t) { WriteU32(b, 16, uint32_t(b.size())); }},
        {"text table past the end",
         [](std::vector<uint8_t>& b, uint32_t) { WriteU32(b, 28, uint32_t(b.size()) - 8); }},
        {"id buckets in the header", [](std::vector<uint8_t>& b, uint32_t) { WriteU32(b, 4, 0); }},
        {"a text in the header", [](std::vector<uint8_t>& b, uint32_t) { WriteU32(b, ReadU32(b, 28), 3); }},
        {"a language name past the end",
         [](std::vector<uint8_t>& b, uint32_t) { WriteU32(b, ReadU32(b, 24), uint32_t(b.size())); }},
        {"a text past the end",
         [](std::vector<uint8_t>& b, uint32_t) { WriteU32(b, ReadU32(b, 28), 0x7FFFFFFF); }},
        {"a text without its terminator",
         [](std::vector<uint8_t>& b, uint32_t last) {
             // Overwriting through to the last byte leaves no zero after the text's start, so
             // reading it as a C string would run off the buffer.
             for (size_t at = last; at < b.size(); ++at) b[at] = 'x';
         }},
    };
    for (const Case& k : cases) {
        std::vector<uint8_t> blob = good;
        k.mutate(blob, lastText);
        // Taken after the damage and before Open: a refused image must stay byte for byte as it
        // was, with no offsets relocated halfway.
        const std::vector<uint8_t> before = blob;
        LogCapture log;
        LocTable table;
        EXPECT_FALSE(table.Open(blob.data(), blob.size())) << k.name;
        EXPECT_FALSE(table.IsOpen()) << k.name;
        EXPECT_EQ(blob, before) << k.name;
        EXPECT_TRUE(log.Contains("LocTable(ERROR)")) << k.name;
        EXPECT_STREQ(table.Lookup("MENU_START", "English"), LocTable::kStringIdNotFound) << k.name;
    }
}

TEST(LocTable, OpensALoadedResource) {
    std::vector<uint8_t> blob = WriteLocText(TwoLanguages());
    qzResourceManager resources;
    qzResourceHandle* handle = resources.Acquire("tavinkatext.loctext", blob.data(), uint32_t(blob.size()));
    ASSERT_NE(handle, nullptr);
    LocTable table;
    ASSERT_TRUE(table.Open(handle));
    EXPECT_STREQ(table.Lookup("GREETING", "French"), "Bonjour");
    // The cast gives the null its handle type. A null handle is refused even on a table that is
    // already open.
    EXPECT_FALSE(table.Open(static_cast<qzResourceHandle*>(nullptr)));
    resources.Release(handle);
}

TEST(LocTable, TheDemoTableHasTwoLanguages) {
    std::vector<uint8_t> blob = MakeDemoLocText();
    LocTable table;
    ASSERT_TRUE(table.Open(blob.data(), blob.size()));
    EXPECT_STREQ(table.Lookup("MENU_START", "English"), "Start");
    EXPECT_STREQ(table.Lookup("MENU_START", "French"), "Commencer");
    // The id exists but has no French text, which is a different answer from an unknown id.
    EXPECT_STREQ(table.Lookup("SHOP_THANKS", "French"), LocTable::kNoTranslation);
}

} // namespace

namespace loc_table_names {

// A table that is missing, empty or refused is named in one line however often a screen opens it; a good
// one under another name still opens, and the broken one is checked again at every open.
TEST(LocTable, ABrokenOrMissingTableIsNamedOnceHoweverOftenItIsOpened) {
    std::vector<uint8_t> broken = WriteLocText(TwoLanguages());
    // One byte short of the 32-byte header.
    broken.resize(31);
    std::vector<uint8_t> good = WriteLocText(TwoLanguages());
    qzResourceManager resources;
    struct Case {
        const char* name;
        std::vector<uint8_t>* bytes;
        const char* line;
    };
    const Case cases[] = {
        {"cut_names.loctext", &broken, "string table cut_names.loctext is refused"},
        {"empty_names.loctext", nullptr, "string table empty_names.loctext is missing or empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives the empty resource a valid address to go with its size of 0.
        uint8_t none = 0;
        qzResourceHandle* handle = c.bytes ? resources.Acquire(c.name, c.bytes->data(), uint32_t(c.bytes->size()))
                                           : resources.Acquire(c.name, &none, 0);
        ASSERT_NE(handle, nullptr);
        // Starts after Acquire, so only what the three opens log is counted, separately for each
        // name.
        LogCapture log;
        for (int open = 0; open < 3; ++open) {
            // A new table each round, so the memory of having logged a name cannot live in the
            // LocTable object.
            LocTable table;
            EXPECT_FALSE(table.Open(handle));
            EXPECT_FALSE(table.IsOpen());
        }
        const std::vector<std::string> lines = log.Lines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.find(c.line) != std::string::npos; }),
                  1);
        // Together with the count above, this means the named line is the only one logged over
        // three opens.
        EXPECT_EQ(lines.size(), 1u);
        resources.Release(handle);
    }
    qzResourceHandle* handle = resources.Acquire("good_names.loctext", good.data(), uint32_t(good.size()));
    LocTable table;
    EXPECT_TRUE(table.Open(handle));
    resources.Release(handle);
}

} // namespace loc_table_names
