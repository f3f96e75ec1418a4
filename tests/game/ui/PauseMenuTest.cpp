// The pause menu over the UI kit's fixture: buttons pressed through the kit's input, the back action
// through the tick's input source, questions answered through the message box's words, and the
// options menu as a recording fake.
#include "game/ui/PauseMenu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/object/qzAnimInstance.h"
#include "engine/ui/qzUIDynamicButton.h"
#include "engine/ui/qzUIMessageBox.h"
#include "game/core/PlayerGlobals.h"
#include "game/gfx/GuiManager.h"
#include "game/gfx/Layer2DState.h"
#include "game/progress/GameData.h"
#include "game/world/GameStateStack.h"
#include "game/world/GameTick.h"
#include "game/world/PlayerFormManager.h"
#include "tests/engine/ui/UITestSupport.h"

namespace {

using ui::PauseMenu;

ButtonInput g_actions;
std::vector<int32_t> g_quits;

bool ReadActions(ButtonInput& out) {
    out = g_actions;
    return true;
}

// An options menu that is done after a number of updates and records what it is asked.
class FakeOptions : public ui::EmbeddedOptions {
public:
    static inline int32_t made = 0, deleted = 0, doneAfter = 2;
    static inline std::vector<std::string> calls;
    FakeOptions() { ++made; }
    ~FakeOptions() override { ++deleted; }
    void Open() override { calls.push_back("open"); }
    void Close() override { calls.push_back("close"); }
    void Update() override {
        calls.push_back("update");
        ++updates;
    }
    void Draw() override { calls.push_back("draw"); }
    bool Done() const override { return updates >= doneAfter; }
    int32_t updates = 0;
    static ui::EmbeddedOptions* Make(PauseMenu&) { return new FakeOptions(); }
};

class PauseMenuTest : public ui_test::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        g_actions = ButtonInput{};
        g_quits.clear();
        FakeOptions::made = FakeOptions::deleted = 0;
        FakeOptions::doneAfter = 2;
        FakeOptions::calls.clear();
        GameTick::Get().SetInputSource(&ReadActions);
        PauseMenu::SetQuitHook([](int32_t reason) { g_quits.push_back(reason); });
        PauseMenu::SetOptionsMaker(&FakeOptions::Make);
        GameData::Get().MakeFresh();
        GameStateStack::Get().Reset();
        Layer2DState::Get() = Layer2DState{};
        GuiManager::SetCurrent(&m_levelGui);
        qzUIMessageBox::answered = 0;
        qzUIMessageBox::result = qzUIMessageBox::kResult_Pending;
    }
    void TearDown() override {
        menu.reset();
        PauseMenu::SetQuitHook(nullptr);
        PauseMenu::SetOptionsMaker(nullptr);
        GameTick::Get().SetInputSource(nullptr);
        GameTick::Get().newlyPressed = 0;
        GuiManager::SetCurrent(nullptr);
        GameStateStack::Get().Reset();
        Layer2DState::Get() = Layer2DState{};
        UIFixture::TearDown();
    }

    void OpenMenu() {
        menu = std::make_unique<PauseMenu>();
        menu->Open();
        ASSERT_NE(menu->Group(), nullptr);
    }
    // One frame as the world runs it: the menu's update, then the UI root's.
    void Step() {
        menu->Update();
        Frame();
    }
    // Presses a button of the menu through the kit, as Enter on the focused button does.
    void PressButton(uint32_t action) {
        menu->Group()->Focus(false);
        menu->Group()->SetFocus(menu->Button(action));
        input.enterPressed = true;
        Frame();
        Frame();
        menu->Update();
    }
    void Answer(bool yes) {
        qzUIMessageBox::answered = 1;
        qzUIMessageBox::result = yes ? qzUIMessageBox::kResult_Yes : qzUIMessageBox::kResult_No;
        menu->Update();
    }
    // The tint the group's buttons carry (red, green and blue).
    uint32_t ButtonTint(uint32_t action) const {
        const qzUIButton* button = menu->Button(action);
        return button && button->sprite ? button->sprite->Quad().color & 0x00FFFFFFu : 0xDEADu;
    }

    GuiManager m_levelGui;
    std::unique_ptr<PauseMenu> menu;
};

