// The pause menu over the UI kit's fixture: buttons pressed through the kit's input, the back action
// through the tick's input source, questions answered through the message box's words, and the
// options menu as a recording fake or the real in-game options.
#include "game/ui/PauseMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/DisplaySettings.h"
#include "engine/object/qzAnimInstance.h"
#include "engine/object/qzTransformComponent.h"
#include "engine/render/qzAnimPage.h"
#include "engine/render/qzIndexBuffer.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzTexture.h"
#include "engine/render/qzVertexBuffer.h"
#include "engine/ui/qzUIDynamicButton.h"
#include "engine/ui/qzUIGroup.h"
#include "engine/ui/qzUIMessageBox.h"
#include "engine/ui/qzUIRoot.h"
#include "game/core/PlayerGlobals.h"
#include "game/gfx/GuiManager.h"
#include "game/gfx/Layer2DState.h"
#include "game/gfx/ScreenFade.h"
#include "game/gfx/SpriteBatchRenderable.h"
#include "game/gfx/SpriteBatchRenderer.h"
#include "game/progress/GameData.h"
#include "game/progress/GameSettingsManager.h"
#include "game/ui/ConfigMenu.h"
#include "game/ui/OptionsMenu.h"
#include "game/ui/PauseOptions.h"
#include "game/world/GameStateStack.h"
#include "game/world/GameTick.h"
#include "game/world/PlayerFormManager.h"
#include "sys/os/DisplayModes.h"
#include "tests/engine/render/RenderListTestSupport.h"
#include "tests/engine/ui/UITestSupport.h"

namespace pause_menu_test {

using ui::PauseMenu;

// What the next menu update reads as input. A press stays set until the test assigns a fresh
// ButtonInput, so a test that wants a single press clears it after the update.
ButtonInput g_actions;
std::vector<int32_t> g_quits;

// A plain function that copies the global above, because the tick is handed a function pointer,
// which cannot carry a fixture with it.
bool ReadActions(ButtonInput& out) {
    out = g_actions;
    return true;
}

// An options menu that is done after a number of updates and records what it is asked.
class FakeOptions : public ui::EmbeddedOptions {
public:
    // Static, because the menu makes and deletes the object itself: the counts and calls can still
    // be read after the deletion. A doneAfter of 100 keeps the options open longer than any of
    // these tests runs.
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
    // Counts this object's own updates. With doneAfter at 2 the first update leaves it running and
    // the second makes it done.
    bool Done() const override { return updates >= doneAfter; }
    int32_t updates = 0;
    // Hands a new object to the menu, which owns it from then on and deletes it when the options
    // end or the menu closes.
    static ui::EmbeddedOptions* Make(PauseMenu&) { return new FakeOptions(); }
};

class PauseMenuTest : public ui_test::UIFixture {
protected:
    // The hooks are in place before a test opens its menu. The level's manager is made the current
    // one first, so the tests can see that the menu replaces it and gives it back on closing.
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
    // The menu goes first, while the level's manager and the UI root it was opened on are still
    // there. Only then are the hooks and the current manager cleared, and the base fixture is
    // taken down last.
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

    // In a loop this replaces the menu of the round before. The new object is constructed first,
    // then the assignment destroys the old one, and only after that does Open run, so two menus
    // are not open at once. A failed assertion here leaves only this helper, not the test that
    // called it.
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
        // The press takes the whole way through the UI: focus, the Enter input, two UI frames and
        // then the menu's update. Tests that are not about the button itself call HandleAction
        // instead and skip this way.
        menu->Group()->Focus(false);
        menu->Group()->SetFocus(menu->Button(action));
        input.enterPressed = true;
        Frame();
        Frame();
        menu->Update();
    }
    // Stands in for a press on one of the box's buttons. Both static words are set before the
    // update in which the menu looks at them.
    void Answer(bool yes) {
        qzUIMessageBox::answered = 1;
        qzUIMessageBox::result = yes ? qzUIMessageBox::kResult_Yes : qzUIMessageBox::kResult_No;
        menu->Update();
    }
    // The tint the group's buttons carry (red, green and blue).
    uint32_t ButtonTint(uint32_t action) const {
        // The mask drops alpha, so only the color is compared. A missing button or sprite gives
        // 0xDEAD, which matches neither the dimmed 0x212121 nor the full 0xFFFFFF and so fails
        // either check.
        const qzUIButton* button = menu->Button(action);
        return button && button->sprite ? button->sprite->Quad().color & 0x00FFFFFFu : 0xDEADu;
    }

