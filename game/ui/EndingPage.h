// The ending page: one of four pictures, chosen by the play time and the special items, with their
// achievements; it shows for at least eight seconds, then a press (interact, skip or Return) leaves for
// the magic mode screen the first time and for the title after that. Engine thread only.
#pragma once

#include <cstdint>

#include "game/ui/MenuScreen.h"

struct FontNode;

// The ending of the last ChooseEnding: 0 to 3.
extern int32_t ChosenEnding;

// Picks the ending of the current slot and completes its achievement, then the two that follow from
// the others and from the heart holders. Returns the ending.
int32_t ChooseEnding();
// The ending of a play time in frames and a special-item count.
int32_t EndingOf(uint32_t playFrames, uint32_t specialItems);

class EndingPage : public MenuScreen {
public:
    static constexpr uint8_t kScreenType = 13;
    static constexpr uint16_t kMinimumFrames = 480;
    static constexpr uint16_t kLeaveFrames = 30;
    static constexpr const char* kFontName = "entersansman16b.dsfont";
    static constexpr const char* kPictureBank = "global:endings.anb";
    static constexpr const char* kGroupName = "WINPAGE";
    static constexpr const char* kPictures[4] = {"tavinka", "gorvo", "marrowin", "summer"};
    static constexpr uint8_t kTitleState = 3;
    static constexpr uint8_t kMagicModeState = 5;

    EndingPage();
    ~EndingPage() override;

    void UpdateState() override;
    // The ending shown as the choice; the frames left before a press counts as the mode.
    MenuProbeFields Probe() const override;
    // To the title when magic mode is unlocked already, else to the magic mode screen. False while the
    // state stack is busy and drops the request; once taken, the page leaves no second time.
    bool Leave();

    uint16_t MinimumCounter() const { return m_minimum; }
    uint16_t LeaveCountdown() const { return m_leave; }
    bool HasLeft() const { return m_left; }
    const FontNode* Font() const { return m_font; }

private:
    uint16_t m_minimum = kMinimumFrames;
    uint16_t m_leave = 0;
    bool m_left = false;
    FontNode* m_font = nullptr;
};

// Registers the credits and the ending page with the menu engine.
namespace EndScreens {
void Install();
}
