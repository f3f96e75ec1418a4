/*
 * Checks the fix-up that turns an effect bank, as written by the bank writer, into one whose
 * records can be read in place. A test writes a bank to bytes, may damage them, copies them into
 * an aligned blob, runs the fix-up on it and then reads records through the bank accessors. A
 * print hook collects the log, so the tests can also count the lines a bank causes and look for
 * its name in them. Comparing the blob's words before and after a call shows whether it changed
 * anything. Two further tests cover the limits of property lists and the range of property types.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/qzLog.h"
#include "engine/particles/qzEffectBank.h"
#include "engine/particles/qzPropertyRecord.h"
#include "tools/qzEffectBankWriter.h"

namespace {

// At file scope because the print hook is a plain function pointer and can't carry a context.
std::vector<std::string> g_log;
void Capture(const char* text) {
    g_log.emplace_back(text);
}

// The bank's bytes in an 8-aligned buffer that outlives the fix-up's pointers.
struct Blob {
    // The size is rounded up to whole words: 13 bytes take two words, with the last three bytes
    // zero. The true byte count is kept apart, so the fix-up is held to the real end of the bank
    // and not to the padding.
    explicit Blob(const std::vector<uint8_t>& bytes) : words((bytes.size() + 7) / 8), size(bytes.size()) {
        std::memcpy(words.data(), bytes.data(), bytes.size());
    }
    uint8_t* data() { return reinterpret_cast<uint8_t*>(words.data()); }
    const qzEffectBankHeader* header() { return reinterpret_cast<const qzEffectBankHeader*>(data()); }
    // Compared as a whole before and after a call to show that no byte of the bank changed.
    std::vector<uint64_t> words;
    size_t size;
};

class qzEffectBankTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Cleared for each test, so that the line counts checked belong to that test alone.
        g_log.clear();
        qzSetPrintHook(&Capture);
    }
    void TearDown() override { qzSetPrintHook(nullptr); }
};

TEST_F(qzEffectBankTest, WrittenBankFixesUpOnceAndReadsEveryRecord) {
    const qzEffectBankSource source = MakeDemoEffectBank();
    Blob blob(WriteEffectBank(source));
    ASSERT_TRUE(FixUpEffectBank(blob.data(), blob.size));
    const qzEffectBankHeader* bank = blob.header();
    EXPECT_EQ(bank->fixedUp, 1);
    ASSERT_EQ(bank->templateCount, 5);
    ASSERT_EQ(bank->effectCount, 7);
    ASSERT_EQ(bank->groupCount, 1);
    // The first four demo effects are laid out so that effect i has kind i and uses template i,
    // which lets one index check all three.
    for (int i = 0; i < 4; ++i) {
        const qzEmitterTemplate* t = BankTemplate(bank, i);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(std::string(t->name), source.templates[size_t(i)].name);
        EXPECT_EQ(t->settings.capacity, 400);
        EXPECT_EQ(BankTracks(bank, i)->colour[3].keyCount, 1u);
        const qzEffectRecord* e = BankEffect(bank, i);
        EXPECT_EQ(std::string(e->name), source.effects[size_t(i)].name);
        EXPECT_EQ(e->kind, i);
        EXPECT_EQ(e->templateIndex, i);
    }
    EXPECT_EQ(std::string(BankGroup(bank, 0)->textureAName), "autoload:demo.tex");
    // Effect 6 is the last of seven. One past it, and any index below zero, must give null instead
    // of a stray record.
    EXPECT_EQ(BankEffect(bank, 6)->kind, 4);
    EXPECT_EQ(BankEffect(bank, 7), nullptr);
    EXPECT_EQ(BankTemplate(bank, -1), nullptr);

    // A second fix-up changes nothing.
    const std::vector<uint64_t> after = blob.words;
    // Treating the pointers as offsets once more would alter these words, so equal words show that
    // the call saw the bank was done.
    EXPECT_TRUE(FixUpEffectBank(blob.data(), blob.size));
    EXPECT_EQ(blob.words, after);
    EXPECT_TRUE(g_log.empty());
}

// An empty bank, written so or zeroed, is taken with one line naming it: every effect asked of it is
// missing.
TEST_F(qzEffectBankTest, EmptyOrZeroedBankFixesUpWithNothingToReadAndOneLine) {
    const std::vector<uint8_t> empty = WriteEffectBank({});
    // The zeroed bank has the same length as the written one, so the two differ in content only.
    for (const std::vector<uint8_t>& bytes : {empty, std::vector<uint8_t>(empty.size(), 0)}) {
        Blob blob(bytes);
        g_log.clear();
        ASSERT_TRUE(FixUpEffectBank(blob.data(), blob.size, "fx_title_screen.pfb"));
        EXPECT_EQ(BankTemplate(blob.header(), 0), nullptr);
        EXPECT_EQ(BankEffect(blob.header(), 0), nullptr);
        ASSERT_EQ(g_log.size(), 1u);
        EXPECT_NE(g_log[0].find("bank fx_title_screen.pfb holds no effects"), std::string::npos) << g_log[0];
        // Fixed up already: nothing more is said.
        EXPECT_TRUE(FixUpEffectBank(blob.data(), blob.size, "fx_title_screen.pfb"));
        EXPECT_EQ(g_log.size(), 1u);
    }
}

// Each case breaks a good bank and then expects three things: the fix-up fails, the blob stays as
// it was, and exactly one line names the bank.
TEST_F(qzEffectBankTest, BrokenBanksAreRefusedWholeAndLeftUnchanged) {
    const std::vector<uint8_t> good = WriteEffectBank(MakeDemoEffectBank());
    qzEffectBankHeader header;
    // Read before any fix-up, while the tables are still offsets from the start of the bank, so
    // the cases can use them to index the bytes.
    std::memcpy(&header, good.data(), sizeof header);
    // Reads entry 3 of the effect table, the effect of kind 3. Entries are 8-byte offsets, so it
    // lies 24 bytes into the table.
    const uint64_t lastEffect = [&] {
        uint64_t at;
        std::memcpy(&at, good.data() + header.effectTable + 8 * 3, 8);
        return at;
    }();

    struct Case {
        const char* what;
        // A plain function pointer, which the lambdas convert to only because they capture
        // nothing; whatever they need comes in as an argument.
        void (*breakIt)(std::vector<uint8_t>& bytes, const qzEffectBankHeader& h, uint64_t lastEffect);
    };
    const Case cases[] = {
        {"template table past the end",
         [](std::vector<uint8_t>& b, const qzEffectBankHeader&, uint64_t) {
             const uint64_t far = b.size() + 64;
             std::memcpy(b.data() + 8, &far, 8);
         }},
        {"effect count past the table",
         [](std::vector<uint8_t>& b, const qzEffectBankHeader&, uint64_t) {
             // At 8 bytes an entry this count asks for 2^31 bytes, far beyond the bank and one
             // more than a signed 32-bit size can hold.
             const int32_t many = 0x10000000;
             std::memcpy(b.data() + 40, &many, 4);
         }},
        {"track record runs past the end",
         [](std::vector<uint8_t>& b, const qzEffectBankHeader& h, uint64_t) {
             // Track entry 1 now points 8 bytes before the end, so its record begins inside the
             // bank but can't finish there. Checking the start alone would let it pass.
             const uint64_t nearEnd = b.size() - 8;
             std::memcpy(b.data() + h.trackTable + 8, &nearEnd, 8);
         }},
        {"group record misaligned",
         [](std::vector<uint8_t>& b, const qzEffectBankHeader& h, uint64_t) {
             uint64_t at;
             std::memcpy(&at, b.data() + h.groupTable, 8);
             // One byte more turns an aligned offset into an odd one.
             ++at;
             std::memcpy(b.data() + h.groupTable, &at, 8);
         }},
        {"group table inside the header",
         [](std::vector<uint8_t>& b, const qzEffectBankHeader&, uint64_t) {
             // Offset 0 is the header itself, so table entries would be read from header fields.
             const uint64_t zero = 0;
             std::memcpy(b.data() + 32, &zero, 8);
         }},
        {"track table on the template table",
         [](std::vector<uint8_t>& b, const qzEffectBankHeader& h, uint64_t) {
             // Both tables now start at the same byte, an offset that lies inside the bank; what
             // must be caught is the overlap.
             std::memcpy(b.data() + 16, &h.templateTable, 8);
         }},
        {"unknown emitter kind",
         [](std::vector<uint8_t>& b, const qzEffectBankHeader&, uint64_t last) {
             const int32_t kind = 9;
             std::memcpy(b.data() + last + 36, &kind, 4);
         }},
        {"kind 3 description cut short",
         [](std::vector<uint8_t>& b, const qzEffectBankHeader&, uint64_t last) { b.resize(last + 36 + 40); }},
        // A file never holds a fixed-up bank: its offsets would be followed as pointers.
        {"first byte changed",
         [](std::vector<uint8_t>& b, const qzEffectBankHeader&, uint64_t) { b[0] = 0x41; }},
        {"random bytes marked as fixed up",
         [](std::vector<uint8_t>& b, const qzEffectBankHeader&, uint64_t) {
             // A fixed start value gives the same bytes on every run. The unsigned arithmetic
             // wraps by definition, and the top eight bits of each state become the byte.
             uint32_t state = 12345;
             for (uint8_t& byte : b) byte = uint8_t((state = state * 1103515245u + 12345u) >> 24);
             // Has to follow the loop, which overwrites byte 0 as well.
             b[0] = 1;
         }},
        {"marked as fixed up with a huge template count",
         [](std::vector<uint8_t>& b, const qzEffectBankHeader&, uint64_t) {
             // The mark in byte 0 must not spare the count behind it from being checked.
             b[0] = 1;
             const int32_t many = 1791403547;
             std::memcpy(b.data() + 4, &many, 4);
         }},
    };
    for (const Case& c : cases) {
        // Every case starts from a fresh copy, so damage doesn't add up, and the header and offset
        // read from the good bank still apply.
        std::vector<uint8_t> bytes = good;
        c.breakIt(bytes, header, lastEffect);
        Blob blob(bytes);
        const std::vector<uint64_t> before = blob.words;
        g_log.clear();
        EXPECT_FALSE(FixUpEffectBank(blob.data(), blob.size, "fx_broken.pfb")) << c.what;
        EXPECT_EQ(blob.words, before) << c.what;
        ASSERT_EQ(g_log.size(), 1u) << c.what;
        EXPECT_NE(g_log[0].find("fx_broken.pfb"), std::string::npos) << g_log[0];
    }
}

// A count below zero is an empty table: the bank is taken, that table reads as empty (its count 0 for
// every reader), the other tables keep their records, and one line names the bank.
TEST_F(qzEffectBankTest, NegativeCountsAreEmptyTablesAndTheRestIsKept) {
    const std::vector<uint8_t> good = WriteEffectBank(MakeDemoEffectBank());
    // The counts are patched into raw bytes before the fix-up, so their places are taken from the
    // header type.
    constexpr size_t kTemplates = offsetof(qzEffectBankHeader, templateCount),
                     kGroups = offsetof(qzEffectBankHeader, groupCount),
                     kEffects = offsetof(qzEffectBankHeader, effectCount);
    struct Case {
        // Pairs of header offset and value, so that one case can damage several counts at once.
        std::vector<std::pair<size_t, int32_t>> counts;
        int32_t templates, groups, effects; // as read after the fix-up
        const char* said;
    } const cases[] = {
        {{{kTemplates, -1}}, 0, 1, 7, "template count -1 below zero"},
        {{{kGroups, -1}}, 5, 0, 7, "group count -1 below zero"},
        {{{kEffects, INT32_MIN}}, 5, 1, 0, "effect count -2147483648 below zero"},
        {{{kTemplates, -3}, {kGroups, -1}, {kEffects, -2}},
         0,
         0,
         0,
         "template count -3, group count -1, effect count -2 below zero"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        std::vector<uint8_t> bytes = good;
        for (const auto& [offset, count] : c.counts) std::memcpy(bytes.data() + offset, &count, 4);
        Blob blob(bytes);
        g_log.clear();
        ASSERT_TRUE(FixUpEffectBank(blob.data(), blob.size, "fx_title_screen.pfb"));
        const qzEffectBankHeader* bank = blob.header();
        EXPECT_EQ(bank->templateCount, c.templates);
        EXPECT_EQ(bank->groupCount, c.groups);
        EXPECT_EQ(bank->effectCount, c.effects);
        // Each accessor must agree with its count. Tracks have no count of their own and follow
        // that of the templates.
        EXPECT_EQ(BankTemplate(bank, 0) != nullptr, c.templates > 0);
        EXPECT_EQ(BankTracks(bank, 0) != nullptr, c.templates > 0);
        EXPECT_EQ(BankGroup(bank, 0) != nullptr, c.groups > 0);
        EXPECT_EQ(BankEffect(bank, 0) != nullptr, c.effects > 0);
        if (c.effects > 0) {
            // Effect 6 and, below, template 4 are the last of their tables in the demo bank, so a
            // table that is kept must be kept to its end.
            EXPECT_EQ(BankEffect(bank, 6)->kind, 4);
        }
        if (c.templates > 0) {
            EXPECT_EQ(BankTemplate(bank, 4)->settings.capacity, 400);
        }
        ASSERT_EQ(g_log.size(), 1u);
        EXPECT_NE(g_log[0].find("bank fx_title_screen.pfb: " + std::string(c.said)), std::string::npos)
            << g_log[0];
        // Fixed up already: nothing changes and nothing more is said.
        const std::vector<uint64_t> after = blob.words;
        EXPECT_TRUE(FixUpEffectBank(blob.data(), blob.size, "fx_title_screen.pfb"));
        EXPECT_EQ(blob.words, after);
        EXPECT_EQ(g_log.size(), 1u);
    }
}

// A fix-up ties a bank to its address. Copying the bytes afterwards carries the mark along, so the
// mark has to be checked against where the pointers lead. The first blob stays alive, which means
// the copied pointers still reach real memory and only their place gives the copy away.
TEST_F(qzEffectBankTest, AFixedUpBankMovedElsewhereIsRefused) {
    const std::vector<uint8_t> good = WriteEffectBank(MakeDemoEffectBank());
    Blob first(good);
    ASSERT_TRUE(FixUpEffectBank(first.data(), first.size, "fx_first.pfb"));
    // Its pointers lie in the first blob, not in the copy.
    Blob moved(std::vector<uint8_t>(first.data(), first.data() + first.size));
    const std::vector<uint64_t> before = moved.words;
    g_log.clear();
    EXPECT_FALSE(FixUpEffectBank(moved.data(), moved.size, "fx_moved.pfb"));
    EXPECT_EQ(moved.words, before);
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_NE(g_log[0].find("fx_moved.pfb is marked as fixed up"), std::string::npos) << g_log[0];
    // The first stays usable.
    EXPECT_TRUE(FixUpEffectBank(first.data(), first.size, "fx_first.pfb"));
}

TEST_F(qzEffectBankTest, ListsLongerThan31RecordsOrReachingPastTheBankAreRefused) {
    // 31 records are the most a list may hold, so the two counts sit on either side of the limit.
    for (size_t count : {31u, 32u}) {
        qzAnimatedEmitterSource animated;
        std::vector<qzPropertyBytes> lightning;
        for (size_t i = 0; i < count; ++i) {
            animated.list.push_back(PropDefault(kProp_Burst));
            lightning.push_back(PropDefault(37));
        }
        // The animated and the lightning description carry the same number of records and must
        // obey the same limit.
        for (const std::vector<uint8_t>& description :
             {WriteAnimatedDescription(animated),
              WriteLightningDescription({4, -1, 0, 0, 2, 1, 0, 0}, lightning)}) {
            // The check returns 0 for a description that doesn't fit, so a nonzero result is
            // expected for 31 alone.
            EXPECT_EQ(EmitterDescriptionFits(description.data(), description.size()) != 0, count == 31)
                << count;
            // Cut inside the last record's tree.
            EXPECT_EQ(EmitterDescriptionFits(description.data(), description.size() - 8), 0u) << count;
        }
    }
}

TEST_F(qzEffectBankTest, EveryKindAndPropertyTypeSurvivesTheFixUp) {
    qzEffectBankSource source;
    source.templates.push_back({});
    source.templates[0].name = "t";
    source.effects.push_back({"point", 0, DescriptionBytes(qzPointStreamDescription{})});
    source.effects.push_back({"cone", 0, DescriptionBytes(qzConeStreamDescription{})});
    source.effects.push_back({"burst", 0, DescriptionBytes(qzConeBurstDescription{})});
    // Two kind 3 lists carry every type from 1 to 40.
    qzAnimatedEmitterSource low, high;
    // A list takes at most 31 records, so types 1 to 31 go into "low" and the nine from 32 to 40
    // into "high".
    for (uint32_t type = 1; type <= 40; ++type) (type <= 31 ? low : high).list.push_back(PropDefault(type));
    // The index -1 stands for no template; the fix-up must accept it and hand it back unchanged,
    // as checked below.
    source.effects.push_back({"low", -1, WriteAnimatedDescription(low)});
    source.effects.push_back({"high", 0, WriteAnimatedDescription(high)});
    Blob blob(WriteEffectBank(source));
    ASSERT_TRUE(FixUpEffectBank(blob.data(), blob.size));
    // The first three effects have kinds 0, 1 and 2, and both lists have kind 3.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(BankEffect(blob.header(), i)->kind, i < 3 ? i : 3);
    const qzEffectRecord* e = BankEffect(blob.header(), 3);
    EXPECT_EQ(e->templateIndex, -1);
    EXPECT_GT(EmitterDescriptionFits(e->Description(), blob.size), 32u + 31u * 8u);
}

} // namespace
