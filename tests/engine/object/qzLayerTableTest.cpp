/*
 * Checks that a point is scaled and shifted by the layer its index names, that an index without a
 * layer leaves it unchanged, and that a point test reports rejection rather than acceptance.
 */
#include <gtest/gtest.h>

#include "engine/object/qzLayerTable.h"

namespace {

class Answer : public qzPointTester {
public:
    bool Test(float, float, float, float, float, float) override { return answer; }
    bool answer = true;
};

class qzLayerTableTest : public ::testing::Test {
protected:
    // The table is a single shared object, so it is emptied to keep one test's layers out of the
    // next.
    void TearDown() override { qzLayerTable::Get().Set(nullptr, 0); }
};

TEST_F(qzLayerTableTest, PointsMapThroughTheirLayerAndUnknownLayersLeaveThemAlone) {
    // For x this gives (1 + 5) * 0.5 + 3 + 1 = 7, for y (2 + 6) * 2 + 4 + 2 = 22.
    const qzLayerRecord layers[] = {{1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 0.5f, 2.0f}};
    qzLayerTable::Get().Set(layers, 1);
    const Vec3 p = {1.0f, 2.0f, 7.0f};
    struct Case {
        int32_t index;
        Vec3 q;
        Vec3 s;
    } cases[] = {
        {0,
         {(1.0f + 5.0f) * 0.5f + 3.0f + 1.0f, (2.0f + 6.0f) * 2.0f + 4.0f + 2.0f, 7.0f},
         {0.5f, 2.0f, 1.0f}},
        {-1, p, {1.0f, 1.0f, 1.0f}},
        {1, p, {1.0f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        Vec3 q, s;
        qzLayerTransformPoint(p, c.index, &q, &s);
        EXPECT_EQ(q, c.q) << c.index;
        EXPECT_EQ(s, c.s) << c.index;
    }
    qzLayerTable::Get().Set(nullptr, 5);
    EXPECT_EQ(qzLayerTable::Get().GetCount(), 0u);
    EXPECT_EQ(qzLayerTable::Get().Find(0), nullptr);
}

TEST_F(qzLayerTableTest, APointTestIsTrueWhenTheTesterRejectsThePoint) {
    Answer tester;
    EXPECT_FALSE(qzLayerPointTest(&tester, 1.0f, {}));
    tester.answer = false;
    EXPECT_TRUE(qzLayerPointTest(&tester, 1.0f, {}));
    // The tester still rejects, so false here comes from the disabled flag alone.
    tester.disabled = true;
    EXPECT_FALSE(qzLayerPointTest(&tester, 1.0f, {}));
    EXPECT_FALSE(qzLayerPointTest(nullptr, 1.0f, {}));
}

} // namespace
