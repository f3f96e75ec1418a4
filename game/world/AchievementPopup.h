// The level's banner: a text over the achievement frame, faded in, held and faded out over 100 frames,
// its two elements placed in the level's GUI manager while it shows.
#pragma once

#include <cstdint>

class GuiManager;
class GuiImage;
class GuiText;

class AchievementPopup {
public:
    static constexpr int32_t kImageId = 9349;
    static constexpr int32_t kTextId = 9350;
    static constexpr uint8_t kFrames = 100;
    static constexpr float kBaseY = 120.0f;
    static constexpr float kScale = 0.3f;
    static constexpr const char* kImageName = "achievement_banner_2x.tex";

    explicit AchievementPopup(GuiManager* gui, float baseY = kBaseY) : gui(gui), baseY(baseY) {}
    ~AchievementPopup();
    AchievementPopup(const AchievementPopup&) = delete;
    AchievementPopup& operator=(const AchievementPopup&) = delete;

    // A popup already showing keeps its frames and only changes its text.
    void Show(const char* text);
    void Update();

    GuiManager* gui;
    GuiText* text = nullptr;
    GuiImage* image = nullptr;
    uint8_t framesLeft = 0;
    float baseY;
    float alpha = 0.0f;

private:
    void RemoveElements();
    void SetAlpha(float value);
};
