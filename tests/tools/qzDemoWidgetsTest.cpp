#include "tools/qzDemoWidgets.h"

#include <gtest/gtest.h>

#include "game/gfx/GuiImage.h"
#include "game/gfx/GuiManager.h"
#include "game/gfx/Layer2DState.h"
#include "tests/game/gfx/GuiWidgetTestSupport.h"

namespace {

class DemoWidgetsTest : public widget_test::Fixture {};

// The bars drawn from the demo's pictures cover the widget space around the handheld screen (x 128 to
// 384, y 96 to 288) and nothing of the screen itself.
TEST_F(DemoWidgetsTest, TheLetterboxBarsCoverTheMarginsAroundTheScreen) {
    for (const auto& [name, bytes] : demo_widgets::Files()) {
        ASSERT_FALSE(bytes.empty()) << name;
        handles.push_back(resources->Add(name, bytes));
        cache->Acquire(name.c_str());
        cache->FinishUploads();
        cache->Release(name.c_str());
    }
    Layer2DState::Get().gameStateQuery = [] { return 21; };
    ASSERT_EQ(Frame().size(), 4u);
    struct Edges {
        float left, top, right, bottom;
    };
    Edges edges[4];
    for (int32_t i = 0; i < GuiManager::kBarCount; ++i) {
        const GuiVertex* q = gui->Bar(i)->Quad();
        edges[i] = {q[0].x, q[0].y, q[3].x, q[3].y};
    }
    const Edges& left = edges[0];
    const Edges& right = edges[1];
    const Edges& top = edges[2];
    const Edges& bottom = edges[3];
    EXPECT_LE(left.left, 0.0f);
    EXPECT_FLOAT_EQ(left.right, 128.0f);
    EXPECT_FLOAT_EQ(right.left, 384.0f);
    EXPECT_GE(right.right, 512.0f);
    EXPECT_FLOAT_EQ(top.bottom, 96.0f);
    EXPECT_FLOAT_EQ(bottom.top, 288.0f);
    for (const Edges& bar : {top, bottom}) {
        EXPECT_LE(bar.left, 0.0f);
        EXPECT_GE(bar.right, 512.0f);
    }
    // Together they reach past the screen's rows on both sides.
    EXPECT_LE(left.top, 96.0f);
    EXPECT_GE(left.bottom, 288.0f);
    EXPECT_LE(right.top, 96.0f);
    EXPECT_GE(right.bottom, 288.0f);
}

} // namespace
