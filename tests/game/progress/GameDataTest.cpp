// The progress block: new files, slot copies, the flag lists, the setters' achievements and the
// checksum (against an independent lookup2 from the system's Perl).
#include "game/progress/GameData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/qzHash.h"
#include "game/progress/AchievementTable.h"
#include "tests/support/LogCapture.h"

namespace {

// Every per-slot field as (offset of slot 0, stride, width).
struct SlotField {
    // Where the field lies for slot 0; slot n's copy starts stride * n bytes further on.
    size_t offset;
    // Kept apart from width because one field has gaps between its copies: the entry {276, 80, 4}
    // puts slot 2's four bytes at 276 + 160 = 436.
    size_t stride;
    size_t width;
};
constexpr SlotField kSlotFields[] = {
    {4, 2, 2},   {10, 1, 1},  {14, 2, 2},  {20, 1, 1},   {24, 8, 8},  {48, 4, 4},  {64, 8, 8},  {88, 4, 4},
    {100, 4, 4}, {112, 1, 1}, {120, 8, 8}, {144, 4, 4},  {156, 4, 4}, {168, 1, 1}, {171, 1, 1}, {176, 16, 16},
    {224, 1, 1}, {227, 1, 1}, {232, 8, 8}, {276, 80, 4}, {504, 1, 1}, {507, 8, 8},
};

// Gathers one slot's scattered fields into a single run of 92 bytes, in table order. Since the
// order does not depend on the slot, the result for one slot can be compared directly with
// another's, which is how the copy test matches slot 2 against the old slot 0.
std::vector<uint8_t> SlotBytes(const GameData& data, uint8_t slot) {
    std::vector<uint8_t> bytes;
    for (const SlotField& f : kSlotFields) {
        const uint8_t* at = data.Block() + f.offset + f.stride * slot;
        bytes.insert(bytes.end(), at, at + f.width);
    }
    return bytes;
}

// Counts matching lines, not occurrences, so a line that held the text twice would still count
// once.
size_t CountLines(const LogCapture& log, const std::string& text) {
    const auto lines = log.Lines();
    return size_t(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

// Each test gets its own progress block in data, but the achievement table is reached through
// static calls and outlives the test, so it has to be set up and shut down around every one.
class GameProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        data.Init(nullptr, 0);
        AchievementTable::Init(nullptr, 0);
    }
    void TearDown() override { AchievementTable::Shutdown(); }

    // Copies width bytes into the low end of a zeroed 64-bit value, so narrower fields read back
    // with their upper bits clear. The width must not exceed 8, and the result matches the field's
    // value on a little-endian machine. memcpy also allows offsets that are not aligned.
    uint64_t ReadBits(size_t offset, size_t width) const {
        uint64_t v = 0;
        std::memcpy(&v, data.Block() + offset, width);
        return v;
    }

    GameData data;
};

TEST_F(GameProgressTest, ClearSlotGivesNewFileAndLeavesOtherSlots) {
    // Slot 1 full of old progress; slots 0 and 2 hold their own bytes.
    for (size_t i = 4; i < GameData::kBlockSize; ++i) data.Block()[i] = uint8_t(i * 13 + 5);
    // Taken before the clear, so that the last two checks can show that neither neighbour changed
    // by a byte.
    const std::vector<uint8_t> slot0 = SlotBytes(data, 0);
    const std::vector<uint8_t> slot2 = SlotBytes(data, 2);
    data.ClearSlot(1);
    // The getters below take no slot number; they read the current slot, so the checks mean
    // something only if clearing slot 1 also selected it.
    ASSERT_EQ(data.CurrentSlot(), 1);
    const GameLocation location = data.Location();
    EXPECT_EQ(location.stateNumber, 17);
    EXPECT_EQ(location.levelIndex, 255);
    EXPECT_EQ(location.room, 0);
    EXPECT_EQ(location.playfield, 0);
    EXPECT_EQ(location.x, GameData::kUnsetCoordinate);
    EXPECT_EQ(location.y, GameData::kUnsetCoordinate);
    EXPECT_EQ(data.HeartHolders(), 3);
    EXPECT_EQ(data.Gems(), 0);
    EXPECT_EQ(data.Health(), 12);
    EXPECT_EQ(data.Magic(), 100);
    EXPECT_EQ(data.Potions(), 0);
    EXPECT_EQ(data.Vials(), 0);
    EXPECT_EQ(data.MagicJams(), 0);
    EXPECT_EQ(data.MagicSeals(), 0);
    EXPECT_TRUE(data.TestList6Bit(14));
    // Slot 1's 16-bit gem word, one stride of 2 past slot 0's at offset 4. It carries flags above
    // the gem count, so Gems() being 0 does not mean that the whole word is 0.
    const uint16_t gemWord = uint16_t(ReadBits(4 + 2, 2));
    EXPECT_TRUE(gemWord & (1u << 13)) << "always-run";
    EXPECT_FALSE(gemWord & (1u << 14)) << "a new file is not started";
    for (uint8_t form = 0; form < 3; ++form) EXPECT_EQ(data.TransformationLevel(form), 0);
    EXPECT_FALSE(data.TestList0Bit(17));
    EXPECT_FALSE(data.TestList4Bit(49));
    // The raw reads step from slot 0 to slot 1 by the field's own stride: 4 for the play time, 80
    // for the costume word and 8 for list 10.
    EXPECT_EQ(ReadBits(GameData::kPlayTimeOffset + 4, 4), 0u);
    EXPECT_EQ(ReadBits(GameData::kCostumeOffset + 80, 4), 0u);
    EXPECT_EQ(ReadBits(GameData::kList10Offset + 8, 8), 0u);
    EXPECT_FALSE(data.HasAnyList10Flag());
    EXPECT_EQ(SlotBytes(data, 0), slot0);
    EXPECT_EQ(SlotBytes(data, 2), slot2);
}

TEST_F(GameProgressTest, CopyThenClearKeepsTheCopy) {
    for (size_t i = 4; i < GameData::kBlockSize; ++i) data.Block()[i] = uint8_t(i * 7 + 1);
    const std::vector<uint8_t> oldSlot0 = SlotBytes(data, 0);
    // Guards the test itself: if both slots began alike, a copy that did nothing would pass. The
    // fill makes them differ, for example 29 and 36 in slot 0's first field against 57 and 64 in
    // slot 2's.
    ASSERT_NE(SlotBytes(data, 2), oldSlot0);
    // The source comes first, then the destination; swapped, slot 2's bytes would land in slot 0
    // and then be cleared.
    data.CopySlot(0, 2);
    data.ClearSlot(0);
    EXPECT_EQ(SlotBytes(data, 2), oldSlot0);
    EXPECT_NE(SlotBytes(data, 0), oldSlot0);
}

// Each slot keeps its own costume word at its place in the block; it is what the costume flag tests.
TEST_F(GameProgressTest, TheCostumeWordIsTheCurrentSlotsOwn) {
    for (uint8_t slot = 0; slot < 3; ++slot) {
        SCOPED_TRACE(int(slot));
        // Wipes the word set in the previous pass, which would otherwise fail the check that the
        // other slots read 0.
        data.MakeFresh();
        ASSERT_TRUE(data.SetCurrentSlot(slot));
        data.SetCostumeWord(1);
        EXPECT_EQ(data.CostumeWord(), 1u);
        EXPECT_TRUE(data.TestFlag(GameData::kList_Costume, 0));
        const uint8_t* word = data.Block() + GameData::kCostumeOffset + 80 * slot;
        // Puts the word together from its lowest byte up, which fixes the stored byte order
        // whatever the host's own order is.
        EXPECT_EQ(word[0] | word[1] << 8 | word[2] << 16 | word[3] << 24, 1);
        for (uint8_t other = 0; other < 3; ++other) {
            if (other == slot) continue;
            ASSERT_TRUE(data.SetCurrentSlot(other));
            EXPECT_EQ(data.CostumeWord(), 0u) << int(other);
        }
    }
}

TEST_F(GameProgressTest, FlagListsStoreWhereTheLayoutSays) {
    struct Case {
        uint8_t list;
        uint8_t index;
        size_t offset; // of slot 0
        size_t width;
    };
    const Case cases[] = {
        {0, 31, 100, 4}, {1, 7, 112, 1}, {2, 63, 120, 8}, {3, 0, 88, 4},
        {4, 40, 64, 8},  {5, 17, 48, 4}, {6, 50, 24, 8},
    };
    // Slot 2 is used so that a list which ignored the current slot, or stepped by the wrong
    // stride, would show up at the wrong offset.
    ASSERT_TRUE(data.SetCurrentSlot(2));
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.list));
        // In these lists the stride equals the width, so list 4 in slot 2 is at 64 + 8 * 2 = 80.
        const size_t at = c.offset + c.width * 2;
        EXPECT_FALSE(data.TestFlag(c.list, c.index));
        data.SetFlag(c.list, c.index, true);
        EXPECT_TRUE(data.TestFlag(c.list, c.index));
        // Comparing the whole field shows that no other bit was touched. The one must be 64 bits
        // wide before the shift, since indexes such as 40, 50 and 63 do not fit an int.
        EXPECT_EQ(ReadBits(at, c.width), uint64_t(1) << c.index);
        data.SetFlag(c.list, c.index, false);
        EXPECT_EQ(ReadBits(at, c.width), 0u);
        // Past the list's width: clear, and nothing is written.
        const std::vector<uint8_t> before(data.Block(), data.Block() + GameData::kBlockSize);
        // The first index outside the list: 8, 32 or 64 depending on its width. For the 64-bit
        // lists a plain shift by this amount would be undefined, so the index has to be rejected
        // before shifting.
        const uint8_t beyond = uint8_t(c.width * 8);
        data.SetFlag(c.list, beyond, true);
        EXPECT_FALSE(data.TestFlag(c.list, beyond));
        EXPECT_TRUE(std::equal(before.begin(), before.end(), data.Block()));
    }
}

