// Stand-in for the title screen until the menus are built: the menu screen of type 3, showing a picture
// and a line of text in each glyph-atlas font (one with a highlighted word). After a newly pressed
// Interact button while its input is on, or on its own after a while (so that the demo runs
// unattended), it starts save slot 0 the way the file select does, a new game going to the first level.
#pragma once

#include <cstdint>

#include "game/progress/GameData.h"
#include "game/ui/MenuScreen.h"

class TitleStandIn : public MenuScreen {
public:
    static constexpr uint8_t kScreenType = 3;
    static constexpr uint32_t kAutoStartTicks = 120;
    static constexpr uint8_t kFirstLevel = 212; // the first scene of the first level
    static constexpr uint8_t kFirstLevelState = 21;
    // The picture, and its place in widget space (the logical screen spans 128..384 x 96..288).
    static constexpr const char* kPictureName = "title_standin.tex";
    static constexpr int32_t kPictureId = 1;
    static constexpr int32_t kPictureX = 192, kPictureY = 104;
    // The lines of text: ids from kFirstTextId, one per font, kLineStep apart; at half scale a text's
    // box is in logical-screen pixels.
    static constexpr int32_t kFirstTextId = 10;
    static constexpr int32_t kTextX = 8, kTextY = 118, kTextWidth = 240, kTextHeight = 22, kLineStep = 24;
    static constexpr float kTextScale = 0.5f;
    static constexpr uint32_t kTextColour = 0xFFFFFFFFu; // 0xRRGGBBAA
    static constexpr const char* kLines[3] = {"Press %Enter% to start", "A stand-in title", "0123456789"};

    TitleStandIn();

    void UpdateState() override;

    // Makes slot 0 current, a new file unless it is in use, marks it started and points it at the first
    // level's state; a slot that names no level starts at the first level's scene. The location the
    // level state is started with.
    static GameLocation StartSlot0();

    // Registers the stand-in as the menu engine's screen of type 3.
    static void Install();

    bool Started() const { return m_started; }
    uint32_t Ticks() const { return m_ticks; }

private:
    uint32_t m_ticks = 0;
    bool m_started = false;
};
