// The credits: the lines of "tavinkacredits.loctext" scroll up, the last one waits for the player and
// fades, then a completion page shows the play time and the special items before the menu engine is
// asked for the ending page. Engine thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/resource/qzResourceHandleSlot.h"
#include "game/ui/MenuScreen.h"

class GuiText;
class LocTable;

// The special items of the current save slot: hearts beyond three, jams, the map, the spells and the
// best of each item triple, weighted; never below 0.
uint32_t CountSpecialItems();

class CreditsScreen : public MenuScreen {
public:
    static constexpr uint8_t kScreenType = 10;
    static constexpr const char* kTableName = "tavinkacredits.loctext";
    enum SubState : int8_t {
        kSub_Building = 2,
        kSub_Scrolling = 3,
        kSub_LastScreen = 4,
        kSub_FadingLast = 5,
        kSub_Completion = 6,
        kSub_HandOver = 9,
        kSub_CountDown = 10,
    };
    static constexpr int32_t kFirstLineId = 2000;
    static constexpr int32_t kLineHeight = 17;
    static constexpr int32_t kStartScroll = 350 << 12;
    static constexpr int32_t kScrollStep = 3840; // 15/16 of a unit
    static constexpr int32_t kVisibleBottom = 320;
    static constexpr float kWaitSeconds = 6.0f;
    static constexpr int32_t kCreditsMusic = 232;
    static constexpr int32_t kCompletionMusic = 236;
    static constexpr int32_t kTimeTextId = 2;
    static constexpr int32_t kValueTextId = 3;
    static constexpr uint32_t kColours[10] = {0xFFFFFFFFu, 0xFFFF00FFu, 0xFF00FFFFu, 0xFF0000FFu, 0x00FF00FFu,
                                              0x0000FFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};

    // What a line's leading characters choose; skip is how many of them are not shown.
    struct Prefix {
        uint32_t colour = 0xFFFFFFFFu;
        int32_t flags = 0;
        uint32_t skip = 0;
    };
    static Prefix ParsePrefix(const char* text);
    // Frames the credits take for a total line height.
    static int32_t LengthOf(int32_t totalHeight) { return (totalHeight + 250) * 16 / 15; }

    CreditsScreen();
    // Popups may show again; the base takes the widgets with its manager.
    ~CreditsScreen() override;

    void OnEnterState() override;
    void UpdateState() override;
    // The lines of the held table (none without one).
    void BuildLines();
    // The lines credits0.. of a table, as many as its keys credits0..credits(k-1) found.
    void BuildLines(const LocTable& table);
    void Scroll();

    const std::vector<GuiText*>& Lines() const { return m_lines; }
    int32_t TotalLength() const { return m_totalLength; }
    int32_t FrameCounter() const { return m_frameCounter; }
    int32_t ScrollPosition() const { return m_scroll; }
    float Timer() const { return m_timer; }
    const char* TimeText() const { return m_timeText; }
    const char* ValueText() const { return m_valueText; }

private:
    // Player 0 asks to go on: the skip action held or interact pressed.
    static bool WantsToGoOn();
    void BuildCompletionPage();

    qzResourceHandleSlot m_table;
    std::vector<GuiText*> m_lines; // filed in the screen's manager
    float m_timer = 0.0f;
    char m_timeText[55] = {};
    char m_valueText[49] = {};
    int32_t m_frameCounter = 0;
    int32_t m_totalLength = 0;
    int32_t m_scroll = kStartScroll;
};