    // Stands for the manager of the level under the menu. It is declared before the menu and
    // therefore destroyed after it.
    GuiManager m_levelGui;
    std::unique_ptr<PauseMenu> menu;
};

TEST_F(PauseMenuTest, OpeningBuildsTheButtonsOverItsOwnManagerAndClosingTakesThemDown) {
    // Opening moves the shared depth counter below zero. The value is kept to check that closing
    // puts it back, since the next screen takes its depths from the same counter.
    const float depthBefore = qzUIRoot::Get().depthCounter;
    EXPECT_GT(depthBefore, 0.0f);
    OpenMenu();
    EXPECT_TRUE(menu->IsOpen());
    // The action number is also the button's index and its tag, so the three must stay in step.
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
    // Its nodes lie behind the level's sprite batch (depth 0), so they draw over the level.
    EXPECT_LT(qzUIRoot::Get().depthCounter, 0.0f);
    EXPECT_LE(menu->Group()->childDepth, PauseMenu::kOverLevelDepth);
    const Vec3 resumeAt = menu->Button(PauseMenu::kAction_Resume)->Position();
    EXPECT_LT(resumeAt.z, 0.0f);

    // Set by hand so that the clearing in Close can be seen; the request must not carry over to
    // the next opening.
    menu->resumeRequest = 1;
    menu->Close();
    EXPECT_FLOAT_EQ(qzUIRoot::Get().depthCounter, depthBefore) << "the counter goes back for the next screen";
    EXPECT_FALSE(menu->IsOpen());
    EXPECT_EQ(GuiManager::Current(), &m_levelGui);
    EXPECT_EQ(menu->Gui(), nullptr);
    EXPECT_EQ(menu->resumeRequest, 0);
    EXPECT_FALSE(Layer2DState::Get().noBars);
    EXPECT_EQ(qzUI::FindGroup(PauseMenu::kGroupName), nullptr);
    menu->Close(); // a second close does nothing
    // The first close gave the level its manager back, and a second one must not put anything else
    // in its place.
    EXPECT_EQ(GuiManager::Current(), &m_levelGui);
}

// Back resumes from the buttons only; a question or the options keep the press from the game as well.
TEST_F(PauseMenuTest, CancelResumesOnlyInTheMainStateAndNeverReachesTheGame) {
    const struct {
        uint8_t state;
        uint8_t resumes;
    } cases[] = {{PauseMenu::kState_Main, 1}, {PauseMenu::kState_Question, 0}, {PauseMenu::kState_Options, 0}};
    for (const auto& c : cases) {
        // Each round starts with a new menu in the main state and reaches the question or the
        // options through the action a button would run.
        OpenMenu();
        if (c.state == PauseMenu::kState_Question) menu->HandleAction(PauseMenu::kAction_Quit);
        if (c.state == PauseMenu::kState_Options) {
            FakeOptions::doneAfter = 100;
            menu->HandleAction(PauseMenu::kAction_Options);
        }
        ASSERT_EQ(menu->state, c.state);
        // Any nonzero word will do: the update has to clear it in all three states, including the
        // one where back resumes.
        GameTick::Get().newlyPressed = 0x8000;
        g_actions.pressed[PauseMenu::kBackAction] = true;
        menu->Update();
        // Without this the back press would still be down when the next round updates its menu.
        g_actions = ButtonInput{};
        EXPECT_EQ(menu->resumeRequest, c.resumes) << int(c.state);
        EXPECT_EQ(GameTick::Get().newlyPressed, 0) << int(c.state);
    }
}