TEST_F(GameProgressTest, WarpAndCostumeListsAndUnknownLists) {
    EXPECT_FALSE(data.TestFlag(GameData::kList_AnyWarp, 0));
    data.SetFlag(GameData::kList_Warp, 3, true);
    EXPECT_TRUE(data.TestFlag(GameData::kList_Warp, 3));
    EXPECT_TRUE(data.HasAnyList10Flag());
    EXPECT_FALSE(data.TestFlag(GameData::kList_ManyWarps, 0));
    data.SetFlag(GameData::kList_Warp, 3, false); // list 10 only sets
    EXPECT_TRUE(data.TestFlag(GameData::kList_Warp, 3));
    data.SetFlag(GameData::kList_Warp, 5, true);
    // The second distinct warp turns this on; with warp 3 alone it was still clear.
    EXPECT_TRUE(data.TestFlag(GameData::kList_ManyWarps, 0));
    EXPECT_FALSE(data.TestFlag(GameData::kList_Warp, 8));

    EXPECT_FALSE(data.TestFlag(GameData::kList_Costume, 0));
    // Sets the second byte, making the word 0x100 with bit 0 clear. The flag still reads true, so
    // index 0 here asks whether the word is nonzero and does not pick out a bit.
    data.Block()[GameData::kCostumeOffset + 1] = 1;
    EXPECT_TRUE(data.TestFlag(GameData::kList_Costume, 0));

    const std::vector<uint8_t> before(data.Block(), data.Block() + GameData::kBlockSize);
    for (uint8_t list : {7, 9, 14, 200}) {
        EXPECT_FALSE(data.TestFlag(list, 0));
        data.SetFlag(list, 0, true);
    }
    EXPECT_TRUE(std::equal(before.begin(), before.end(), data.Block()));
}

