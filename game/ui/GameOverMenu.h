// The game over screen (menu type 5): retry re-enters the area being played with the game data of the
// last save, quit returns to the title. It answers to the UI buttons, the handheld buttons, and two
// undrawn click areas whose collision boxes take the pointer. Engine thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "game/ui/MenuScreen.h"

class AnimatedEntity2D;
struct AnimSequenceDesc;
struct FontNode;
class qzUIButton;
class qzUIGroup;

class GameOverMenu : public MenuScreen {
public:
    static constexpr uint8_t kScreenType = 5;
    static constexpr int8_t kRetry = 1, kQuit = 0;
    static constexpr uint8_t kTitleState = 3;
    // The click areas' places in logical pixels.
    static constexpr int32_t kAreaX = 128, kRetryY = 96, kQuitY = 141;
    static constexpr uint16_t kConfirmBit = 0x4000, kDownBit = 0x400, kUpBit = 0x80, kActionBit = 0x4;
    static constexpr int32_t kSoundNavigate = 119, kSoundRetry = 95, kSoundQuit = 91, kSoundSwitch = 138;
    static constexpr const char* kFontName = "menufont.dsfont";
    // The areas draw through this scene's palette, each with its own clip of the sheet.
    static constexpr const char* kAreaScene = "gameover_bottom.scn";
    static constexpr const char* kAreaSheet = "button_filebox.anm";
    static constexpr int16_t kRetryFrame = 0, kQuitFrame = 1;
    static const AnimSequenceDesc& AreaClip(bool retry);

    // An area's box in logical pixels, edges inside.
    struct Area {
        int32_t left = 0, top = 0, right = -1, bottom = -1;
        bool Contains(int32_t x, int32_t y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    };

    GameOverMenu();
    ~GameOverMenu() override;

    void UpdateState() override;
    // The areas are never drawn.
    void DrawSprites() override {}

    // Button index 0 retry, 1 quit: the sound, then as Leave.
    void Choose(int32_t index);
    // Retry reloads the saved game data (unless saving is disabled) and keeps the location; quit points
    // the location at the title. Both reset the entry code and, with the stack idle, request the
    // location's state behind a fade.
    void Leave(bool retry);

    int8_t Choice() const { return m_choice; }
    // Choice: 1 retry, 0 quit.
    MenuProbeFields Probe() const override;
    const AnimatedEntity2D* ClickArea(bool retry) const { return (retry ? m_retryArea : m_quitArea).get(); }
    const FontNode* Font() const { return m_font; }
    bool GroupEnabled() const { return m_enabled; }
    // Pressed this frame, by tag; filled from the UI buttons when they exist.
    bool pressed[2] = {};

protected:
    virtual void PlaySound(int32_t id);
    // The area's collision box (retry or quit).
    virtual Area AreaOf(bool retry) const;

private:
    int8_t m_choice = kRetry;
    bool m_enabled = false;
    qzUIGroup* m_group = nullptr;
    qzUIButton* m_buttons[2] = {};
    std::unique_ptr<AnimatedEntity2D> m_retryArea;
    std::unique_ptr<AnimatedEntity2D> m_quitArea;
    FontNode* m_font = nullptr;
};