TEST_F(PauseMenuTest, AnUnpausedGameLeavesTheMenuAlone) {
    OpenMenu();
    // The menu keeps the address of this local. Its destructor writes through that pointer, which
    // is why the menu is destroyed inside the test, while the variable still exists.
    uint8_t paused = 0;
    menu->paused = &paused;
    g_actions.pressed[PauseMenu::kBackAction] = true;
    // With the flag at 0 the update ignores the back press. The press is left set, so the same
    // input resumes once the flag is 1.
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
    // The kind of question stays at its starting value, the title one, for resume and options,
    // although neither asks anything. Only together with the question state does it say which box
    // is up.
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
            // The box opens with the focus on No, so Enter straight away declines. The cast only
            // gives both sides of the comparison the same pointer type.
            EXPECT_EQ(menu->Box()->GetFocus(), static_cast<qzUIButton*>(menu->Box()->noButton));
            // While the question is up the group has no focused button, and its buttons are dimmed
            // to 0x21, or 33 of 255, in each color.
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
        // An update while the result is still pending must change nothing.
        menu->Update();
        EXPECT_EQ(menu->state, PauseMenu::kState_Question) << "waits for the answer";
        Answer(false);
        EXPECT_EQ(menu->state, PauseMenu::kState_Main);
        EXPECT_EQ(menu->Group()->GetFocus(), menu->Button(action));
        EXPECT_EQ(ButtonTint(PauseMenu::kAction_Resume), 0xFFFFFFu);
        // After No the box is only disabled. The menu keeps the object for the next question, so
        // the pointer stays valid here.
        EXPECT_FALSE(menu->Box()->flags & qzUINode::kFlagEnabled);
        EXPECT_TRUE(menu->Group()->flags & qzUINode::kFlagEnabled);
        EXPECT_TRUE(g_quits.empty());
        EXPECT_FALSE(GameStateStack::Get().busy);
    }
}

// Back (Backspace), pause (P) and Escape each close either question as its No does: the box slides
// out, the focus goes back to the button that asked, nothing quits, and the press reaches neither the
// game nor the menu's own resume. Other presses leave the question up.
TEST_F(PauseMenuTest, CancelPauseAndEscapeCloseTheQuestionAsNoDoes) {
    // The last two rows are the counterexamples: a press of another action, and the back action
    // held but not newly pressed. Closing needs a new press, so a key still down from before does
    // not dismiss the question.
    const struct {
        const char* name;
        void (*press)(ButtonInput&);
        bool closes;
    } presses[] = {
        {"back", [](ButtonInput& in) { in.pressed[PauseMenu::kBackAction] = true; }, true},
        {"pause", [](ButtonInput& in) { in.pressed[PauseMenu::kPauseAction] = true; }, true},
        {"escape", [](ButtonInput& in) { in.escapePressed = true; }, true},
        {"jump", [](ButtonInput& in) { in.pressed[7] = true; }, false},
        {"held back", [](ButtonInput& in) { in.held[PauseMenu::kBackAction] = true; }, false},
    };
    for (const auto& p : presses) {
        for (uint32_t action : {PauseMenu::kAction_Quit, PauseMenu::kAction_Title}) {
            OpenMenu();
            menu->HandleAction(action);
            ASSERT_EQ(menu->state, PauseMenu::kState_Question);
            GameTick::Get().newlyPressed = 0x8000;
            p.press(g_actions);
            menu->Update();
            g_actions = ButtonInput{};
            const std::string what = std::string(p.name) + " " + std::to_string(action);
            // The game's word is cleared for presses that do not close the question too, so the
            // jump press stays away from the game as well.
            EXPECT_EQ(GameTick::Get().newlyPressed, 0) << what;
            EXPECT_EQ(menu->resumeRequest, 0) << what;
            EXPECT_TRUE(g_quits.empty()) << what;
            EXPECT_FALSE(GameStateStack::Get().busy) << what;
            if (!p.closes) {
                EXPECT_EQ(menu->state, PauseMenu::kState_Question) << what;
                // The question is still open here. The next round's OpenMenu destroys this menu
                // together with its box.
                continue;
            }
            EXPECT_EQ(menu->state, PauseMenu::kState_Main) << what;
            EXPECT_EQ(menu->Group()->GetFocus(), menu->Button(action)) << what;
            EXPECT_EQ(ButtonTint(PauseMenu::kAction_Resume), 0xFFFFFFu) << what;
            EXPECT_FALSE(menu->Box()->flags & qzUINode::kFlagEnabled) << what;
            // Closing by key leaves no answer behind that a later question could take for its own.
            EXPECT_EQ(qzUIMessageBox::answered, 0) << what;
            // The menu's buttons answer again; the next frame's back resumes.
            g_actions.pressed[PauseMenu::kBackAction] = true;
            // A second update with a new press. It shows that the press that closed the question
            // was used up by it and that back means resume again from the next frame on.
            menu->Update();
            g_actions = ButtonInput{};
            EXPECT_EQ(menu->resumeRequest, 1) << what;
        }
    }
}

