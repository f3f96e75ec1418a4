// The on-screen banner of an awarded achievement: its frame, portrait, the word "Achievement!" and its
// title, added to the current screen's GUI manager and built again in each new screen while it shows.
// Engine thread only.
#pragma once

#include <cstdint>

class GuiElement;

class AchievementBanner {
public:
    static constexpr int32_t kFrameId = 8300;
    static constexpr int32_t kPortraitId = 8301;
    static constexpr int32_t kHeadingId = 8302;
    static constexpr int32_t kTitleId = 8303;
    static constexpr float kScale = 0.3f;
    static constexpr const char* kFrameTexture = "achievement_banner_2x.tex";

    static AchievementBanner& Instance();

    // Shows the banner of an achievement for some frames, built in the current manager at once.
    void Show(uint32_t achievementId, uint32_t frames);
    // Counts a frame down; the banner stops showing at 0.
    void Update();
    // Puts the four widgets into the current GUI manager, when there is one, in place of any of the
    // same ids.
    void Build();
    // After a screen change: the previous screen's elements are forgotten and, while the banner still
    // shows, built in the current manager.
    void Refresh();

    bool Showing() const { return m_showing; }
    GuiElement* Element(uint32_t index) const { return index < 4 ? m_elements[index] : nullptr; }

private:
    bool m_showing = false;
    uint32_t m_achievementId = 0;
    uint32_t m_timer = 0;
    GuiElement* m_elements[4] = {};
};
