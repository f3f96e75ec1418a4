#include "game/world/AchievementBanner.h"

#include <string>

#include "game/gfx/GuiManager.h"
#include "game/progress/AchievementTable.h"

AchievementBanner& AchievementBanner::Instance() {
    static AchievementBanner banner;
    return banner;
}

void AchievementBanner::Show(uint32_t achievementId, uint32_t frames) {
    m_showing = frames != 0;
    m_achievementId = achievementId;
    m_timer = frames;
    for (GuiElement*& element : m_elements) element = nullptr;
    if (m_showing) Build();
}

void AchievementBanner::Update() {
    if (!m_showing) return;
    if (m_timer && --m_timer == 0) m_showing = false;
}

void AchievementBanner::Build() {
    GuiManager* gui = GuiManager::Current();
    if (!gui) return;
    std::string portrait = GetAchievementPortrait(m_achievementId);
    // The image names leave out the file's extension.
    portrait = portrait.substr(0, portrait.size() - 4);
    m_elements[0] = gui->AddImage(kFrameId, "Achievement_banner_2x", 112, 0, 256, 64);
    m_elements[1] = gui->AddImage(kPortraitId, portrait, 118, 8, 256, 64);
    m_elements[2] =
        gui->AddText(kHeadingId, "Achievement!", 172, 2, 184, 64, GuiManager::kGlyphFont36, 0xffff00ff);
    m_elements[3] = gui->AddText(kTitleId, GetAchievementTitle(m_achievementId), 172, 21, 184, 64,
                                 GuiManager::kGlyphFont36, 0xffffffff);
    for (GuiElement* element : m_elements) element->scaleX = element->scaleY = kScale;
}

void AchievementBanner::Refresh() {
    if (!m_showing) return;
    for (GuiElement*& element : m_elements) element = nullptr;
    if (GuiManager::Current() && m_timer) Build();
}
