/*
 * Runs the pause screen: a group of images and buttons, with a yes/no box or the options screen
 * laid over it. Button callbacks only set bits in m_pressed; Update calls Poll, which hands them
 * to HandleAction, and that moves state between main, question and options. Open saves the current
 * GuiManager and the UI root's depth counter and Close puts them back, so each Open needs its
 * Close, which the destructor also calls. Resuming only raises resumeRequest; the menu does not
 * close itself here.
 */
#include "game/ui/PauseMenu.h"

#include "engine/app/qzApplication.h"
#include "engine/core/qzServices.h"
#include "engine/resource/qzResourceManager.h"
#include "engine/ui/qzUIButton.h"
#include "engine/ui/qzUIDynamicButton.h"
#include "engine/ui/qzUIGroup.h"
#include "engine/ui/qzUIMessageBox.h"
#include "engine/ui/qzUIRoot.h"
#include "game/core/GameSoundPlayer.h"
#include "game/core/PlayerGlobals.h"
#include "game/gfx/GuiManager.h"
#include "game/gfx/Layer2DState.h"
#include "game/ui/PlayerActions.h"
#include "game/world/GameStateStack.h"
#include "game/world/PlayerFormManager.h"

namespace ui {

namespace {

struct ImageRow {
    const char* bank;
    const char* animation;
    float y;
};
constexpr ImageRow kImages[] = {
    {PauseMenu::kBank, "pause_bg", 0.0f},
    {PauseMenu::kBank, "pause_text", 5.0f},
};
constexpr ImageRow kBars[] = {
    {PauseMenu::kBarsBank, "horizontal", 11.5f},
    {PauseMenu::kBarsBank, "horizontal", -11.5f},
};

// The action doubles as the index into m_buttons and the bit number in the 8-bit m_pressed, so it
// must stay below kButtonCount and below 8.
struct ButtonRow {
    uint32_t action;
    const char* up;
    const char* down;
    const char* selected;
    float y;
};
// In the order they are made; each button's value is its action.
constexpr ButtonRow kButtonRows[] = {
    {PauseMenu::kAction_Resume, "resume_up", "resume_down", "resume_selected", 2.5f},
    {PauseMenu::kAction_Options, "options_up", "options_down", "options_selected", 0.0f},
    {PauseMenu::kAction_Title, "main_up", "main_down", "main_selected", -2.5f},
    {PauseMenu::kAction_Quit, "quit_up", "quit_down", "quit_selected", -5.0f},
};

constexpr int32_t kLinearEase = 40;

PauseMenu::OptionsMaker g_optionsMaker = nullptr;
// Never null, since SetQuitHook swaps a null for the default; Confirm calls it unchecked.
PauseMenu::QuitHook g_quitHook = &OnQuitRequest;
// The open menu, which the buttons' press callbacks report to; one is open at a time.
PauseMenu* g_openMenu = nullptr;

void Tint(qzUIGroup* group, uint32_t colour) {
    if (group) group->SetTint(&colour);
}

} // namespace

// With no maker installed, OpenOptions creates nothing and Update, finding no options object, goes
// straight back to the main state.
void PauseMenu::SetOptionsMaker(OptionsMaker maker) {
    g_optionsMaker = maker;
}

PauseMenu::OptionsMaker PauseMenu::InstalledOptionsMaker() {
    return g_optionsMaker;
}

void PauseMenu::SetQuitHook(QuitHook hook) {
    g_quitHook = hook ? hook : &OnQuitRequest;
}

// Close returns early on a menu that is not open, so the pause flag is cleared and the options are
// dropped here in any case.
PauseMenu::~PauseMenu() {
    Close();
    if (paused) *paused = 0;
    m_options.reset();
}

void PauseMenu::HoldScene() {
    // The new hold is taken before the old one goes, so the scene is never released while in use.
    if (qzResourceManager* manager = qzServices::ResourceManager()) m_scene.Hold(manager, manager->Acquire(kSceneName));
}

// A second call while open must do nothing: it would save the menu's own GuiManager and depth as
// the previous ones, and Close would then restore the wrong values.
void PauseMenu::Open() {
    if (m_open) return;
    m_open = true;
    g_openMenu = this;
    m_pressed = 0;
    Layer2DState::Get().noBars = true;
    m_previousGui = GuiManager::Current();
    m_gui = std::make_unique<GuiManager>(this, &PauseMenu::OnGuiEvent);
    GuiManager::SetCurrent(m_gui.get());
    if (qzUI::IsInitialised()) {
        qzUIRoot& root = qzUIRoot::Get();
        m_previousDepth = root.depthCounter;
        root.depthCounter = kOverLevelDepth;
    }

    m_group = qzUI::CreateGroup(kGroupName);
    if (m_group) {
        for (const ImageRow& image : kImages) qzUIGroup::AddImage(m_group, 0.0f, image.bank, image.animation, image.y);
        for (const ButtonRow& row : kButtonRows) {
            qzUIButton* button =
                qzUIGroup::AddButton(m_group, 0.0f, kBank, row.up, row.y, &PauseMenu::OnButtonPressed, kPressAction);
            // A button that could not be made leaves its m_buttons entry null, which
            // OnButtonPressed skips.
            if (!button) continue;
            button->states[kUIState_Default].animation = row.up;
            button->states[kUIState_Down].animation = row.down;
            button->states[kUIState_Selected].animation = row.selected;
            button->SetTag(int32_t(row.action));
            // Indexed by action, not by row, so the table can be reordered without upsetting the
            // lookups.
            m_buttons[row.action] = button;
        }
        m_group->navigationSound = kMoveSound;
        m_group->Focus(false);
        m_group->SetFocus(m_buttons[kAction_Resume]);
        for (const ImageRow& bar : kBars) qzUIGroup::AddImage(m_group, 0.0f, bar.bank, bar.animation, bar.y);
    }
    state = kState_Main;
    HoldScene();
    questionKind = kQuestion_Title;
}

void PauseMenu::Close() {
    if (!m_open) return;
    m_open = false;
    if (g_openMenu == this) g_openMenu = nullptr;
    Layer2DState::Get().noBars = false;
    if (m_options) m_options->Close();
    m_options.reset();
    // The previous manager becomes current again before m_gui is destroyed, so the current pointer
    // never refers to a freed manager.
    GuiManager::SetCurrent(m_previousGui);
    m_previousGui = nullptr;
    m_gui.reset();
    resumeRequest = 0;
    m_pressed = 0;
    qzUI::DestroyGroup(kGroupName);
    if (m_box) qzUI::DestroyGroup(kBoxName);
    m_group = nullptr;
    m_box = nullptr;
    for (qzUIButton*& button : m_buttons) button = nullptr;
    if (qzUI::IsInitialised()) qzUIRoot::Get().depthCounter = m_previousDepth;
    m_scene.Release();
}

// Only records the press, for Poll to act on later: action 2 sets 1 << 2 = 4. Repeated presses of
// one button before the next Poll merge into one.
void PauseMenu::OnButtonPressed(qzUINode* node, uint8_t) {
    PauseMenu* menu = g_openMenu;
    if (!menu) return;
    for (uint32_t action = 0; action < kButtonCount; ++action)
        if (menu->m_buttons[action] && menu->m_buttons[action] == node) menu->m_pressed |= uint8_t(1u << action);
}

// The owner is the menu that Open passed to its GuiManager. The id goes to HandleAction at once,
// without passing through m_pressed; an unknown id is ignored there.
void PauseMenu::OnGuiEvent(void* owner, uint32_t id) {
    if (owner) static_cast<PauseMenu*>(owner)->HandleAction(id);
}

// Poll runs first and may change state, so options opened by a press get their first update in the
// same call.
void PauseMenu::Update() {
    Poll();
    // A question or the options take the buttons: the press that leaves them must not act in the game
    // as well.
    if (state == kState_Question) GameTick::Get().newlyPressed = 0;
    if (state != kState_Options) return;
    if (m_options && !m_options->Done()) {
        m_options->Update();
        GameTick::Get().newlyPressed = 0;
        return;
    }
    CloseOptions();
    m_options.reset();
    // Makes this menu's manager current again, whichever one was left in place while the options
    // ran.
    GuiManager::SetCurrent(m_gui.get());
    if (m_group) {
        m_group->SetEnabled();
        m_group->Focus(false);
        m_group->SetFocus(m_buttons[kAction_Options]);
    }
}

void PauseMenu::Draw() {
    if (state == kState_Options && m_options) m_options->Draw();
}

// A null paused pointer counts as paused. While the flag is 0 the method returns before clearing
// m_pressed, so recorded presses wait for a later call.
void PauseMenu::Poll() {
    if (paused && !*paused) return;
    const uint8_t pressed = m_pressed;
    // Cleared in every state, so a press recorded during a question or the options is dropped
    // instead of acting on the return to main.
    m_pressed = 0;
    if (state == kState_Main) {
        // A missing or disabled group silences the buttons, but not the back action below.
        const bool enabled = m_group && (m_group->flags & qzUINode::kFlagEnabled);
        for (uint32_t action : {kAction_Resume, kAction_Title, kAction_Quit, kAction_Options})
            if (enabled && (pressed & (1u << action))) HandleAction(action);
        if (ReadPlayerActions().pressed[kBackAction]) {
            resumeRequest = 1;
            // The press that resumed must not act in the game as well.
            GameTick::Get().newlyPressed = 0;
        }
    } else if (state == kState_Question && qzUIMessageBox::answered) {
        AnswerQuestion(qzUIMessageBox::result == qzUIMessageBox::kResult_Yes);
    } else if (state == kState_Question && CancelPressed()) {
        // Cancel, pause or Escape close the box as its No does; the press goes no further (it would
        // resume the game).
        qzUIMessageBox::result = qzUIMessageBox::kResult_No;
        AnswerQuestion(false);
        GameTick::Get().newlyPressed = 0;
    }
}

bool PauseMenu::CancelPressed() {
    const ButtonInput input = ReadPlayerActions();
    return input.pressed[kBackAction] || input.pressed[kPauseAction] || input.escapePressed;
}

// Shared by the box's own answer and by cancel. After a confirmed quit the state stays at
// kState_Question, so clearing answered is also what keeps the next Poll from calling the quit
// hook again.
void PauseMenu::AnswerQuestion(bool yes) {
    // One answer acts once.
    qzUIMessageBox::answered = 0;
    PlaySoundEffect(kSelectSound);
    if (yes) {
        Confirm();
    } else {
        state = kState_Main;
        Tint(m_group, kWhiteTint);
    }
    if (m_group) {
        m_group->Focus(false);
        // Focus goes back to the button that raised the question.
        m_group->SetFocus(m_buttons[questionKind == kQuestion_Title ? kAction_Title : kAction_Quit]);
    }
    if (m_box) {
        m_box->ClearEnabled();
        // The moves are relative: the box is built at -kBoxSlide, ShowQuestion adds kBoxSlide to
        // reach 0, and this takes it back to -kBoxSlide. An unpaired move would leave it off its
        // place for the next question.
        m_box->MoveBy(-kBoxSlide, 0.0f, kBoxSlideSeconds, kLinearEase, nullptr);
    }
}

// Both answers reset the player's forms, but only the title request clears PlayerEntryCode and
// disables the group.
void PauseMenu::Confirm() {
    PlayerTargetForm = 0;
    PlayerLiveForm = 0;
    if (questionKind == kQuestion_Title) {
        GameStateStack::Get().RequestWithArea(GameStateStack::kRequest_ReplaceTop, true, kTitleState, true, false);
        state = kState_Main;
        if (m_group) m_group->ClearEnabled();
        Tint(m_group, kWhiteTint);
        PlayerEntryCode = 0;
    } else {
        g_quitHook(kQuitReason);
    }
}

void PauseMenu::HandleAction(uint32_t kind) {
    switch (kind) {
    case kAction_Resume:
        resumeRequest = 1;
        break;
    case kAction_Title:
    case kAction_Quit:
        // Set before the box appears, because AnswerQuestion and Confirm read it later to tell
        // which question was answered.
        questionKind = kind == kAction_Title ? kQuestion_Title : kQuestion_Quit;
        PlaySoundEffect(kSelectSound);
        ShowQuestion(kind == kAction_Title ? kTitleQuestion : kQuitQuestion);
        state = kState_Question;
        break;
    case kAction_Options:
        PlaySoundEffect(kSelectSound);
        state = kState_Options;
        OpenOptions();
        break;
    default:
        break;
    }
}

// The box is built on the first question and reused until Close, so its text is set again on every
// call.
void PauseMenu::ShowQuestion(const char* text) {
    if (!m_box) {
        m_box = qzUI::CreateMessageBox(kBoxName);
        if (m_box) {
            m_box->backgroundBank = kBoxBank;
            m_box->backgroundSize[0] = 1.5f;
            m_box->backgroundSize[1] = 1.5f;
            m_box->buttonBank = kYesBank;
            // Side by side as in the other boxes: at one place the Yes button could never take the focus.
            m_box->buttonOffset[0] = -4.0f;
            m_box->buttonOffset[1] = 1.0f;
            m_box->buttonAction = kPressAction;
            // The answers' words, in the message's font: without one the buttons are blank.
            m_box->buttonFont = qzUIMessageBox::kMessageFont;
            m_box->buttonFontSize = qzUIMessageBox::kMessageFontSize;
            m_box->buttonColour = kWhiteTint;
            m_box->navigationSound = kMoveSound;
            m_box->SetMessage(text, kWhiteTint);
            m_box->Build();
            m_box->SetPosition(-kBoxSlide, 0.0f);
            m_box->Hide();
        }
    }
    // These two are static, not per box, so an earlier answer must be wiped or Poll would take it
    // for this one.
    qzUIMessageBox::result = qzUIMessageBox::kResult_Pending;
    qzUIMessageBox::answered = 0;
    if (m_box) {
        m_box->SetEnabled();
        m_box->Show();
        m_box->MoveBy(kBoxSlide, 0.0f, kBoxSlideSeconds, kLinearEase, nullptr);
        m_box->SetMessage(text, kWhiteTint);
    }
    if (m_group) m_group->SetFocus(nullptr);
    if (m_box) {
        m_box->Focus(false);
        // Starts on No, so confirming straight away keeps the player in the game.
        m_box->SetFocus(m_box->noButton);
    }
    Tint(m_group, kDimTint);
}

// The maker's object becomes owned by m_options. CloseOptions reverses the disabling and hiding of
// the group.
void PauseMenu::OpenOptions() {
    if (!m_options && g_optionsMaker) m_options.reset(g_optionsMaker(*this));
    if (m_options) m_options->Open();
    if (m_group) {
        m_group->ClearEnabled();
        m_group->Hide();
    }
}

// Leaves the options object alive; Update destroys it afterwards.
void PauseMenu::CloseOptions() {
    state = kState_Main;
    if (m_group) {
        m_group->SetEnabled();
        m_group->Show();
    }
    if (m_options) m_options->Close();
}

// Values above kState_Options fall back to main. Only the state and scene change: no box or
// options screen is opened, and kState_Options without an options object returns to main on the
// next Update.
void PauseMenu::SetState(uint8_t value) {
    state = value > kState_Options ? uint8_t(kState_Main) : value;
    HoldScene();
}

} // namespace ui
