#include "game/player/PlayerForms.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/core/GameBits.h"
#include "game/core/PlayerGlobals.h"
#include "game/player/PlayerElephantForm.h"
#include "game/player/PlayerHumanForm.h"
#include "game/player/PlayerMermaidForm.h"
#include "game/player/PlayerMonkeyForm.h"
#include "game/progress/GameData.h"
#include "game/world/PlayerFormTables.h"
#include "tests/support/GameEntityTestSupport.h"
#include "tests/support/LogCapture.h"

namespace player_forms_test {

using namespace entity_test;

class Host : public PlayerFormHost {
public:
    EntityEnvironment* Environment() override { return &env; }
    uint8_t RoomEdgeAt(const FixedVec2&) const override { return edge; }
    TestEnv env;
    uint8_t edge = 255;
};

class PlayerFormsTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlayerLiveForm = PlayerTargetForm = 0;
        PlayerSharedHealth = 0;
        PlayerEntryCode = 0;
        GameData::Get().ClearSlot(0);
        Block()[GameData::kHealthOffset] = 9;
        Block()[GameData::kGemWordOffset + 1] = 3 << 2 | 1 << 5; // three heart holders, always run
        PlayerForms::Install();
    }
    void TearDown() override { PlayerFormManager::InstallFactory(nullptr); }
    static uint8_t* Block() { return GameData::Get().Block(); }
    std::unique_ptr<PlayerFormManager> Make() {
        return std::make_unique<PlayerFormManager>(&host, &layer, FixedFromInt(100), FixedFromInt(160) - 1);
    }
    LogCapture log;
    Host host;
    TestLayer layer;
};

TEST_F(PlayerFormsTest, TheManagerBuildsTheHumanFromTheSlot) {
    Block()[GameData::kCostumeOffset] = SlotBits::kCostumeSummer;
    Block()[GameData::kList6Offset + 2] = 1 << 6; // item bit 22: the first whip level
    auto m = Make();
    ASSERT_EQ(m->form->objectType, PlayerHumanForm::kObjectType);
    auto& human = static_cast<PlayerHumanForm&>(*m->form);
    EXPECT_EQ(human.costume, 1);
    EXPECT_EQ(human.alwaysRun, 1);
    EXPECT_EQ(human.GetHairWhipLevel(), 1);
    EXPECT_EQ(human.health, 9);
    EXPECT_EQ(human.maxHealth, 12);
    EXPECT_EQ(human.squeezed, &m->squeezed);
    EXPECT_TRUE(m->WearsSummerCostume());
    m->SetMagicDrain(5);
    EXPECT_EQ(m->magicDrain, 10);
    m->SetSelectedItem(4);
    EXPECT_EQ(human.selectedItem, 4);
}

TEST_F(PlayerFormsTest, TheCostumeChoiceIsWornOnlyInHumanForm) {
    auto m = Make();
    EXPECT_FALSE(m->WearsSummerCostume());
    m->SetCostume(1);
    EXPECT_EQ(static_cast<PlayerHumanForm&>(*m->form).costume, 1);
    EXPECT_TRUE(m->WearsSummerCostume());
    m->CreateForm(kForm_Monkey);
    EXPECT_FALSE(m->WearsSummerCostume());
    m->SetCostume(0);
    EXPECT_EQ(m->costume, 0);
    m->CreateForm(kForm_Human); // a new human form wears the manager's choice
    EXPECT_EQ(static_cast<PlayerHumanForm&>(*m->form).costume, 0);
    m->SetCostume(1);
    m->CreateForm(kForm_Human);
    EXPECT_EQ(static_cast<PlayerHumanForm&>(*m->form).costume, 1);
}

TEST_F(PlayerFormsTest, ControlLockReachesTheHumanAndStopsHer) {
    auto m = Make();
    auto& human = static_cast<PlayerHumanForm&>(*m->form);
    human.velocity = FixedVec2{4096, 4096};
    m->SetControlEnabled(false);
    EXPECT_FALSE(human.controlEnabled);
    EXPECT_TRUE(human.controlTaken);
    EXPECT_EQ(human.velocity, FixedVec2{});
    EXPECT_FALSE(m->IsControlEnabled());
    m->SetControlEnabled(true);
    EXPECT_TRUE(m->IsControlEnabled());
}

// A conversation ends her spells through the factory: the human's drain stops; other forms have none.
TEST_F(PlayerFormsTest, StoppingSpellsEndsTheHumansDrain) {
    auto m = Make();
    m->SetMagicDrain(5);
    ASSERT_NE(m->magicDrain, 0);
    PlayerFormManager::Factory().StopSpells(*m->form);
    EXPECT_EQ(m->magicDrain, 0);
    m->CreateForm(kForm_Monkey);
    PlayerFormManager::Factory().StopSpells(*m->form); // nothing to stop, nothing breaks
    EXPECT_EQ(m->form->objectType, PlayerMonkeyForm::kObjectType);
}

// A block that stops her charge reaches the elephant through the factory: charging (22) she rebounds
// (23); standing, or in another form, nothing changes.
TEST_F(PlayerFormsTest, AStoppedChargeReachesOnlyTheChargingElephant) {
    struct Case {
        uint8_t form, state, after;
    } const cases[] = {
        {kForm_Elephant, 22, 23}, {kForm_Elephant, 2, 2}, {kForm_Human, 22, 22}, {kForm_Monkey, 22, 22}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.form));
        auto m = Make();
        m->CreateForm(int8_t(c.form));
        m->form->state = c.state;
        PlayerFormManager::Factory().OnChargeBlocked(*m->form);
        EXPECT_EQ(m->form->state, c.after);
    }
}