TEST_F(PauseMenuTest, YesToTheTitleRequestsStateThreeInHumanForm) {
    OpenMenu();
    // Values other than 0, so that the reset to form 0 and entry code 0 can be seen after the
    // answer.
    PlayerLiveForm = PlayerTargetForm = 2;
    PlayerEntryCode = 7;
    menu->HandleAction(PauseMenu::kAction_Title);
    Answer(true);
    EXPECT_TRUE(GameStateStack::Get().busy);
    EXPECT_EQ(GameData::Get().Location().stateNumber, PauseMenu::kTitleState);
    EXPECT_EQ(PlayerLiveForm, 0);
    EXPECT_EQ(PlayerTargetForm, 0);
    EXPECT_EQ(PlayerEntryCode, 0);
    // The state goes back to main although the title has been requested. What stops further
    // presses is the disabled group, not the state.
    EXPECT_EQ(menu->state, PauseMenu::kState_Main);
    EXPECT_FALSE(menu->Group()->flags & qzUINode::kFlagEnabled) << "nothing more is pressed on the way out";
    EXPECT_TRUE(g_quits.empty());
    // The answer acts once.
    menu->Update();
    // The update after the answer must not turn into a resume.
    EXPECT_EQ(menu->resumeRequest, 0);
}

// The level's batch under the open menu, then yes to the title: the fade to black that the answer
// starts is recorded after every picture of the menu, so it darkens the menu with the level. The
// level's sprite comes first, the menu's pictures (UI sprite quads) after it.
TEST_F(PauseMenuTest, TheFadeToTheTitleCoversTheMenuAsWellAsTheLevel) {
    // Fourteen looks: the two of the menu itself and three for each of the four buttons. The banks
    // are added before the menu opens, so its pictures are there to be drawn and found in the
    // recording.
    std::vector<qzAnimAnimationSource> looks;
    for (const char* name : {"pause_bg", "pause_text"}) looks.push_back(qzAnimBankWriter::Animation(name, {0}, 1.0f));
    for (const char* button : {"resume", "options", "main", "quit"})
        for (const char* look : {"_up", "_down", "_selected"})
            looks.push_back(qzAnimBankWriter::Animation((std::string(button) + look).c_str(), {0}, 1.0f));
    AddBank(PauseMenu::kBank, anim_test::PagesOf({0xFFC0C0C0u}, looks));
    AddBank(PauseMenu::kBarsBank,
            anim_test::PagesOf({0xFF000000u}, {qzAnimBankWriter::Animation("horizontal", {0}, 1.0f)}));

    SpriteBatchRenderer batch;
    qzTexture sheet, white;
    batch.SetWhiteTexture(&white);
    // The pointer returned belongs to the test. It refers to the batch above, so it is released at
    // the end while the batch still exists.
    std::unique_ptr<SpriteBatchRenderable> renderable(SpriteBatchRenderable::CreateInUiLayer(batch));
    ASSERT_NE(renderable, nullptr);
    // These buffers hold no real geometry. Their addresses serve as marks by which the draws of
    // the level and of the fade are found again in the recorded commands.
    qzVertexBuffer levelQuad, fadeQuad;
    levelQuad.vertexCount = fadeQuad.vertexCount = 4;
    qzIndexBuffer levelIndices;
    // The fade makes its own quad only on a device that keeps it: one of the test's instead.
    ScreenFade::Get().Reset();
    // The singleton now points at a local of this test, so the pointer has to be taken out again
    // before the test ends.
    ScreenFade::Get().quad = &fadeQuad;

    OpenMenu();
    // The fade is started by the menu's own answer, not by the test, so what is measured is the
    // fade the game would show.
    PressButton(PauseMenu::kAction_Title);
    Answer(true);
    ASSERT_TRUE(GameStateStack::Get().busy);
    // Halfway to black.
    for (int step = 0; step < ScreenFade::kStandardFrames / 2; ++step) ScreenFade::Get().UpdateScreen(0);
    ASSERT_LT(ScreenFade::Get().brightness[0], 0);
    Frame();

    BatchItem item;
    item.vertexBuffer = &levelQuad;
    item.indexBuffer = &levelIndices;
    item.texture = &sheet;
    item.triangleCount = 2;
    item.flags = BatchItem::kFlag_Textured;
    // The level's quad is added after the menu was opened and updated. That it is still recorded
    // first comes from its place in the layers and not from the order of these calls.
    const uint16_t index = batch.TakeItem();
    batch.ItemRecord(index) = item;
    ASSERT_TRUE(batch.AddItem(0, index));

    qzRenderContext context{1u << 20};
    context.Reset();
    qzRenderList::PrepareFrame();
    qzRenderList::RecordFrame(context);
    // Positions count the records of the frame from 0, and -1 means not found. The assertions on
    // level and fade after the loop rule out a comparison with a missing draw.
    int level = -1, fade = -1, firstMenu = -1, lastMenu = -1, menuDraws = 0, at = 0;
    // A draw record is matched by the buffers bound at that point, so the loop remembers the last
    // vertex and index buffer that were set.
    const qzGpuBuffer* vertices = nullptr;
    const qzIndexBuffer* indices = nullptr;
    for (const layer_test::Record& r : layer_test::Records(context)) {
        if (r.code == kCmd_SetVertexBuffer) vertices = r.As<qzCmdVertexBuffer>().buffer;
        if (r.code == kCmd_SetIndexBuffer) indices = r.As<qzCmdIndexBuffer>().buffer;
        // The fade is drawn without indices and is known by its vertex buffer. The level and the
        // menu are indexed draws, told apart by their index buffers, and the menu's pictures share
        // the one of qzAnimPage.
        if (r.code == kCmd_Draw && vertices == &fadeQuad) fade = at;
        if (r.code == kCmd_DrawIndexed && indices == &levelIndices) level = at;
        if (r.code == kCmd_DrawIndexed && indices == qzAnimPage::QuadIndexBuffer()) {
            if (firstMenu < 0) firstMenu = at;
            lastMenu = at;
            ++menuDraws;
        }
        ++at;
    }
    // The pictures of the menu that the fixture's view keeps (the layer culls the rest).
    EXPECT_GE(menuDraws, 4);
    ASSERT_GE(level, 0);
    ASSERT_GE(fade, 0);
    // The first menu draw is compared with the level and the last with the fade, so the two checks
    // together place every counted menu picture between them.
    EXPECT_LT(level, firstMenu) << "the menu draws over the level";
    EXPECT_LT(lastMenu, fade) << "the fade draws over the menu";

    // The menu and the renderable are taken down while the locals they use still exist, and the
    // fade lets go of the local quad last.
    menu.reset();
    renderable.reset();
    ScreenFade::Get().Reset();
    ScreenFade::Get().quad = nullptr;
}

