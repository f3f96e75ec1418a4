// Checks shared by the tests of the makers whose sheets are cut like the enemies': the four boxes of
// every frame set as the sheet's bytes hold them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/DemoFileBytes.h"
#include "tools/qzDemoEnemies.h"

namespace demo_sheet_checks {

// Box b of frame f as the sheet's bytes hold it: the frame set's record starts with left[6], right[6],
// top[6], bottom[6].
inline demo_enemies::Box BoxInBytes(const std::vector<uint8_t>& bytes, uint32_t frame, uint32_t b) {
    const size_t record = demo_bytes::U32(bytes, 16 + 12 * frame);
    auto edge = [&](uint32_t e) { return int16_t(demo_bytes::U16(bytes, record + 2 * (e * 6 + b))); };
    return demo_enemies::Box{edge(0), edge(1), edge(2), edge(3)};
}

inline bool Inside(const demo_enemies::Box& inner, const demo_enemies::Box& outer) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}

// Every frame of the sheet has a run and the four boxes the maker says, none empty, the body, the harm
// box and the head inside the target box, the head at the drawing's top; kinds on their feet stand on
// the origin's row (less the run's raise) and a lash at her waist reaches them, the others are centred.
inline void ExpectFrameBoxes(const demo_enemies::SheetInfo& sheet, const std::vector<uint8_t>& bytes) {
    using namespace demo_enemies;
    for (uint32_t f = 0; f < sheet.frames; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const demo_enemies::Run* run = RunOf(sheet, f);
        ASSERT_NE(run, nullptr);
        Box boxes[4];
        for (uint32_t b = 0; b < 4; ++b) {
            boxes[b] = BoxInBytes(bytes, f, b);
            const Box want = FrameBox(sheet, f, b);
            EXPECT_EQ(boxes[b].left, want.left) << "box " << b;
            EXPECT_EQ(boxes[b].right, want.right) << "box " << b;
            EXPECT_EQ(boxes[b].top, want.top) << "box " << b;
            EXPECT_EQ(boxes[b].bottom, want.bottom) << "box " << b;
            EXPECT_LT(boxes[b].left, boxes[b].right) << "box " << b;
            EXPECT_LT(boxes[b].top, boxes[b].bottom) << "box " << b;
        }
        EXPECT_TRUE(Inside(boxes[0], boxes[1]));
        EXPECT_TRUE(Inside(boxes[2], boxes[1]));
        EXPECT_TRUE(Inside(boxes[3], boxes[1]));
        EXPECT_LE(boxes[3].top, boxes[0].top) << "the head is the drawing's top";
        if (run->origin == Origin::kFeet) {
            EXPECT_EQ(boxes[0].bottom, -run->raise);
            EXPECT_LE(boxes[1].top, -kHitHeight - run->raise);
        } else {
            EXPECT_EQ(boxes[0].top + boxes[0].bottom, 0);
        }
    }
}

// Every drawn frame shows more than one ink, each coloured in the row of the palette (by name) its run
// names; within a run the frames show only the run's few drawings, and a run with two drawings shows both.
inline void ExpectFewColouredDrawings(const demo_enemies::SheetInfo& sheet,
                                      const std::map<std::string, std::vector<uint8_t>>& palettes,
                                      const std::function<std::vector<uint8_t>(uint32_t frame)>& pixelsOf) {
    for (const demo_enemies::Run& run : sheet.runs) {
        SCOPED_TRACE(std::string(sheet.name) + " frame " + std::to_string(run.first));
        ASSERT_EQ(palettes.count(run.palette), 1u) << run.palette;
        const std::vector<uint8_t>& palette = palettes.at(run.palette);
        std::set<std::vector<uint8_t>> drawings;
        for (uint32_t f = run.first; f <= run.last; ++f) {
            const std::vector<uint8_t> pixels = pixelsOf(f);
            ASSERT_EQ(pixels.size(), size_t(run.width) * run.height);
            drawings.insert(pixels);
            const std::set<uint8_t> inks(pixels.begin(), pixels.end());
            ASSERT_GT(inks.size(), 2u) << "frame " << f << " is blank or flat";
            for (uint8_t ink : inks) {
                if (ink) {
                    EXPECT_NE(demo_bytes::SceneColour(palette, run.row, ink), 0)
                        << "frame " << f << " ink " << int(ink);
                }
            }
        }
        const std::set<uint8_t> poses(run.poses.begin(), run.poses.end());
        const size_t shown = std::min<size_t>(poses.size(), run.last - run.first + 1);
        EXPECT_EQ(drawings.size(), shown);
    }
}

} // namespace demo_sheet_checks
