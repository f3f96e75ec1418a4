#include "tools/qzDemoWidgets.h"

#include <gtest/gtest.h>

#include "game/gfx/GuiImage.h"
#include "game/gfx/GuiManager.h"
#include "game/gfx/Layer2DState.h"
#include "tests/game/gfx/GuiWidgetTestSupport.h"

namespace demo_widgets_test {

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
    // Each bar's quad (left, top, right, bottom) in widget space: the pictures' sizes at the bars'
    // places, flush with the screen (x 128 to 384, y 96 to 288) and reaching the space's edges.
    const float want[GuiManager::kBarCount][4] = {
        {0, 0, 128, 300}, {384, 64, 512, 364}, {0, -32, 600, 96}, {0, 288, 600, 416}};
    for (int32_t i = 0; i < GuiManager::kBarCount; ++i) {
        const GuiVertex* q = gui->Bar(i)->Quad();
        const float edges[4] = {q[0].x, q[0].y, q[3].x, q[3].y};
        for (int e = 0; e < 4; ++e) EXPECT_FLOAT_EQ(edges[e], want[i][e]) << "bar " << i << " edge " << e;
    }
}

} // namespace demo_widgets_test
