// The controls binding screen: the 13 bindable actions, each bound to one key and one pad button. It
// runs on its own (menu type 9) or embedded in the options menu, which deletes it once it reports
// closed. Bindings are edited in a working copy; apply writes them to the settings manager and the
// first player's input map. Engine thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/ui/MenuScreen.h"
#include "game/ui/MenuSlides.h"

class qzInputMap;
class qzTextComponent;
class qzUIButton;
class qzUIGroup;
class qzUIMessageBox;
class qzUINode;

class ConfigMenu : public MenuScreen {
public:
    static constexpr uint8_t kScreenType = 9;
    static constexpr uint32_t kActions = 13;
    static constexpr uint32_t kButtons = 16; // 13 rows, apply, default, back
    static constexpr uint8_t kNoKey = 0;
    static constexpr uint32_t kNoButton = 18;
    static constexpr uint8_t kEscape = 27;
    static constexpr int32_t kApply = 13, kDefault = 14, kBack = 15, kBoxYes = 17, kBoxNo = 18;
    static constexpr int8_t kChoiceLeaving = 5;
    static constexpr uint8_t kOptionsState = 8;
    static constexpr float kInputDelay = 0.3f;
    static constexpr float kFrameStep = 1.0f / 60.0f;
    static constexpr float kCaptureCoolDown = 0.33f;
    static constexpr uint16_t kBackBit = 0x8000;
    // The action shown on each row, top to bottom.
    static constexpr uint8_t kRowActions[kActions] = {12, 4, 8, 10, 7, 0, 9, 2, 3, 6, 11, 5, 1};
    static constexpr uint8_t kCancelAction = 1, kInteractAction = 5;
    // Label colours, 0xAARRGGBB.
    static constexpr uint32_t kWhite = 0xffffffffu, kRed = 0xffff0000u, kYellow = 0xffffff00u;
    static constexpr uint32_t kDimTint = 0xff212121u;
    static constexpr int32_t kLabelSize = 35;

    enum CaptureState : int8_t { kCapture_Idle = 0, kCapture_Waiting = 1, kCapture_CancelBox = 2, kCapture_DefaultBox = 3 };

    struct Label {
        std::string text;
        uint32_t colour = kWhite;
        bool operator==(const Label&) const = default;
    };

    static const char* ActionName(uint32_t action);
    // A virtual-key code's name; codes without one read "x" and two upper-case hex digits.
    static std::string KeyName(uint32_t code);
    static const char* PadButtonName(uint32_t code);
    static bool IsDirection(uint32_t action) { return action == 4 || action == 8 || action == 10 || action == 12; }
    // The label rule for one column.
    static Label KeyLabel(uint8_t code);
    static Label PadLabel(uint32_t code);
    static Label KeyPrompt() { return {"PRESS A KEY", kYellow}; }
    static Label PadPrompt() { return {"PRESS A BUTTON", kYellow}; }

    // Binds action to code in one column (codes by action), unbinding whatever the new binding
    // collides with: any other action on the same code, except that cancel shares its code with
    // anything but interact; and cancel or interact never share a code with a direction.
    static void ResolveBinding(uint32_t* codes, uint32_t action, uint32_t code, uint32_t unbound);

    // The first player's input map the screen binds through; none without an engine.
    using MapQuery = qzInputMap* (*)();
    static void SetMapQuery(MapQuery query);

    explicit ConfigMenu(bool embeddedInOptions = false);
    ~ConfigMenu() override;

    void UpdateState() override;
    void SetButtonEnabled(int32_t index, bool enabled) override;
    void ShowMessageBox(const char* text) override;
    // Choice, the focused button's id and the capture state.
    MenuProbeFields Probe() const override;

    void OnButton(int32_t index);
    void ResetToDefaults();
    void SlideIn();
    void SlideOut();

    // Eleven records of the frame, four for each row (one per column), three unused.
    static constexpr size_t kSlideCount = 66;
    // Off x, y; on x, y; speed x, y; delays in and out.
    static const std::array<MenuSlideRecord, kSlideCount> kSlideTable;