TEST_F(PauseMenuTest, YesToQuitAsksTheApplicationOnce) {
    OpenMenu();
    menu->HandleAction(PauseMenu::kAction_Quit);
    Answer(true);
    // A second update after the answer. The list compared below holds one reason, so the answer
    // was used up the first time.
    menu->Update();
    EXPECT_EQ(g_quits, (std::vector<int32_t>{PauseMenu::kQuitReason}));
    EXPECT_FALSE(GameStateStack::Get().busy);
    // Quitting is only a request to the application, so the menu stays usable, with the focus on
    // the button that asked.
    EXPECT_EQ(menu->Group()->GetFocus(), menu->Button(PauseMenu::kAction_Quit));
}

TEST_F(PauseMenuTest, TheOptionsRunOnTopAndWhenDoneGiveTheFocusBackToTheirButton) {
    OpenMenu();
    menu->HandleAction(PauseMenu::kAction_Options);
    EXPECT_EQ(menu->state, PauseMenu::kState_Options);
    EXPECT_EQ(FakeOptions::made, 1);
    ASSERT_NE(menu->Options(), nullptr);
    // Unlike under a question, where the group is dimmed but still drawn, the options hide and
    // disable it completely.
    EXPECT_FALSE(menu->Group()->flags & qzUINode::kFlagEnabled);
    EXPECT_FALSE(menu->Group()->flags & qzUINode::kFlagVisible);
    // Something current in between (the options' own manager) is replaced by the menu's on return.
    GuiManager optionsGui;
    GuiManager::SetCurrent(&optionsGui);
    menu->Update();
    menu->Draw();
    menu->Update();
    EXPECT_EQ(menu->state, PauseMenu::kState_Options);
    // The options became done in the second update, but the state was still options after it. This
    // third update finds them done and closes them without another update of their own, which is
    // why the list ends with "update" and "close".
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
    // Takes away the maker that SetUp installed, so the menu has nothing to open when the action
    // runs.
    PauseMenu::SetOptionsMaker(nullptr);
    OpenMenu();
    menu->HandleAction(PauseMenu::kAction_Options);
    // The way back to the main state is checked after one update, the same step that ends finished
    // options.
    menu->Update();
    EXPECT_EQ(menu->state, PauseMenu::kState_Main);
    EXPECT_EQ(menu->Group()->GetFocus(), menu->Button(PauseMenu::kAction_Options));
}

