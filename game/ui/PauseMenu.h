// The in-game pause menu: resume, options, return to title and quit to desktop as UI buttons, a yes/no
// box for the two that end the play (back, pause or Escape answer it No), and the options menu opened
// on top. The world owns one for its
// lifetime and opens and closes it many times; it closes the menu when the resume request is raised.
// Engine thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/resource/qzResourceHandleSlot.h"

class GuiManager;
class qzUIButton;
class qzUIGroup;
class qzUIMessageBox;
class qzUINode;

namespace ui {

class PauseMenu;

// The options menu as the pause menu drives it: opened on top, updated and drawn while open, and
// reporting when the player is done with it.
class EmbeddedOptions {
public:
    virtual ~EmbeddedOptions() = default;
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void Update() = 0;
    virtual void Draw() = 0;
    virtual bool Done() const = 0;
};

class PauseMenu {
public:
    enum State : uint8_t { kState_Main = 0, kState_Question = 1, kState_Options = 2 };
    // The actions, which are also the buttons' values and their order in the poll.
    enum Action : uint32_t { kAction_Resume = 0, kAction_Title = 1, kAction_Quit = 2, kAction_Options = 3 };
    enum QuestionKind : uint8_t { kQuestion_Quit = 0, kQuestion_Title = 1 };
    static constexpr uint32_t kButtonCount = 4;
    static constexpr const char* kGroupName = "PauseMenu";
    static constexpr const char* kBoxName = "PauseMssageBox";
    static constexpr const char* kBank = "global:pause_menu.anb";
    static constexpr const char* kBarsBank = "global:blackboxes.anb";
    static constexpr const char* kBoxBank = "global:messagebox.anb";
    static constexpr const char* kYesBank = "global:yes_button.anb";
    static constexpr const char* kSceneName = "hud_bg.scn";
    static constexpr const char* kTitleQuestion = "Return to the Title Screen? \nAny unsaved progress may be lost.";
    static constexpr const char* kQuitQuestion = "Quit to desktop? \nAny unsaved progress may be lost.";
    static constexpr uint32_t kDimTint = 0xff212121u;
    static constexpr uint32_t kWhiteTint = 0xffffffffu;
    static constexpr int32_t kSelectSound = 94;
    static constexpr int32_t kMoveSound = 119;
    static constexpr uint8_t kPressAction = 5;
    static constexpr uint32_t kBackAction = 1;
    static constexpr uint32_t kPauseAction = 11;
    static constexpr float kBoxSlide = 128.0f;
    static constexpr float kBoxSlideSeconds = 35.0f / 60.0f;
    static constexpr uint8_t kTitleState = 3;
    static constexpr int32_t kQuitReason = 3;
    // The UI depth the groups made while the menu is open start from. The level's sprite batch sorts at
    // depth 0 in the UI render layer, after every node in front of it: these go behind it, so they
    // draw over the level, and under the batch's cover (the fade and the bars).
    static constexpr float kOverLevelDepth = -1.0f;

    // Makes the options menu the menu opens on top (none: the options choice opens nothing).
    using OptionsMaker = EmbeddedOptions* (*)(PauseMenu& owner);
    static void SetOptionsMaker(OptionsMaker maker);
    static OptionsMaker InstalledOptionsMaker();
    // Asks the application to quit (the default passes the reason to the application).
    using QuitHook = void (*)(int32_t reason);
    static void SetQuitHook(QuitHook hook);

    PauseMenu() = default;
    // Closes the menu and clears the paused flag.
    ~PauseMenu();
    PauseMenu(const PauseMenu&) = delete;
    PauseMenu& operator=(const PauseMenu&) = delete;

    // Builds the UI and its own GUI manager, made current (the previous one kept).
    void Open();
    // The frame while paused in pause-menu mode: the poll, then the options while they are open.
    void Update();
    // The options menu while it is open.
    void Draw();
    // Takes the UI down and brings the previous GUI manager back; nothing when not open.
    void Close();
    // Runs the buttons pressed since the last poll, the back action, and an answered question.
    void Poll();
    // 0 resume, 1 return to title, 2 quit, 3 options; any other value does nothing.
    void HandleAction(uint32_t kind);
    void ShowQuestion(const char* text);
    void OpenOptions();
    void CloseOptions();
    // Values above 2 become 0.
    void SetState(uint8_t value);
    // The GUI manager's callback: its event ids are actions.
    static void OnGuiEvent(void* owner, uint32_t id);

    bool IsOpen() const { return m_open; }
    qzUIGroup* Group() const { return m_group; }
    qzUIButton* Button(uint32_t action) const { return action < kButtonCount ? m_buttons[action] : nullptr; }
    qzUIMessageBox* Box() const { return m_box; }
    EmbeddedOptions* Options() const { return m_options.get(); }
    GuiManager* Gui() const { return m_gui.get(); }

    uint8_t resumeRequest = 0;
    uint8_t state = kState_Main;
    uint8_t questionKind = kQuestion_Title;
    // The world's paused flag: the poll acts only while it is set, the destructor clears it. None:
    // the menu counts as paused while it runs.
    uint8_t* paused = nullptr;

private:
    static void OnButtonPressed(qzUINode* node, uint8_t trigger);
    // Back, pause or Escape pressed this frame: each leaves a question as its No does.
    static bool CancelPressed();
    void Confirm();
    void AnswerQuestion(bool yes);
    void HoldScene();

    bool m_open = false;
    uint8_t m_pressed = 0; // bit per action, from the buttons' callbacks
    std::unique_ptr<GuiManager> m_gui;
    GuiManager* m_previousGui = nullptr;
    std::unique_ptr<EmbeddedOptions> m_options;
    qzUIGroup* m_group = nullptr;
    qzUIButton* m_buttons[kButtonCount] = {};
    qzUIMessageBox* m_box = nullptr;
    qzResourceHandleSlot m_scene;
    float m_previousDepth = 0.0f; // the UI root's depth counter before the menu opened
};

} // namespace ui
