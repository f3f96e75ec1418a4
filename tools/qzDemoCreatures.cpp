/*
 * Draws the demo creature's frames through two palette rows as 32-bit pictures, stores them as
 * pages of one source, and gives each animation the page numbers of its own row before the writer
 * packs them.
 */
#include "tools/qzDemoCreatures.h"

#include "tools/qzAnimBankWriter.h"
#include "tools/qzSpriteSheetWriter.h"

namespace {

// A 5-bit channel spread over 8 bits as the handheld's screen shows it.
uint32_t Channel8(uint32_t five) {
    // Adding 15, half of 31 rounded down, rounds to the nearest step: 31 gives 255 and 16 gives
    // 132.
    return (five * 255 + 15) / 31;
}

} // namespace

std::vector<uint32_t> DemoCreaturePicture(uint32_t frame, uint32_t paletteRow) {
    const std::vector<uint8_t> indices = DemoCreaturePixels(frame);
    const std::vector<uint16_t> colors = DemoCreatureColors();
    std::vector<uint32_t> argb(indices.size(), 0);
    for (size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] == 0) continue;
        const uint16_t c = colors[(16 * paletteRow + indices[i]) & 0xFF];
        argb[i] =
            0xFF000000u | Channel8(c & 0x1F) << 16 | Channel8(c >> 5 & 0x1F) << 8 | Channel8(c >> 10 & 0x1F);
    }
    return argb;
}

std::vector<uint8_t> MakeDemoCreatureBank() {
    qzAnimBankSource source;
    std::vector<uint32_t> pages[2];
    for (uint32_t row = 0; row < 2; ++row) {
        for (uint32_t frame = 0; frame < kDemoCreatureFrames; ++frame) {
            // The number is taken before the page is added, so it is the index the page lands on;
            // row 1's pages follow all of row 0's.
            pages[row].push_back(uint32_t(source.pages.size()));
            source.pages.push_back(qzAnimBankWriter::PageOfPicture(
                kAnimImage_Argb, kDemoCreatureSide, kDemoCreatureSide, DemoCreaturePicture(frame, row)));
        }
    }
    source.animations = {
        qzAnimBankWriter::Animation(kDemoCreatureStand, pages[0], kDemoCreatureFrameTime),
        qzAnimBankWriter::Animation(kDemoCreatureWalk, pages[1], kDemoCreatureFrameTime),
    };
    return qzAnimBankWriter::Write(source);
}