TEST_F(PauseMenuTest, OpeningBuildsTheButtonsOverItsOwnManagerAndClosingTakesThemDown) {
    OpenMenu();
    EXPECT_TRUE(menu->IsOpen());
    for (uint32_t action = 0; action < PauseMenu::kButtonCount; ++action) {
        ASSERT_NE(menu->Button(action), nullptr) << action;
        EXPECT_EQ(menu->Button(action)->GetTag(), int32_t(action));
        EXPECT_TRUE(menu->Button(action)->BindsAction(5));
    }
    EXPECT_EQ(menu->Group()->GetFocus(), menu->Button(PauseMenu::kAction_Resume));
    EXPECT_EQ(menu->Group()->navigationSound, 119);
    EXPECT_EQ(GuiManager::Current(), menu->Gui());
    EXPECT_NE(menu->Gui(), &m_levelGui);
    EXPECT_TRUE(Layer2DState::Get().noBars);
    EXPECT_EQ(menu->state, PauseMenu::kState_Main);
    EXPECT_EQ(menu->questionKind, PauseMenu::kQuestion_Title);

    menu->resumeRequest = 1;
    menu->Close();
    EXPECT_FALSE(menu->IsOpen());
    EXPECT_EQ(GuiManager::Current(), &m_levelGui);
    EXPECT_EQ(menu->Gui(), nullptr);
    EXPECT_EQ(menu->resumeRequest, 0);
    EXPECT_FALSE(Layer2DState::Get().noBars);
    EXPECT_EQ(qzUI::FindGroup(PauseMenu::kGroupName), nullptr);
    menu->Close(); // a second close does nothing
    EXPECT_EQ(GuiManager::Current(), &m_levelGui);
}

TEST_F(PauseMenuTest, CancelResumesOnlyInTheMainStateAndTheWordIsCleared) {
    const struct {
        uint8_t state;
        uint8_t resumes;
    } cases[] = {{PauseMenu::kState_Main, 1}, {PauseMenu::kState_Question, 0}, {PauseMenu::kState_Options, 0}};
    for (const auto& c : cases) {
        OpenMenu();
        if (c.state == PauseMenu::kState_Question) menu->HandleAction(PauseMenu::kAction_Quit);
        if (c.state == PauseMenu::kState_Options) {
            FakeOptions::doneAfter = 100;
            menu->HandleAction(PauseMenu::kAction_Options);
        }
        ASSERT_EQ(menu->state, c.state);
        GameTick::Get().newlyPressed = 0x8000;
        g_actions.pressed[PauseMenu::kBackAction] = true;
        menu->Update();
        g_actions = ButtonInput{};
        EXPECT_EQ(menu->resumeRequest, c.resumes) << int(c.state);
        EXPECT_EQ(GameTick::Get().newlyPressed, c.resumes ? 0 : 0x8000) << int(c.state);
    }
}

TEST_F(PauseMenuTest, AnUnpausedGameLeavesTheMenuAlone) {
    OpenMenu();
    uint8_t paused = 0;
    menu->paused = &paused;
    g_actions.pressed[PauseMenu::kBackAction] = true;
    menu->Update();
    EXPECT_EQ(menu->resumeRequest, 0);
    paused = 1;
    menu->Update();
    EXPECT_EQ(menu->resumeRequest, 1);
    menu.reset();
    EXPECT_EQ(paused, 0) << "the menu's end clears the paused flag";
}

