// The radial family: colour entries read from a sprite, a radio item's press with its toggled flag,
// icon and highlight, the radio group's pointer press, the radial group's stick pick and action swap,
// and slots refused beyond the table.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/qzHash.h"
#include "engine/object/qzAnimInstance.h"
#include "engine/ui/qzUIRadialGroup.h"
#include "engine/ui/qzUIRadioButton.h"
#include "engine/ui/qzUIRadioGroup.h"
#include "tests/engine/ui/UITestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using ui_test::BankWithEntries;
using ui_test::UIFixture;

class qzUIRadialTest : public UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        AddBank(qzUIRadioButton::kBackgroundBank,
                BankWithEntries({"default", "pressed"}, {AnimNamedCircle("world_collision", 0, 0, 64)}));
        AddBank(qzUIRadioButton::kHighlightBank, BankWithEntries({"Default"}, {}));
        AddBank(qzUIRadioButton::kIconBank, BankWithEntries({"default"}, {}));
        qzAnimBankSource controller = BankWithEntries(
            {"a_button"}, {AnimNamedInteger("color_red", 0x1FF), AnimNamedInteger("color_green", 0x80)});
        controller.animations.push_back(qzAnimBankWriter::Animation("b_button", {0}, 0.1f));
        AddBank(qzUIRadioButton::kControllerBank, controller);
        AddBank("hud:item.anb", BankWithEntries({"default", "potion"}, {}));
    }
};

TEST_F(qzUIRadialTest, ReadColorPropertiesTakesTheLowBytesOfTheColourEntries) {
    qzAnimInstance sprite;
    EXPECT_EQ(ReadColorProperties(nullptr), 0xFF000000u);
    sprite.PlayByName(qzUIRadioButton::kControllerBank, "a_button", 1.0f);
    EXPECT_EQ(ReadColorProperties(&sprite), 0xFFFF8000u); // red 0x1FF gives 0xFF, blue is missing
    sprite.PlayByName(qzUIRadioButton::kControllerBank, "b_button", 1.0f);
    EXPECT_EQ(ReadColorProperties(&sprite), 0xFF000000u);
}

TEST_F(qzUIRadialTest, APressFlipsTheToggleAndShowsTheIconOfItsTrigger) {
    qzUIGroup* group = qzUI::CreateGroup("radial");
    qzUIRadioButton* item = qzUIGroup::AddRadialItem(group, 1.0f, 2.0f);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->highlight, nullptr);
    ASSERT_NE(item->icon, nullptr);
    // The highlight is the first sprite component: the one a fade takes.
    EXPECT_EQ(item->FindComponent(qzClassId::qzAnimInstance), item->highlight);
    EXPECT_EQ(item->Position(), (Vec3{1.0f, 2.0f, 50.0f}));
    EXPECT_EQ(group->childDepth, 49.0f);
    uint8_t toggled = 0;
    item->toggled = &toggled;
    item->iconAnimations = {"a_button"};
    item->iconActions = {5};
    Frame();
    item->Press(5);
    Frame();
    EXPECT_EQ(item->visualState, kUIState_Pressed);
    EXPECT_EQ(toggled, 1);
    EXPECT_EQ(item->icon->visible, 1);
    EXPECT_EQ(item->icon->AnimationHash(), HashString("a_button", 8));
    EXPECT_EQ(item->highlight->visible, 1);
    EXPECT_EQ(item->highlight->Quad().color & 0x00FFFFFFu, 0xFF8000u);
    // The highlight lends its alpha to the main sprite and the icon.
    item->highlight->Quad().color = (item->highlight->Quad().color & 0x00FFFFFFu) | 0x40000000u;
    Frame();
    Frame();
    EXPECT_EQ(item->sprite->Quad().color >> 24, 0x40u);
    EXPECT_EQ(item->icon->Quad().color >> 24, 0x40u);
    // A press by an action without an icon hides both again.
    item->Press(3);
    Frame();
    EXPECT_EQ(toggled, 0);
    EXPECT_EQ(item->icon->visible, 0);
    EXPECT_EQ(item->highlight->visible, 0);
}

