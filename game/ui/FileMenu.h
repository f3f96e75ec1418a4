// The file select screen (menu type 4): the three save slots with their play times, started, erased or
// copied onto each other, and the ways on to the options, back to the title or out of the program. All
// it shows is one UI group and a yes/no box (Escape or back answer it No); a slide table paces its exit,
// and once every record is off it asks for the next game state. Engine thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "game/ui/MenuScreen.h"
#include "game/ui/MenuSlides.h"

class GameData;
class qzUIButton;
class qzUIGroup;
class qzUIMessageBox;
class qzTextComponent;

class FileMenu : public MenuScreen {
public:
    static constexpr uint8_t kScreenType = 4;
    static constexpr const char* kGroupName = "FileMenu";
    static constexpr const char* kBoxName = "MessageBox";
    static constexpr const char* kBank = "global:fileselect_menu.anb";
    static constexpr uint32_t kSlotCount = 3;
    static constexpr uint32_t kButtonCount = 8;
    static constexpr size_t kSlideCount = 17;
    static constexpr uint32_t kFramesPerHour = 216000;
    static constexpr uint32_t kFramesPerMinute = 3600;
    static constexpr uint8_t kFirstLevel = 212;
    static constexpr uint8_t kFirstAreaState = 21;
    static constexpr uint8_t kModeSelectState = 4;
    static constexpr uint8_t kOptionsState = 8;
    static constexpr uint8_t kTitleState = 3;
    static constexpr int32_t kMusic = 233;
    static constexpr const char* kNewLabel = "NEW";
    static constexpr const char* kQuitText = "Quit to desktop?";
    static constexpr const char* kEraseText = "Delete this file? Data in \nthis file slot will be lost.";
    static constexpr const char* kOverwriteText =
        "Overwrite this file? Data in \nthis file slot will be lost.";
    static constexpr const char* kCopyText = "Copy file here?";

    enum Mode : int32_t {
        kMode_Play = 0,
        kMode_Erase = 1,
        kMode_CopyFrom = 2,
        kMode_CopyTo = 3,
        kMode_EraseBox = 4,
        kMode_CopyBox = 5,
        kMode_QuitBox = 7,
    };
    enum ButtonIndex : int32_t {
        kButton_FileA = 0,
        kButton_FileB = 1,
        kButton_FileC = 2,
        kButton_Erase = 3,
        kButton_Copy = 4,
        kButton_Options = 5,
        kButton_Back = 6,
        kButton_Quit = 7,
        kButton_BoxNo = 9,
        kButton_BoxYes = 10,
    };
    // choice values besides the slots.
    static constexpr uint8_t kChoiceCopyNeutral = 3;
    static constexpr uint8_t kChoiceEraseNeutral = 4;
    static constexpr uint8_t kChoiceOptions = 5;
    static constexpr uint8_t kChoiceBack = 6;

    // Off x, y; on x, y; speed x, y; delays in and out.
    static const MenuSlideRecord kSlideTable[kSlideCount];

    FileMenu();
    ~FileMenu() override;

    void OnEnterState() override;
    void UpdateState() override;
    // Buttons 0 to 6; the quit button is never dimmed.
    void EnableAllButtons() override;
    void SetButtonEnabled(int32_t index, bool enabled) override;
    void ShowMessageBox(const char* text) override;
    void SetButtonLabel(int32_t index, const char* text) override;

    MenuProbeFields Probe() const override;

    // A press of button index, or the box's answer (9 no, 10 yes).
    void OnButton(int32_t index);

    // The start step of a slot: it becomes current, a slot that names no level starts at the first
    // level's scene, it is marked started. The state it is started in: the mode select for a new file
    // once the magic mode is unlocked, else the first area (the cursor is then hidden).
    static uint8_t StartSlot(uint8_t slot);
    // Started and played.
    static bool SlotInUse(const GameData& data, uint8_t slot);
    // "hh:mm" of a play time in frames; the hours are not cut to two digits.
    static std::string FormatPlayTime(uint32_t frames);
    // Registers the screen as the menu engine's type 4.
    static void Install();

    int32_t mode = kMode_Play;
    uint8_t choice = kChoiceCopyNeutral;
    uint8_t previousChoice = kChoiceCopyNeutral;
    char slotText[kSlotCount][32] = {};

    // What the slot buttons read.
    const std::string& Label(uint32_t slot) const { return m_labels[slot < kSlotCount ? slot : 0]; }
    qzUIGroup* Group() const { return m_group; }
    qzUIMessageBox* Box() const { return m_box; }
    qzUIButton* Button(int32_t index) const;
    const MenuSlideRecord* Slides() const { return m_slides; }
    bool Leaving() const { return m_leaving; }

private:
    void Build();
    void LinkButtons();
    void SlideIn();
    void StartExit();
    void Leave();
    void Focus(int32_t index);
    bool AnySlotInUse() const;
    // The first slot with play time, or fallback.
    int32_t FirstPlayedSlot(int32_t fallback) const;
    void FormatSlot(uint8_t slot);

    qzUIGroup* m_group = nullptr;
    qzUIMessageBox* m_box = nullptr;
    qzUIButton* m_buttons[kButtonCount] = {};
    qzUINode* m_blackBanner = nullptr;
    qzUINode* m_redBanner = nullptr;
    qzTextComponent* m_labelTexts[kSlotCount] = {};
    std::string m_labels[kSlotCount];
    MenuSlideRecord m_slides[kSlideCount];
    bool m_saveLatch = false;
    bool m_leaving = false;
    bool m_quitRequested = false;
};