TEST_F(PauseMenuTest, EachButtonRunsItsAction) {
    const struct {
        uint32_t action;
        uint8_t resume, state, questionKind;
        const char* question;
    } cases[] = {
        {PauseMenu::kAction_Resume, 1, PauseMenu::kState_Main, PauseMenu::kQuestion_Title, nullptr},
        {PauseMenu::kAction_Title, 0, PauseMenu::kState_Question, PauseMenu::kQuestion_Title, PauseMenu::kTitleQuestion},
        {PauseMenu::kAction_Quit, 0, PauseMenu::kState_Question, PauseMenu::kQuestion_Quit, PauseMenu::kQuitQuestion},
        {PauseMenu::kAction_Options, 0, PauseMenu::kState_Options, PauseMenu::kQuestion_Title, nullptr},
    };
    for (const auto& c : cases) {
        FakeOptions::doneAfter = 100;
        OpenMenu();
        PressButton(c.action);
        EXPECT_EQ(menu->resumeRequest, c.resume) << c.action;
        EXPECT_EQ(menu->state, c.state) << c.action;
        EXPECT_EQ(menu->questionKind, c.questionKind) << c.action;
        if (c.question) {
            ASSERT_NE(menu->Box(), nullptr);
            EXPECT_STREQ(menu->Box()->Message(), c.question);
            EXPECT_EQ(qzUIMessageBox::result, qzUIMessageBox::kResult_Pending);
            EXPECT_EQ(menu->Box()->GetFocus(), static_cast<qzUIButton*>(menu->Box()->noButton));
            EXPECT_EQ(menu->Group()->GetFocus(), nullptr);
            EXPECT_EQ(ButtonTint(PauseMenu::kAction_Resume), 0x212121u);
        } else {
            EXPECT_EQ(menu->Box(), nullptr);
        }
    }
}

TEST_F(PauseMenuTest, NoRefocusesTheButtonThatAskedAndUndimsTheGroup) {
    for (uint32_t action : {PauseMenu::kAction_Quit, PauseMenu::kAction_Title}) {
        OpenMenu();
        menu->HandleAction(action);
        ASSERT_EQ(menu->state, PauseMenu::kState_Question);
        menu->Update();
        EXPECT_EQ(menu->state, PauseMenu::kState_Question) << "waits for the answer";
        Answer(false);
        EXPECT_EQ(menu->state, PauseMenu::kState_Main);
        EXPECT_EQ(menu->Group()->GetFocus(), menu->Button(action));
        EXPECT_EQ(ButtonTint(PauseMenu::kAction_Resume), 0xFFFFFFu);
        EXPECT_FALSE(menu->Box()->flags & qzUINode::kFlagEnabled);
        EXPECT_TRUE(menu->Group()->flags & qzUINode::kFlagEnabled);
        EXPECT_TRUE(g_quits.empty());
        EXPECT_FALSE(GameStateStack::Get().busy);
    }
}

TEST_F(PauseMenuTest, YesToTheTitleRequestsStateThreeInHumanForm) {
    OpenMenu();
    PlayerLiveForm = PlayerTargetForm = 2;
    PlayerEntryCode = 7;
    menu->HandleAction(PauseMenu::kAction_Title);
    Answer(true);
    EXPECT_TRUE(GameStateStack::Get().busy);
    EXPECT_EQ(GameData::Get().Location().stateNumber, PauseMenu::kTitleState);
    EXPECT_EQ(PlayerLiveForm, 0);
    EXPECT_EQ(PlayerTargetForm, 0);
    EXPECT_EQ(PlayerEntryCode, 0);
    EXPECT_EQ(menu->state, PauseMenu::kState_Main);
    EXPECT_FALSE(menu->Group()->flags & qzUINode::kFlagEnabled) << "nothing more is pressed on the way out";
    EXPECT_TRUE(g_quits.empty());
    // The answer acts once.
    menu->Update();
    EXPECT_EQ(menu->resumeRequest, 0);
}

TEST_F(PauseMenuTest, YesToQuitAsksTheApplicationOnce) {
    OpenMenu();
    menu->HandleAction(PauseMenu::kAction_Quit);
    Answer(true);
    menu->Update();
    EXPECT_EQ(g_quits, (std::vector<int32_t>{PauseMenu::kQuitReason}));
    EXPECT_FALSE(GameStateStack::Get().busy);
    EXPECT_EQ(menu->Group()->GetFocus(), menu->Button(PauseMenu::kAction_Quit));
}

