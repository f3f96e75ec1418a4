// The mode select (menu type 7), shown when a new file starts once the magic mode is unlocked: the
// heroine's button gives the original mode, the dancer's the magic mode, back returns to the file
// select. The magic mode screen (menu type 8) announces the unlock once, saves it and returns to the
// title. Both time their exit with slide records and leave once the slide is back off. Engine thread
// only.
#pragma once

#include <cstdint>

#include "game/ui/MenuScreen.h"
#include "game/ui/MenuSlides.h"

class GuiText;
class qzUIButton;
class qzUIGroup;
struct MenuInputFrame;

// The two direction latches of a menu that moves nothing with directions yet sounds them: a push sets
// its axis's latch and plays the cursor sound once; the stick back inside the gate releases it.
struct MenuDirectionLatch {
    static constexpr float kGate = 0.333f;
    bool horizontal = false;
    bool vertical = false;

    // Releases, then (when no latch is set) latches a new push with its sound.
    void Update(const MenuInputFrame& input);
    // Only the release.
    void Release(const MenuInputFrame& input);
};

class ModeSelectScreen : public MenuScreen {
public:
    static constexpr uint8_t kScreenType = 7;
    static constexpr const char* kGroupName = "DancerGroup";
    static constexpr const char* kBank = "global:dancer_select.anb";
    static constexpr uint8_t kFileSelectState = 6;
    static constexpr uint8_t kFirstAreaState = 21;
    static constexpr size_t kSlideCount = 2;
    static const MenuSlideRecord kSlideTable[kSlideCount];
    enum Tag : int32_t { kTag_Heroine = 0, kTag_Dancer = 1, kTag_Back = 2 };

    ModeSelectScreen();

    void UpdateState() override;
    // Original (0) or magic (1) mode into the current slot, or back (2); nothing while the stack is
    // busy or once the screen slides out.
    void Choose(int32_t index);
    void SlideIn();
    void SlideOut();

    static void Install();

    // Mode: the current slot's mode byte; choice: the tag chosen (back included), -1 before.
    MenuProbeFields Probe() const override;

    qzUIGroup* Group() const { return m_group; }
    qzUIButton* Button(int32_t tag) const;
    const MenuSlideRecord* Slides() const { return m_slides; }
    bool BackChosen() const { return m_back; }
    const MenuDirectionLatch& Latch() const { return m_latch; }

private:
    void Leave();
    void Mirror();
    void MoveNodes(float sign);

    qzUIGroup* m_group = nullptr;
    qzUINode* m_banner = nullptr;
    qzUIButton* m_buttons[3] = {};
    qzUINode* m_originalBox = nullptr;
    qzUINode* m_magicBox = nullptr;
    MenuSlideRecord m_slides[kSlideCount];
    MenuDirectionLatch m_latch;
    bool m_back = false;
    int32_t m_chosen = -1;
    bool m_slidingOut = false;
    bool m_leaveStarted = false;
};

class MagicModeScreen : public MenuScreen {
public:
    static constexpr uint8_t kScreenType = 8;
    static constexpr const char* kText = "Magic Mode has been unlocked!";
    // The notice waits for a key: the line under it, in white, says which, and follows it in and out
    // (kPromptDrop units lower: 24 of the screen's 192 rows at the texts' scale).
    static constexpr const char* kPrompt = "Press Return";
    static constexpr int32_t kPromptDrop = 40;
    static constexpr uint8_t kTitleState = 3;
    static const MenuSlideRecord kSlide;

    MagicModeScreen();

    void UpdateState() override;
    void SlideIn();
    void SlideOut();

    static void Install();

    const MenuSlideRecord& Slide() const { return m_slide; }
    GuiText* Text() const { return m_text; }
    GuiText* Prompt() const { return m_prompt; }

private:
    void PlacePrompt();

    GuiText* m_text = nullptr;
    GuiText* m_prompt = nullptr;
    MenuSlideRecord m_slide;
    MenuDirectionLatch m_latch;
    bool m_saved = false;
    bool m_requested = false;
};