    // The cool-down is kept from one binding screen to the next.
    static float& CoolDown();

    int8_t CaptureStateValue() const { return m_captureState; }
    uint32_t CaptureRow() const { return m_captureRow; }
    int8_t Choice() const { return m_choice; }
    bool Embedded() const { return m_embedded; }
    void SetEmbedded(bool embedded) { m_embedded = embedded; }
    bool Closed() const { return m_closed; }
    bool ApplyEnabled() const { return m_buttonEnabled[kApply]; }
    bool ButtonEnabled(int32_t index) const { return index >= 0 && index < int32_t(kButtons) && m_buttonEnabled[index]; }
    const Label& KeyLabelOfRow(uint32_t row) const { return m_keyLabels[row]; }
    const Label& PadLabelOfRow(uint32_t row) const { return m_padLabels[row]; }
    uint8_t WorkingKey(uint32_t action) const { return m_keys[action]; }
    uint32_t WorkingPad(uint32_t action) const { return m_pads[action]; }
    // The row the last key row's down link points at: apply or default.
    int32_t LastRowDownLink() const { return m_lastRowDown; }
    const char* BoxText() const { return m_boxText.c_str(); }
    const MenuSlideRecord* Slides() const { return m_slides; }
    MenuSlideRecord& Slide(size_t index) { return m_slides[index < kSlideCount ? index : 0]; }
    qzUIButton* Button(int32_t id) const { return id >= 0 && id < int32_t(kButtons) ? m_buttons[id] : nullptr; }
    qzUIButton* PadRow(uint32_t row) const { return row < kActions ? m_padRows[row] : nullptr; }
    // Pressed this frame, by button id; filled from the UI buttons' pressed flags when they exist.
    bool pressed[kButtons] = {};

protected:
    // Every sound and every save goes through these.
    virtual void PlaySound(int32_t id);
    virtual void SaveGameData();

private:
    // The moves of the slide in and out, one per node that slides.
    std::vector<MenuNodeSlide> NodeSlides() const;
    void SetRowLabels(uint32_t row);
    void SetAllLabels();
    void ApplyLabel(qzTextComponent* text, const Label& label);
    void UpdateApplyRule();
    void Leave();
    void StartExit();
    void ApplyBindings();
    void EnableGroups(bool config, bool pad);
    void TintGroups(uint32_t colour);
    void HideBox();
    void TakeCapture(int32_t code, bool fromKeyboard);
    void CollectPresses();
    void FinishExit();

    uint8_t m_keys[kActions] = {};
    uint8_t m_savedKeys[kActions] = {};
    uint32_t m_pads[kActions] = {};
    uint32_t m_savedPads[kActions] = {};
    Label m_keyLabels[kActions];
    Label m_padLabels[kActions];
    bool m_buttonEnabled[kButtons] = {};
    int8_t m_captureState = kCapture_Idle;
    uint32_t m_captureRow = 1;
    int8_t m_choice = 0;
    bool m_embedded = false;
    bool m_closed = false;
    bool m_exitDone = false;
    MenuSlideRecord m_slides[kSlideCount];
    float m_inputDelay = kInputDelay;
    int32_t m_lastRowDown = kDefault;
    std::string m_boxText;
    qzUIGroup* m_group = nullptr;
    qzUIGroup* m_padGroup = nullptr;
    qzUIMessageBox* m_box = nullptr;
    qzUINode* m_blackBanner = nullptr;
    qzUINode* m_redBanner = nullptr;
    qzUINode* m_caption = nullptr;
    qzUINode* m_keyboard = nullptr;
    qzUINode* m_controller = nullptr;
    qzUIButton* m_buttons[kButtons] = {};
    qzUIButton* m_padRows[kActions + 1] = {};
    qzTextComponent* m_keyTexts[kActions] = {};
    qzTextComponent* m_padTexts[kActions] = {};
};