TEST_F(PauseMenuTest, TheOptionsRunOnTopAndWhenDoneGiveTheFocusBackToTheirButton) {
    OpenMenu();
    menu->HandleAction(PauseMenu::kAction_Options);
    EXPECT_EQ(menu->state, PauseMenu::kState_Options);
    EXPECT_EQ(FakeOptions::made, 1);
    ASSERT_NE(menu->Options(), nullptr);
    EXPECT_FALSE(menu->Group()->flags & qzUINode::kFlagEnabled);
    EXPECT_FALSE(menu->Group()->flags & qzUINode::kFlagVisible);
    // Something current in between (the options' own manager) is replaced by the menu's on return.
    GuiManager optionsGui;
    GuiManager::SetCurrent(&optionsGui);
    menu->Update();
    menu->Draw();
    menu->Update();
    EXPECT_EQ(menu->state, PauseMenu::kState_Options);
    menu->Update();
    EXPECT_EQ(FakeOptions::calls, (std::vector<std::string>{"open", "update", "draw", "update", "close"}));
    EXPECT_EQ(menu->state, PauseMenu::kState_Main);
    EXPECT_EQ(FakeOptions::deleted, 1);
    EXPECT_EQ(menu->Options(), nullptr);
    EXPECT_EQ(GuiManager::Current(), menu->Gui());
    EXPECT_TRUE(menu->Group()->flags & qzUINode::kFlagEnabled);
    EXPECT_TRUE(menu->Group()->flags & qzUINode::kFlagVisible);
    EXPECT_EQ(menu->Group()->GetFocus(), menu->Button(PauseMenu::kAction_Options));
}

TEST_F(PauseMenuTest, WithoutAnOptionsMenuTheChoiceComesStraightBack) {
    PauseMenu::SetOptionsMaker(nullptr);
    OpenMenu();
    menu->HandleAction(PauseMenu::kAction_Options);
    menu->Update();
    EXPECT_EQ(menu->state, PauseMenu::kState_Main);
    EXPECT_EQ(menu->Group()->GetFocus(), menu->Button(PauseMenu::kAction_Options));
}

TEST_F(PauseMenuTest, ClosingWithTheOptionsOpenDeletesThem) {
    FakeOptions::doneAfter = 100;
    OpenMenu();
    menu->HandleAction(PauseMenu::kAction_Options);
    menu->Close();
    EXPECT_EQ(FakeOptions::deleted, 1);
    EXPECT_EQ(FakeOptions::calls.back(), "close");
    EXPECT_EQ(GuiManager::Current(), &m_levelGui);
}

TEST_F(PauseMenuTest, TheBoxIsMadeOnTheFirstQuestionReusedAndMadeAgainAfterReopening) {
    OpenMenu();
    menu->HandleAction(PauseMenu::kAction_Quit);
    qzUIMessageBox* first = menu->Box();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(qzUI::FindGroup(PauseMenu::kBoxName), first);
    Answer(false);
    menu->HandleAction(PauseMenu::kAction_Title);
    EXPECT_EQ(menu->Box(), first);
    EXPECT_STREQ(first->Message(), PauseMenu::kTitleQuestion);
    menu->Close();
    EXPECT_EQ(qzUI::FindGroup(PauseMenu::kBoxName), nullptr);
    EXPECT_EQ(menu->Box(), nullptr);
    menu->Open();
    EXPECT_EQ(menu->Box(), nullptr);
    menu->HandleAction(PauseMenu::kAction_Quit);
    EXPECT_NE(menu->Box(), nullptr);
    EXPECT_EQ(qzUI::FindGroup(PauseMenu::kBoxName), menu->Box());
}

TEST_F(PauseMenuTest, StatesAboveTwoBecomeMainAndUnknownActionsDoNothing) {
    OpenMenu();
    const struct {
        uint8_t set, got;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {255, 0}};
    for (const auto& c : cases) {
        menu->SetState(c.set);
        EXPECT_EQ(menu->state, c.got) << int(c.set);
    }
    menu->SetState(0);
    for (uint32_t kind : {4u, 99u, 0xFFFFFFFFu}) menu->HandleAction(kind);
    EXPECT_EQ(menu->state, PauseMenu::kState_Main);
    EXPECT_EQ(menu->resumeRequest, 0);
    EXPECT_EQ(menu->Box(), nullptr);
    // The manager's events are actions too.
    menu->Gui()->Post(PauseMenu::kAction_Resume);
    EXPECT_EQ(menu->resumeRequest, 1);
}

} // namespace