TEST_F(PauseMenuTest, ClosingWithTheOptionsOpenDeletesThem) {
    FakeOptions::doneAfter = 100;
    OpenMenu();
    menu->HandleAction(PauseMenu::kAction_Options);
    // Closing does not wait for the options to be done. With 100 updates still due they get their
    // close call and are deleted, and the current manager is the level's, not the menu's.
    menu->Close();
    EXPECT_EQ(FakeOptions::deleted, 1);
    EXPECT_EQ(FakeOptions::calls.back(), "close");
    EXPECT_EQ(GuiManager::Current(), &m_levelGui);
}

TEST_F(PauseMenuTest, TheBoxIsMadeOnTheFirstQuestionReusedAndMadeAgainAfterReopening) {
    OpenMenu();
    menu->HandleAction(PauseMenu::kAction_Quit);
    // Valid only until the menu closes, which takes the box down with it. After that the pointer
    // is not used again.
    qzUIMessageBox* first = menu->Box();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(qzUI::FindGroup(PauseMenu::kBoxName), first);
    Answer(false);
    menu->HandleAction(PauseMenu::kAction_Title);
    // The second question reuses the box and changes only its text, so the same object now shows
    // the title question.
    EXPECT_EQ(menu->Box(), first);
    EXPECT_STREQ(first->Message(), PauseMenu::kTitleQuestion);
    menu->Close();
    EXPECT_EQ(qzUI::FindGroup(PauseMenu::kBoxName), nullptr);
    EXPECT_EQ(menu->Box(), nullptr);
    menu->Open();
    EXPECT_EQ(menu->Box(), nullptr);
    menu->HandleAction(PauseMenu::kAction_Quit);
    // Checked only for being there. A comparison with the first pointer would prove nothing, since
    // a new box may get the address of the old one.
    EXPECT_NE(menu->Box(), nullptr);
    EXPECT_EQ(qzUI::FindGroup(PauseMenu::kBoxName), menu->Box());
}

TEST_F(PauseMenuTest, StatesAboveTwoBecomeMainAndUnknownActionsDoNothing) {
    OpenMenu();
    // The states 0, 1 and 2 are kept, and anything above falls back to 0: 3 is the nearest such
    // value and 255 the largest that fits.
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
    // Post runs the action at once: the request is already set without an update in between.
    EXPECT_EQ(menu->resumeRequest, 1);
}

// With the real options behind the button: the in-game options screen opens over the hidden menu, the
// back button leaves it once its input delay is over, and the menu takes the focus back on its options
// button without the back press resuming the game.
class TwoModes : public sys::DisplayModes {
public:
    bool Mode(uint32_t index, sys::DisplayMode& mode) override {
        static const sys::DisplayMode kModes[] = {{1920, 1080, 60}, {1280, 720, 60}};
        // The limit has to match the number of entries in the table above.
        if (index >= 2) return false;
        mode = kModes[index];
        return true;
    }
};

class PauseOptionsTest : public PauseMenuTest {
protected:
    // The base SetUp installs the fake maker, so the real one has to be set after it. The display
    // modes and the resolution are set before a test can make the options screen, which reads
    // them.
    void SetUp() override {
        PauseMenuTest::SetUp();
        OptionsMenu::SetDisplayModes(&modes);
        DisplaySettings::SetResolution(1920, 1080);
        DisplaySettings::Get().displayMode = 0;
        GameSettingsManager::Instance().musicVolume = 1.0f;
        GameSettingsManager::Instance().effectsVolume = 1.0f;
        PauseMenu::SetOptionsMaker(&ui::PauseOptions::Make);
        OpenMenu();
    }
    // The base goes first because it destroys the menu, and with it an options screen that may
    // still be open. Only then is the pointer to the modes cleared.
    void TearDown() override {
        PauseMenuTest::TearDown();
        OptionsMenu::SetDisplayModes(nullptr);
    }

