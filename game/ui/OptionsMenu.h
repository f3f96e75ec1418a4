// The options screen: resolution, display mode, music and effects volumes, and the way to the controls.
// It runs on its own (menu type 6) or in-game inside the pause menu, which takes control back once it
// reports closed; in-game the controls open inside it and nothing is saved. Volumes act at once; the
// resolution and display mode on apply, a new resolution after a restart. Engine thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/ui/MenuScreen.h"
#include "game/ui/MenuSlides.h"

namespace sys {
class DisplayModes;
}
class ConfigMenu;
class qzUIButton;
class qzUIGroup;
class qzUIMessageBox;
class qzUINode;
class qzUISlider;
class qzTextComponent;

class OptionsMenu : public MenuScreen {
public:
    static constexpr uint8_t kScreenType = 6;
    static constexpr uint8_t kControlsState = 7, kFileSelectState = 6;
    enum Node : int32_t { kResolution = 0, kMode = 1, kControls = 2, kApply = 3, kBack = 4, kEffects = 5, kMusic = 6 };
    static constexpr int32_t kNodes = 7;
    static constexpr int32_t kBoxYes = 8;
    enum Mode : int8_t { kMode_Normal = 0, kMode_Leaving = 3, kMode_Controls = 4, kMode_RestartBox = 5, kMode_LeaveBox = 6 };
    enum ExitAction : int8_t { kExit_None = 0, kExit_Applied = 1, kExit_Controls = 4, kExit_Back = 6 };
    // What pressed a node.
    static constexpr uint8_t kTriggerPointer = 1, kTriggerLeft = 8, kTriggerRight = 10, kTriggerEnter = 13;
    static constexpr float kInputDelay = 0.3f;
    static constexpr float kFrameStep = 1.0f / 60.0f;
    static constexpr uint16_t kBackBit = 0x8000;
    static constexpr size_t kSlideCount = 12;
    // Off x, y; on x, y; speed x, y; delays in and out.
    static const MenuSlideRecord kSlideTable[kSlideCount];
    static constexpr const char* kModeNames[3] = {"Full", "Stretch", "Original"};

    struct Resolution {
        int32_t width = 0;
        int32_t height = 0;
        std::string text;
    };
    // One entry per distinct size in the order the display reports them; the running size is put first
    // when the display does not report it. appliedIndex gets the running size's entry.
    static std::vector<Resolution> ListResolutions(sys::DisplayModes& modes, int32_t runningWidth,
                                                   int32_t runningHeight, int32_t* appliedIndex);
    static const char* ModeName(int32_t mode);

    // The display the list is built from (none: the system's).
    static void SetDisplayModes(sys::DisplayModes* modes);

    explicit OptionsMenu(bool inGame = false);
    ~OptionsMenu() override;

    void UpdateState() override;
    void SetButtonEnabled(int32_t index, bool enabled) override;
    void ShowMessageBox(const char* text) override;
    void SetButtonLabel(int32_t index, const char* text) override;
    // Mode, exit action, and the focused node's index (its tag); the embedded controls' own in-game.
    MenuProbeFields Probe() const override;

    void OnButton(int32_t index);
    // A node pressed by trigger; focused says whether it held the group's focus.
    void OnNodePressed(int32_t index, uint8_t trigger, bool focused);
    void SlideIn();
    void SlideOut();

    const std::vector<Resolution>& Resolutions() const { return m_resolutions; }
    int32_t ResolutionIndex() const { return m_resolutionIndex; }
    int32_t AppliedIndex() const { return m_appliedIndex; }
    int32_t DisplayMode() const { return m_displayMode; }
    int8_t CurrentMode() const { return m_mode; }
    int8_t Exit() const { return m_exitAction; }
    bool InGame() const { return m_inGame; }
    bool Closed() const { return m_closed; }
    bool Quitting() const { return m_quitting; }
    bool ApplyEnabled() const { return m_buttonEnabled[kApply]; }
    bool SlidersShown() const { return m_slidersShown; }
    ConfigMenu* Controls() const { return m_controls.get(); }
    const std::string& Label(int32_t index) const { return m_labels[index == kMode ? 1 : 0]; }
    const char* BoxText() const { return m_boxText.c_str(); }
    const MenuSlideRecord* Slides() const { return m_slides; }
    qzUINode* Node(int32_t index) const { return index >= 0 && index < kNodes ? m_nodes[index] : nullptr; }

    // The sliders' values, 0..1; read from the sliders each frame when they exist.
    float musicValue = 1.0f;
    float effectsValue = 1.0f;

protected:
    virtual void PlaySound(int32_t id);
    virtual void SaveGameData();
    virtual void WriteSetting(const char* key, int32_t value);
    virtual void RequestRestart();
    virtual std::unique_ptr<ConfigMenu> MakeControls();

private:
    // The moves of the slide in and out, one per node that slides.
    std::vector<MenuNodeSlide> NodeSlides() const;
    void Apply();
    void Revert();
    void StartExit();
    void EmbedControls();
    void CloseControls();
    void UpdateVolumes();
    void FinishExit();
    void AnswerBox();
    void ShowLabels();

    std::vector<Resolution> m_resolutions;
    int32_t m_resolutionIndex = -1;
    int32_t m_appliedIndex = -1;
    int32_t m_displayMode = 0;
    float m_initialMusic = 1.0f;
    float m_initialEffects = 1.0f;
    int8_t m_mode = kMode_Normal;
    int8_t m_exitAction = kExit_None;
    bool m_inGame = false;
    bool m_closed = false;
    bool m_quitting = false;
    bool m_exitDone = false;
    bool m_slidersShown = true;
    MenuSlideRecord m_slides[kSlideCount];
    float m_inputDelay = kInputDelay;
    bool m_buttonEnabled[kNodes] = {true, true, true, true, true, true, true};
    std::string m_labels[2];
    std::string m_boxText;
    qzUIGroup* m_group = nullptr;
    qzUIMessageBox* m_box = nullptr;
    qzUINode* m_blackBanner = nullptr;
    qzUINode* m_redBanner = nullptr;
    qzUINode* m_caption = nullptr;
    qzUINode* m_nodes[kNodes] = {};
    qzTextComponent* m_labelTexts[2] = {};
    qzUISlider* m_musicSlider = nullptr;
    qzUISlider* m_effectsSlider = nullptr;
    std::unique_ptr<ConfigMenu> m_controls;
};