TEST_F(PlayerFormsTest, PlacingHerReadsTheEntryCodeAndTheRoomEdge) {
    auto m = Make();
    PlayerEntryCode = 3; // walked out of the last room
    host.edge = 1;       // at the right edge of this one: she walks in facing left
    m->PlacePlayer(FixedFromInt(40), FixedFromInt(160) - 1);
    EXPECT_EQ(m->form->state, 66);
    EXPECT_TRUE(m->form->flags & kEntityFlag_FlipX);
    EXPECT_EQ(m->form->position.x, FixedFromInt(40));
    EXPECT_TRUE(log.Contains("Creating player with State:3"));
}

TEST_F(PlayerFormsTest, AnAnimalFormAndBackGivesAHumanAgain) {
    auto m = Make();
    m->form->tileContacts = kContact_Bottom;
    ASSERT_TRUE(m->StartTransformation(kForm_Monkey));
    m->Update(); // no fade to wait for: the swap comes at once
    EXPECT_EQ(m->form->objectType, uint32_t(kObjectType_Monkey));
    m->Update();
    EXPECT_EQ(m->phase, PlayerFormManager::kPhase_None);
    m->form->tileContacts = kContact_Bottom;
    ASSERT_TRUE(m->StartTransformation(kForm_Human));
    EXPECT_EQ(m->fadeFrames, 8);
    m->Update();
    ASSERT_EQ(m->form->objectType, PlayerHumanForm::kObjectType);
    EXPECT_EQ(m->form->state, 80); // she stood on the ground: she finishes the dance there
    m->Update();
    EXPECT_NE(m->form->state, 80);
    EXPECT_EQ(m->phase, PlayerFormManager::kPhase_None);
    EXPECT_TRUE(m->doorReady);
}

// Each animal form is built for real: the manager swaps her in and out, only the mermaid takes the
// control lock, and a ram turns any of them back into the human with the rammed entry code.
TEST_F(PlayerFormsTest, EachAnimalFormIsBuiltAndARamTurnsItBack) {
    const struct {
        uint8_t form;
        uint32_t type;
        bool locks;
    } cases[] = {{kForm_Monkey, PlayerMonkeyForm::kObjectType, false},
                 {kForm_Elephant, PlayerElephantForm::kObjectType, false},
                 {kForm_Mermaid, PlayerMermaidForm::kObjectType, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.form));
        PlayerLiveForm = PlayerTargetForm = 0;
        PlayerEntryCode = 0;
        auto m = Make();
        ASSERT_TRUE(m->StartTransformation(c.form));
        for (int i = 0; i < 80 && (m->phase != PlayerFormManager::kPhase_None || PlayerLiveForm != c.form);
             ++i)
            m->Update(), m->PostUpdate();
        ASSERT_EQ(m->form->objectType, c.type);
        EXPECT_EQ(m->form->layer, &layer);
        m->SetControlEnabled(false);
        EXPECT_EQ(m->IsControlEnabled(), !c.locks);
        m->SetControlEnabled(true);
        EXPECT_TRUE(m->IsControlEnabled());
        EXPECT_EQ(PlayerFormManager::Factory().Costume(*m->form), 0);

        AttackRecord ram(AttackRecord::kKind_Ramming, 1, m->form->position.x, m->form->position.y, kFixedOne,
                         0, kFixedOne, 0, 0, 0, 0);
        m->form->TakeHit(ram);
        EXPECT_EQ(PlayerTargetForm, kForm_Human);
        EXPECT_EQ(PlayerEntryCode, 36);
        for (int i = 0; i < 80 && PlayerLiveForm != kForm_Human; ++i) m->Update(), m->PostUpdate();
        EXPECT_EQ(m->form->objectType, PlayerHumanForm::kObjectType);
    }
}

// The fade lasts 32 frames out of the human form and 8 out of an animal one; the mermaid the elephant
// turns into starts in her state 23.
TEST_F(PlayerFormsTest, TheElephantsMermaidStartsInItsRamStateAfterTheShortFade) {
    auto m = Make();
    auto settle = [&](uint8_t form) {
        for (int i = 0; i < 80 && (m->phase != PlayerFormManager::kPhase_None || PlayerLiveForm != form); ++i)
            m->Update(), m->PostUpdate();
    };
    m->form->tileContacts = kContact_Bottom;
    ASSERT_TRUE(m->StartTransformation(kForm_Elephant));
    EXPECT_EQ(m->fadeFrames, 32);
    settle(kForm_Elephant);
    ASSERT_EQ(m->form->objectType, PlayerElephantForm::kObjectType);
    ASSERT_TRUE(m->StartTransformation(kForm_Mermaid));
    EXPECT_EQ(m->fadeFrames, 8);
    for (int i = 0; i < 80 && PlayerLiveForm != kForm_Mermaid; ++i) m->Update(), m->PostUpdate();
    ASSERT_EQ(m->form->objectType, PlayerMermaidForm::kObjectType);
    for (int i = 0; i < 80 && m->form->state == 34; ++i) m->Update(), m->PostUpdate();
    EXPECT_EQ(m->form->state, 23);
    PlayerLiveForm = PlayerTargetForm = 0;
}

} // namespace player_forms_test