    // Null when no options are open, since a dynamic_cast of a null pointer gives null, and also
    // when the options are of another type. Tests assert on it before they use it.
    OptionsMenu* Screen() const {
        auto* options = dynamic_cast<ui::PauseOptions*>(menu->Options());
        return options ? options->Screen() : nullptr;
    }
    // One paused frame with the tick's pressed word.
    void StepWith(uint16_t pressed) {
        // The word is set before the menu's update and cleared before the UI frame, so a press
        // lasts for exactly one update. It is separate from g_actions, which a test has to set and
        // clear itself.
        GameTick::Get().newlyPressed = pressed;
        menu->Update();
        GameTick::Get().newlyPressed = 0;
        Frame();
    }
    // Frames until the options take input (their delay is 0.3 s).
    void PassInputDelay() {
        // At 60 frames a second 0.3 s takes 18 frames, so 24 leave some room without the tests
        // depending on the exact frame.
        for (int frame = 0; frame < 24; ++frame) StepWith(0);
    }

    TwoModes modes;
};

TEST_F(PauseOptionsTest, TheOptionsOpenInGameOverTheHiddenMenu) {
    menu->HandleAction(PauseMenu::kAction_Options);
    EXPECT_EQ(menu->state, PauseMenu::kState_Options);
    OptionsMenu* screen = Screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->InGame());
    EXPECT_FALSE(screen->Closed());
    EXPECT_NE(qzUI::FindGroup("OptionsMenu"), nullptr);
    EXPECT_FALSE(menu->Group()->flags & qzUINode::kFlagVisible);
    EXPECT_FALSE(menu->Group()->flags & qzUINode::kFlagEnabled);
    // The options run with their own manager and hold the UI's input until their delay is over.
    EXPECT_EQ(GuiManager::Current(), screen->Gui());
    Step();
    const qzUIGroup* group = qzUI::FindGroup("OptionsMenu");
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->flags & qzUINode::kFlagVisible);
    int shown = 0;
    // Counts the direct children whose sprite exists and is visible. The cast relies on the
    // children of this group being UI nodes.
    for (const qzGameObject* child = group->FirstChild(); child; child = child->NextSibling()) {
        const auto* node = static_cast<const qzUINode*>(child);
        shown += node->sprite && node->sprite->visible ? 1 : 0;
    }
    EXPECT_GE(shown, 4) << "the backdrop, banners, caption and buttons show";
    // The hold is on the UI root that all screens share, so it has to end with the delay here, or
    // with the options if they are closed earlier.
    EXPECT_EQ(qzUIRoot::Get().inputEnabled, 0);
    PassInputDelay();
    EXPECT_EQ(qzUIRoot::Get().inputEnabled, 1);
    EXPECT_EQ(menu->state, PauseMenu::kState_Options);
    EXPECT_EQ(Screen(), screen) << "the same screen runs until it is left";
}

TEST_F(PauseOptionsTest, BackLeavesTheOptionsAndTheMenuTakesTheFocusOnItsOptionsButton) {
    menu->HandleAction(PauseMenu::kAction_Options);
    // Back before the delay is over does nothing.
    StepWith(kButton_Cancel);
    ASSERT_NE(Screen(), nullptr);
    EXPECT_FALSE(Screen()->Closed());
    PassInputDelay();
    // The press is given both ways at once, as the back action of the input source and as Cancel
    // in the tick's word. A resume by either way would show in resumeRequest below.
    g_actions.pressed[PauseMenu::kBackAction] = true;
    StepWith(kButton_Cancel);
    g_actions = ButtonInput{};
    // The screen is left; the menu takes over on its next frame, and the back press did not resume.
    ASSERT_NE(Screen(), nullptr);
    EXPECT_TRUE(Screen()->Closed());
    EXPECT_EQ(menu->state, PauseMenu::kState_Options);
    // The screen reports closed one frame before the menu reacts. This update deletes the options,
    // so pointers to the screen taken earlier must not be used after it.
    StepWith(0);
    EXPECT_EQ(menu->state, PauseMenu::kState_Main);
    EXPECT_EQ(menu->Options(), nullptr);
    EXPECT_EQ(menu->resumeRequest, 0);
    EXPECT_EQ(qzUI::FindGroup("OptionsMenu"), nullptr);
    EXPECT_EQ(GuiManager::Current(), menu->Gui());
    EXPECT_TRUE(menu->Group()->flags & qzUINode::kFlagVisible);
    EXPECT_TRUE(menu->Group()->flags & qzUINode::kFlagEnabled);
    EXPECT_EQ(menu->Group()->GetFocus(), menu->Button(PauseMenu::kAction_Options));
    EXPECT_EQ(qzUIRoot::Get().inputEnabled, 1);

    // The choice opens a fresh screen the next time.
    menu->HandleAction(PauseMenu::kAction_Options);
    // The old screen was deleted, so this one has to start open and must not inherit the closed
    // state.
    ASSERT_NE(Screen(), nullptr);
    EXPECT_FALSE(Screen()->Closed());
}