TEST_F(qzUIRadialTest, ARadioGroupPressesTheFirstItemUnderThePointerOnly) {
    auto* group = new qzUIRadioGroup();
    qzUIRoot::Get().AddChild(group);
    qzUIRadioButton* first = qzUIGroup::AddRadialItem(group, 0.0f, 0.0f);
    qzUIRadioButton* second = qzUIGroup::AddRadialItem(group, 0.5f, 0.0f);
    Frame();
    EXPECT_TRUE(group->HitTest({0.3f, 0.0f, 0.0f}));
    EXPECT_TRUE(first->flags & qzUINode::kFlagPressed);
    EXPECT_FALSE(second->flags & qzUINode::kFlagPressed);
    EXPECT_EQ(first->trigger, 0);
    EXPECT_EQ(group->GetFocus(), nullptr);
    EXPECT_FALSE(group->HitTest({5.0f, 0.0f, 0.0f}));
}

TEST_F(qzUIRadialTest, SlotsBeyondTheTableAreRefused) {
    auto* group = new qzUIRadialGroup();
    qzUIRoot::Get().AddChild(group);
    LogCapture log;
    EXPECT_EQ(group->AddItemAtSlot("hud:item.anb", "potion"), nullptr);
    EXPECT_TRUE(log.Contains("qzUIRadialGroup::AddItemAtSlot(ERROR)"));
    const Vec3 slots[2] = {{3.0f, 0.0f, 0.0f}, {0.0f, 3.0f, 0.0f}};
    group->SetSlots(slots, 2);
    EXPECT_NE(group->AddImageAtSlot("hud:item.anb"), nullptr);
    EXPECT_NE(group->AddButtonAtSlot("hud:item.anb", nullptr, 5), nullptr);
    log.Clear();
    EXPECT_EQ(group->AddButtonAtSlot("hud:item.anb", nullptr, 5), nullptr);
    EXPECT_TRUE(log.Contains("qzUIRadialGroup::AddButtonAtSlot(ERROR)"));
}

TEST_F(qzUIRadialTest, TheStickPicksTheNearestItemAndAPressedActionMovesToIt) {
    auto* group = new qzUIRadialGroup();
    qzUIRoot::Get().AddChild(group);
    group->radius = 3.0f;
    const Vec3 slots[3] = {{3.0f, 0.0f, 0.0f}, {0.0f, 3.0f, 0.0f}, {0.0f, -3.0f, 0.0f}};
    group->SetSlots(slots, 3);
    qzUIRadioButton* items[3];
    for (auto*& item : items) {
        item = group->AddItemAtSlot("hud:item.anb", "potion");
        ASSERT_NE(item, nullptr);
        item->boundActions = {3, 5};
    }
    // Turned so that their left side faces the centre.
    EXPECT_NEAR(items[0]->sprite->local.rotation.z, 0.0f, 1e-6f);
    EXPECT_NEAR(items[1]->sprite->local.rotation.z, std::sin(0.25f * 3.14159265f), 1e-5f);
    EXPECT_NEAR(items[2]->highlight->local.rotation.z, -std::sin(0.25f * 3.14159265f), 1e-5f);
    ASSERT_NE(items[0]->imageNode, nullptr);
    group->Focus(false);

    input.stick[1] = 0.9f; // up: the item at (0, 3)
    Frame();
    EXPECT_EQ(group->GetFocus(), items[1]);
    items[1]->sprite->local.scale = {1.2f, 1.2f, 1.0f};
    input.stick[1] = 0.0f; // centred: no focus, every item at scale 1
    Frame();
    EXPECT_EQ(group->GetFocus(), nullptr);
    EXPECT_EQ(items[1]->sprite->local.scale, (Vec3{1.0f, 1.0f, 1.0f}));

    // Item 0 holds 3 and item 2 holds 5; pressing 5 on item 0 swaps them.
    items[0]->trigger = 3;
    items[2]->trigger = 5;
    input.stick[0] = 1.0f;
    input.actionPressed[5] = 1.0f;
    qzUIRoot::Get().Update(kStep);
    EXPECT_EQ(group->GetFocus(), items[0]);
    EXPECT_EQ(items[0]->trigger, 5);
    EXPECT_EQ(items[2]->trigger, 3);
    // Item 1, holding nothing, takes 5 from item 0, which is left with none.
    items[0]->trigger = 5;
    items[1]->trigger = 0;
    input.stick[0] = 0.0f;
    input.stick[1] = 1.0f;
    input.actionPressed[5] = 1.0f;
    qzUIRoot::Get().Update(kStep);
    EXPECT_EQ(group->GetFocus(), items[1]);
    EXPECT_EQ(items[1]->trigger, 5);
    EXPECT_EQ(items[0]->trigger, 0);
}

} // namespace
