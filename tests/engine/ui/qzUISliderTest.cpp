// Sliders: stepping to exact bounds, the thumb along the track, dragging to either end and the
// middle with one change callback, the drag ending with the button, an empty range refused, and a
// slider tinted by its group.
#include <gtest/gtest.h>

#include <vector>

#include "engine/object/qzAnimInstance.h"
#include "engine/ui/NineSliceNode.h"
#include "engine/ui/qzUIDynamicButton.h"
#include "engine/ui/qzUISlider.h"
#include "tests/engine/ui/UITestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using ui_test::UIFixture;

constexpr const char* kTrackBank = "global:slider_background.anb";
constexpr const char* kThumbBank = "global:slider_arrow.anb";

std::vector<float> g_changes;
void Changed(qzUINode* node, uint8_t trigger) {
    EXPECT_EQ(trigger, 0);
    g_changes.push_back(static_cast<qzUISlider*>(node)->mappedValue);
}

class qzUISliderTest : public UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        g_changes.clear();
        // A track whose "9slice" box is 10 units wide and whose collision box is 12 x 1 units.
        AddBank(kTrackBank,
                ui_test::BankWithEntries({"default"}, {AnimNamedBox("9slice", 0, 0, 640, 32),
                                                       AnimNamedBox("world_collision", 0, 0, 768, 64)}));
        AddBank(kThumbBank,
                ui_test::BankWithEntries({"default"}, {AnimNamedBox("world_collision", 0, 0, 64, 64)}));
        group = qzUI::CreateGroup("options");
        slider = new qzUISlider();
        group->AddChild(slider);
    }
    qzUIGroup* group = nullptr;
    qzUISlider* slider = nullptr;
};

TEST_F(qzUISliderTest, StepsStopExactlyAtTheBoundsAndPlaceTheThumb) {
    ASSERT_TRUE(qzUISlider::Setup(slider, 13.5f, kTrackBank, kThumbBank, 0.0f, 1.0f, 0.05f, 0, 0, 40, 0));
    EXPECT_FLOAT_EQ(slider->thumb->Position().x, 5.75f); // value 1 at the end
    const struct {
        float start;
        int direction;
        float value;
    } cases[] = {{0.97f, qzUIButton::kRight, 1.0f},
                 {0.02f, qzUIButton::kLeft, 0.0f},
                 {0.5f, qzUIButton::kRight, 0.55f},
                 {0.5f, qzUIButton::kUp, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        slider->value = c.start;
        uint8_t* steps = qzUIRoot::Get().stepFlags;
        for (int d = 0; d < 4; ++d) steps[d] = d == c.direction;
        slider->StepValue();
        EXPECT_FLOAT_EQ(slider->value, c.value);
        if (c.value == 1.0f || c.value == 0.0f) {
            EXPECT_EQ(slider->value, c.value); // exactly
        }
        EXPECT_FLOAT_EQ(slider->thumb->Position().x, -5.75f + 11.5f * c.value);
    }
    for (int d = 0; d < 4; ++d) qzUIRoot::Get().stepFlags[d] = 0;
    // A direct change places the thumb without stepping.
    slider->value = 0.25f;
    slider->PlaceThumb();
    EXPECT_FLOAT_EQ(slider->thumb->Position().x, -5.75f + 11.5f * 0.25f);
    EXPECT_EQ(slider->value, 0.25f);
}

TEST_F(qzUISliderTest, TheFocusedSliderStepsWithHeldRight) {
    ASSERT_TRUE(qzUISlider::Setup(slider, 13.5f, kTrackBank, kThumbBank, 0.0f, 100.0f, 5.0f, 0, 0, 40, 0));
    slider->value = 0.5f;
    slider->onChange = &Changed;
    group->Focus(false);
    input.stick[0] = 1.0f;
    Frame(); // the step of frame 1 is taken by the focused slider in frame 2
    input.stick[0] = 0.0f;
    Frame();
    Frame();
    EXPECT_FLOAT_EQ(slider->value, 0.55f);
    ASSERT_FALSE(g_changes.empty());
    EXPECT_FLOAT_EQ(g_changes.back(), 55.0f);
}

TEST_F(qzUISliderTest, DraggingFollowsThePointerOverTheTrackUntilTheButtonIsReleased) {
    ASSERT_TRUE(qzUISlider::Setup(slider, 13.5f, kTrackBank, kThumbBank, 0.0f, 100.0f, 5.0f, 0, 0, 40, 0));
    slider->onChange = &Changed;
    Frame();
    g_changes.clear();
    // The press on the track gives trigger 1; the drag runs in the next updates.
    input.pointer = {1.0f, 0.0f, 0.0f};
    input.leftPressed = true;
    input.leftHeld = true;
    Frame();
    ASSERT_EQ(slider->trigger, qzUIButton::kTriggerPointer);
    const struct {
        float x;
        float value;
    } drags[] = {{1.0f, 0.6f}, {-7.0f, 0.0f}, {-5.0f, 0.0f}, {0.0f, 0.5f}, {9.0f, 1.0f}};
    for (const auto& d : drags) {
        SCOPED_TRACE(d.x);
        input.pointer.x = d.x;
        g_changes.clear();
        Frame();
        EXPECT_FLOAT_EQ(slider->value, d.value);
    }
    // One change per frame whose value moved, with the mapped value stored.
    EXPECT_EQ(g_changes, (std::vector<float>{100.0f}));
    input.leftHeld = false;
    Frame();
    input.pointer.x = -7.0f;
    Frame();
    EXPECT_EQ(slider->value, 1.0f);
}

TEST_F(qzUISliderTest, AnEmptyRangeIsRefusedAndTheSliderStaysAtItsValue) {
    LogCapture log;
    slider->value = 0.3f;
    EXPECT_FALSE(qzUISlider::Setup(slider, 13.5f, kTrackBank, kThumbBank, 2.0f, 2.0f, 0.05f, 0, 0, 40, 0));
    EXPECT_TRUE(log.Contains("qzUISlider::Setup(ERROR)"));
    EXPECT_EQ(slider->thumb, nullptr);
    EXPECT_EQ(slider->value, 0.3f);
    Frame();
    EXPECT_EQ(slider->value, 0.3f);
}

TEST_F(qzUISliderTest, AGroupTintReachesTrackAndThumb) {
    ASSERT_TRUE(qzUISlider::Setup(slider, 13.5f, kTrackBank, kThumbBank, 0.0f, 1.0f, 0.05f, 0, 0, 40, 0));
    for (int i = 0; i < 3; ++i) {
        Frame();
        qzAnimBank::PumpPageLoads();
    }
    const uint32_t dim = 0xFF212121u;
    group->SetTint(&dim);
    EXPECT_EQ(slider->track->sprite->Quad().color & 0x00FFFFFFu, 0x212121u);
    EXPECT_EQ(slider->thumb->sprite->Quad().color & 0x00FFFFFFu, 0x212121u);
    // The track was stretched to the slider's length once it had loaded.
    EXPECT_TRUE(slider->trackSized);
    float w = 0, h = 0;
    ASSERT_TRUE(slider->GetCollisionSize(&w, &h));
    EXPECT_FLOAT_EQ(w, 13.5f);
}

} // namespace