// The nearest and farthest depth (z, nearer the smaller) of the nodes under a group, its own depth added.
std::pair<float, float> NodeDepths(const qzGameObject* object, float base = 0.0f) {
    // Starts inside out, so a group without nodes comes back with its nearest above its farthest.
    // The caller tests for that before it compares depths.
    std::pair<float, float> span{1e9f, -1e9f};
    for (const qzGameObject* child = object->FirstChild(); child; child = child->NextSibling()) {
        // Stays zero for a child without a transform. Such a child is not counted itself, but its
        // own children still get the depth of their parents.
        Vec3 position{};
        if (const qzTransformComponent* transform = child->GetTransformComponent())
            transform->GetPosition(&position);
        const float depth = base + position.z;
        if (child->GetTransformComponent())
            span = {std::min(span.first, depth), std::max(span.second, depth)};
        // Depths add up along the tree: a child at -2 that holds one at -3 gives -2 and -5, so the
        // span is from -5 to -2. A child without children returns the inside-out span, which
        // changes nothing when merged.
        const std::pair<float, float> inner = NodeDepths(child, depth);
        span = {std::min(span.first, inner.first), std::max(span.second, inner.second)};
    }
    return span;
}

// The controls opened from the in-game options cover them, as the standalone controls screen replaces
// the options: every node of the controls' two groups lies in front of every node of the options.
TEST_F(PauseOptionsTest, TheControlsOpenInFrontOfEveryNodeOfTheOptions) {
    menu->HandleAction(PauseMenu::kAction_Options);
    // The options take input only after their delay, so the controls are opened from a screen that
    // is ready for use.
    PassInputDelay();
    ASSERT_NE(Screen(), nullptr);
    Screen()->OnButton(OptionsMenu::kControls);
    ASSERT_EQ(Screen()->CurrentMode(), OptionsMenu::kMode_Controls);
    StepWith(0);
    const qzUIGroup* options = qzUI::FindGroup("OptionsMenu");
    ASSERT_NE(options, nullptr);
    // One comparison covers all pairs: if the farthest node of the controls is nearer than the
    // nearest node of the options, no node of either can overlap the wrong way.
    const float optionsNearest = NodeDepths(options).first;
    for (const char* name : {"ConfigMenu", "PadConfigMenu"}) {
        SCOPED_TRACE(name);
        const qzUIGroup* controls = qzUI::FindGroup(name);
        ASSERT_NE(controls, nullptr);
        const auto [nearest, farthest] = NodeDepths(controls);
        ASSERT_LE(nearest, farthest) << "the group has nodes";
        EXPECT_LT(farthest, optionsNearest);
    }
    // Back on them gives the options back.
    Screen()->Controls()->OnButton(ConfigMenu::kBack);
    // The closed controls are taken down in the next update of the options, after which their
    // group can no longer be found.
    StepWith(0);
    EXPECT_EQ(Screen()->CurrentMode(), OptionsMenu::kMode_Normal);
    EXPECT_EQ(qzUI::FindGroup("ConfigMenu"), nullptr);
}

TEST_F(PauseOptionsTest, ClosingTheMenuWithTheOptionsOpenTakesThemDownAndGivesTheLevelItsManager) {
    menu->HandleAction(PauseMenu::kAction_Options);
    // One frame is far less than the input delay, so the options still hold the UI's input when
    // the menu is closed.
    StepWith(0);
    ASSERT_NE(qzUI::FindGroup("OptionsMenu"), nullptr);
    menu->Close();
    EXPECT_EQ(menu->Options(), nullptr);
    EXPECT_EQ(qzUI::FindGroup("OptionsMenu"), nullptr);
    EXPECT_EQ(qzUI::FindGroup(PauseMenu::kGroupName), nullptr);
    // Two managers were put on top of the level's, the menu's and the options', and closing has to
    // go back past both.
    EXPECT_EQ(GuiManager::Current(), &m_levelGui);
    EXPECT_EQ(qzUIRoot::Get().inputEnabled, 1) << "the options' input hold goes with them";
}

} // namespace pause_menu_test
