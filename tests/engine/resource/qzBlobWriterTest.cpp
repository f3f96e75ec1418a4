/*
 * Checks the writer that builds binary tables: values are appended in little-endian order, and
 * offsets may name labels that are bound later. Finish resolves the offsets and returns the bytes,
 * or an empty blob with an error text after a mistake.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tools/qzBlobWriter.h"

namespace {

using Label = qzBlobWriter::Label;
using Bytes = std::vector<uint8_t>;

TEST(qzBlobWriter, WritesLittleEndianValuesAndAligns) {
    qzBlobWriter w;
    // Appending returns where the value starts, without aligning it; Align returns the padded
    // size. Three bytes are written here, so Align(8) adds five zeros.
    EXPECT_EQ(w.AppendU8(0x01), 0u);
    EXPECT_EQ(w.AppendU16(0x0302), 1u);
    EXPECT_EQ(w.Align(8), 8u);
    w.AppendU32(0x07060504);
    w.AppendF32(1.0f);
    w.AppendText("ab");
    // The text ends with a NUL, so the size is 19 and one byte of padding follows.
    EXPECT_EQ(w.Align(4), 20u);
    const Bytes expected = {1, 2, 3, 0, 0, 0, 0, 0, 4, 5, 6, 7, 0, 0, 0x80, 0x3f, 'a', 'b', 0, 0};
    EXPECT_EQ(w.Finish(), expected);
}

TEST(qzBlobWriter, OffsetsResolveForwardLabelsFromTheirBase) {
    qzBlobWriter w;
    Label table = w.NewLabel();
    Label text = w.NewLabel();
    w.AppendCountAndOffset(1, table); // bytes 0-15
    w.Bind(table);
    // The entry label is 16, so the slot holds 32 - 16 = 16, while the 32-bit slot after it holds
    // the full 32.
    Label entry = w.Here();
    w.AppendOffset(text, entry); // relative to the entry itself
    w.AppendOffset32(text);
    w.AppendU32(0);
    w.Bind(text);
    w.AppendText("x");
    const Bytes bytes = w.Finish();
    ASSERT_TRUE(w.Ok()) << w.Error();
    // 32 bytes come before the text, then 'x' and its NUL.
    ASSERT_EQ(bytes.size(), 34u);
    const Bytes header = {1, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 16), header);
    EXPECT_EQ(bytes[16], 16); // text at 32, entry at 16
    EXPECT_EQ(bytes[20], 0);
    EXPECT_EQ(bytes[24], 32); // 32-bit offset from the start
    EXPECT_EQ(bytes[32], 'x');
}

TEST(qzBlobWriter, PatchedSlotsInsideRecords) {
    qzBlobWriter w;
    Label data = w.NewLabel();
    // Reserves the record first; its slots are filled in afterwards by position, even before the
    // target label is bound.
    const size_t record = w.AppendZeros(24);
    w.PatchOffset(record + 8, data);
    w.PatchU32(record, 5);
    w.Bind(data);
    w.AppendU64(0x1122334455667788ull);
    const Bytes bytes = w.Finish();
    ASSERT_TRUE(w.Ok());
    EXPECT_EQ(bytes[0], 5);
    EXPECT_EQ(bytes[8], 24);
    EXPECT_EQ(bytes[24], 0x88);
    EXPECT_EQ(bytes[31], 0x11);
}

TEST(qzBlobWriter, MistakesGiveAnEmptyBlobAndAnError) {
    const std::function<void(qzBlobWriter&)> mistakes[] = {
        [](qzBlobWriter& w) { w.AppendOffset(w.NewLabel()); }, // never bound
        [](qzBlobWriter& w) {
            Label early = w.Here();
            w.AppendZeros(8);
            // The target is at 4 and the base at 12, so the offset would be negative.
            w.AppendOffset(early, w.Here()); // target before its base
        },
        [](qzBlobWriter& w) { w.AppendOffset(w.Start()); }, // would read as a null entry
        [](qzBlobWriter& w) { w.PatchU32(2, 1); },          // past the end
        [](qzBlobWriter& w) {
            // Here returns a label that is already bound, so binding it again is the mistake.
            Label twice = w.Here();
            w.BindAt(twice, 0);
        },
    };
    for (size_t i = 0; i < std::size(mistakes); ++i) {
        qzBlobWriter w;
        // Four bytes exist beforehand, so the patch at 2 starts inside the blob and runs over its
        // end.
        w.AppendZeros(4);
        mistakes[i](w);
        // Finish comes before the other checks because a label may be bound at any time until
        // then.
        EXPECT_TRUE(w.Finish().empty()) << i;
        EXPECT_FALSE(w.Ok()) << i;
        EXPECT_FALSE(w.Error().empty()) << i;
    }
}

} // namespace