TEST_F(GameProgressTest, SettersAwardTheirAchievementsOnce) {
    struct Case {
        const char* name;
        uint32_t id;
        // A plain function pointer is enough because the lambdas capture nothing; all they change
        // is the block passed in.
        void (*reach)(GameData&);
    };
    const Case cases[] = {
        {"OldMoneybags", 4, [](GameData& d) { d.SetGems(1500); }},
        {"GotTheTouchGotThePower", 5,
         [](GameData& d) {
             for (uint8_t item : {6, 9, 12, 17, 18, 19, 20, 21, 22, 23}) d.SetItemBit(item, true);
         }},
        {"EnoughForEveryone", 24,
         [](GameData& d) {
             d.SetPotions(9);
             d.SetVials(9);
         }},
        {"YakketyYak", 14,
         [](GameData& d) {
             for (uint8_t n = 0; n < 16; ++n) d.SetNpcTalked(n);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both are started afresh for each case, and the log capture begins afterwards, so the
        // count covers just the lines written while this goal is reached.
        AchievementTable::Init(nullptr, 0);
        data.Init(nullptr, 0);
        LogCapture log;
        c.reach(data);
        // Reaching the goal a second time must not log it again, hence the expected count of
        // exactly one line.
        c.reach(data);
        if (c.id == 4) {
            // The setter caps the count, so 1500 is stored as 999 and still earns the achievement,
            // while 998 in the next test does not.
            EXPECT_EQ(data.Gems(), 999);
        }
        EXPECT_EQ(CountLines(log, std::string("Acquired Achievement ") + c.name + "!"), 1u);
        const AchievementRecord* record = GetAchievementRecord(c.id);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->flags & 1u, 1u);
        EXPECT_EQ(record->percent, 100.0f);
    }
}

TEST_F(GameProgressTest, AchievementsStayOpenShortOfTheirGoal) {
    LogCapture log;
    data.SetGems(998);
    // Each goal here is left one step short: item 23 is missing, the vials stop at 8 and the last
    // talk bit, 15, stays clear.
    for (uint8_t item : {6, 9, 12, 17, 18, 19, 20, 21, 22}) data.SetItemBit(item, true);
    data.SetPotions(9);
    data.SetVials(8);
    for (uint8_t n = 0; n < 15; ++n) data.SetNpcTalked(n);
    data.SetNpcTalked(16); // no such talk bit
    EXPECT_FALSE(log.Contains("Acquired Achievement"));
    // Fifteen talks set bits 0 to 14, which is 0x7FFF; talk 16 must leave no trace in the word.
    EXPECT_EQ(GetAchievementRecord(14)->progress[0], 0x7FFFu);
}

TEST_F(GameProgressTest, ValueSettersKeepTheirNeighbours) {
    data.ClearSlot(0);
    // Values are cut to their field's width: 33 is 100001 in binary, and its low five bits leave
    // 1. In the same way 7 becomes 3 in two bits, and 0x1F potions become 15 without spilling into
    // the vials.
    data.SetMagicJams(33); // 5 bits
    data.SetMagicSeals(7); // 2 bits
    data.SetTransformationLevel(GameData::kForm_Elephant, 2);
    data.SetTransformationLevel(7, 3); // no such form
    EXPECT_EQ(data.MagicJams(), 1);
    EXPECT_EQ(data.MagicSeals(), 3);
    EXPECT_EQ(data.TransformationLevel(GameData::kForm_Elephant), 2);
    EXPECT_EQ(data.TransformationLevel(GameData::kForm_Monkey), 0);
    // Setting a level also sets a flag in list 6, here bit 34 + 2 = 36.
    EXPECT_TRUE(data.TestList6Bit(36)); // 34 + level
    data.SetPotions(0x1F);
    EXPECT_EQ(data.Potions(), 0xF);
    EXPECT_EQ(data.Vials(), 0);
    EXPECT_EQ(data.HeartHolders(), 3);
}

// lookup2 of the bytes by Debian's Digest::JHash, the bytes passed as hex. It reads bytes as signed
// characters, so it agrees with lookup2 only on bytes below 0x80.
uint32_t PerlJHash(const std::vector<uint8_t>& bytes) {
    std::string hex;
    char two[3];
    // Two digits per byte keep the leading zero that pack needs, and the text holds nothing but
    // hex digits, so it can go on the shell command line without quoting.
    for (uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    const std::string command =
        "perl -MDigest::JHash -e 'print Digest::JHash::jhash(pack(\"H*\", $ARGV[0]))' " + hex +
        " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return 0;
    // Zero filled and read one byte short of its size, so the text is always terminated for
    // strtoul.
    char out[32] = {};
    const size_t n = std::fread(out, 1, sizeof out - 1, pipe);
    // Perl's own error text is discarded by the command, so the exit status is what reveals a
    // missing module.
    const int status = ::pclose(pipe);
    EXPECT_EQ(status, 0) << "perl with Digest::JHash (libdigest-jhash-perl) is needed";
    return n ? uint32_t(std::strtoul(out, nullptr, 10)) : 0;
}

TEST_F(GameProgressTest, ChecksumAgreesWithAnIndependentLookup2) {
    std::vector<std::vector<uint8_t>> blocks;
    blocks.emplace_back(GameData::kBlockSize, 0);
    std::vector<uint8_t> low(GameData::kBlockSize);
    // The mask keeps the bytes below 0x80, the range in which the Perl module agrees with lookup2.
    for (size_t i = 0; i < low.size(); ++i) low[i] = uint8_t((i * 37 + 11) & 0x7F);
    blocks.push_back(low);
    for (const auto& block : blocks) {
        data.Init(block.data(), block.size());
        // The checksum covers the block from byte 4 on, leaving out the first four bytes.
        const uint32_t expected = PerlJHash(std::vector<uint8_t>(block.begin() + 4, block.end()));
        EXPECT_EQ(data.ComputeChecksum(), expected);
        data.StoreChecksum();
        EXPECT_EQ(data.StoredChecksum(), expected);
    }
    // Compares the hash function with Perl directly, without GameData, so a failure above can be
    // told apart: a wrong hash fails here too, a wrong byte range does not.
    EXPECT_EQ(PerlJHash(std::vector<uint8_t>(532, 0)), Lookup2Hash(blocks[0].data(), 532, 0));
}

} // namespace
