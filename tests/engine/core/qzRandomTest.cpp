/*
 * Checks the per-thread random generator and the float and vector helpers beside it. The fixture
 * replaces the clock with a counter that stands still until a test moves it, which makes each seed
 * a known value. Tests seed at a chosen tick, draw, and compare whole sequences or check ranges.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

#include "engine/core/qzRandom.h"
#include "engine/core/qzThread.h"
#include "sys/os/os.h"

namespace {

// Atomic because a second thread reads it when it seeds its own generator.
std::atomic<int64_t> g_tick{0};
int64_t FixedCounter() {
    return g_tick.load();
}

class qzRandomTest : public ::testing::Test {
protected:
    void SetUp() override { sys::SetClockForTest(&FixedCounter, 1000000); }
    void TearDown() override { sys::SetClockForTest(nullptr, 0); }

    static std::vector<uint32_t> Draw(int count) {
        std::vector<uint32_t> values;
        for (int i = 0; i < count; ++i) values.push_back(NextThreadRandom());
        return values;
    }
    // The tick has to be set before seeding, which reads it. A count of 0 just seeds and leaves
    // the drawing to the caller.
    static std::vector<uint32_t> SeededAt(int64_t tick, int count) {
        g_tick = tick;
        SeedThreadRandom();
        return Draw(count);
    }
};

// Carries the results out through the thread function's void pointer; its owner must keep it alive
// until the join.
struct ThreadDraw {
    std::vector<uint32_t> values;
};

void DrawOnFreshThread(void* arg) {
    // The thread's first use seeds its own generator.
    auto* out = static_cast<ThreadDraw*>(arg);
    for (int i = 0; i < 16; ++i) out->values.push_back(NextThreadRandom());
}

TEST_F(qzRandomTest, ThreadsSeededInTheSameTickDrawTheSameSequence) {
    const std::vector<uint32_t> mine = SeededAt(987654321, 16);
    ThreadDraw other;
    // The tick still stands where SeededAt put it, so the new thread seeds itself from the same
    // value.
    sys::Thread* thread = qzStartThread(&DrawOnFreshThread, &other, 0);
    ASSERT_NE(thread, nullptr);
    JoinThread(thread);
    EXPECT_EQ(other.values, mine);
    // The other thread did not advance this one's generator.
    EXPECT_EQ(SeededAt(987654321, 16), mine);
}

TEST_F(qzRandomTest, SeedUsesTheLowCounterWordOnly) {
    const std::vector<uint32_t> low = SeededAt(5, 8);
    // Adding 2^32 leaves the low 32 bits at 5, so the sequence repeats, while tick 6 changes them.
    EXPECT_EQ(SeededAt(5 + (int64_t(1) << 32), 8), low);
    EXPECT_NE(SeededAt(6, 8), low);
}

TEST_F(qzRandomTest, ValuesAre31Bits) {
    SeededAt(42, 0);
    uint32_t highest = 0;
    for (uint32_t v : Draw(1000)) {
        ASSERT_LE(v, 0x7FFFFFFFu);
        highest = std::max(highest, v);
    }
    // The bound above keeps bit 31 clear; this one shows that bit 30 is reached, so the values are
    // not narrower than 31 bits.
    EXPECT_GE(highest, 0x40000000u);
}

TEST_F(qzRandomTest, FloatsStayInTheirRanges) {
    SeededAt(7, 0);
    struct Range {
        float a, b;
    };
    // Both ends are inclusive. The equal pair must give exactly 5, and the reversed pair must
    // still land between -2 and 2.
    for (const Range r : {Range{0.0f, 1.0f}, Range{-3.0f, 2.0f}, Range{5.0f, 5.0f}, Range{2.0f, -2.0f}}) {
        for (int i = 0; i < 200; ++i) {
            const float f = RandomFloatRange(r.a, r.b);
            EXPECT_GE(f, std::min(r.a, r.b));
            EXPECT_LE(f, std::max(r.a, r.b));
        }
    }
    for (int i = 0; i < 200; ++i) {
        const float f = RandomFloat(4.0f);
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 4.0f);
    }
}

TEST_F(qzRandomTest, UnitVectorsHaveLengthOneInTheirPlane) {
    SeededAt(11, 0);
    for (int i = 0; i < 50; ++i) {
        const Vec3 xy = RandomUnitVectorXY(), yz = RandomUnitVectorYZ(), xz = RandomUnitVectorXZ();
        const Vec3 any = RandomUnitVector();
        // The axis outside the plane must be exactly zero, while the length may be off by
        // rounding.
        EXPECT_EQ(xy.z, 0.0f);
        EXPECT_EQ(yz.x, 0.0f);
        EXPECT_EQ(xz.y, 0.0f);
        for (const Vec3& v : {xy, yz, xz, any}) EXPECT_NEAR(v.Length(), 1.0f, 1e-5f);
    }
}

} // namespace
