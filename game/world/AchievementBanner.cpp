/*
 * Keeps one shared record of the achievement on display and builds its widgets from it. Show
 * starts the countdown and Update runs it; Refresh uses the stored id and remaining frames to
 * build the widgets again in a new manager.
 */
#include "game/world/AchievementBanner.h"

#include <string>

#include "game/gfx/GuiFontRegistry.h"
#include "game/gfx/GuiImage.h"
#include "game/gfx/GuiManager.h"
#include "game/gfx/GuiText.h"
#include "game/progress/AchievementTable.h"

AchievementBanner& AchievementBanner::Instance() {
    static AchievementBanner banner;
    return banner;
}

void AchievementBanner::Show(uint32_t achievementId, uint32_t frames) {
    m_showing = frames != 0;
    m_achievementId = achievementId;
    m_timer = frames;
    // The pointers are forgotten without a delete, since the elements belong to a manager; Build
    // clears out old ones by id.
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
    const std::string portrait = GetAchievementPortrait(m_achievementId);
    const int32_t font = int32_t(GuiFontRegistry::StandardFontId(1));
    GuiElement* made[4] = {
        new GuiImage(112, 0, 256, 64, kFrameId, kFrameTexture, true, kScale, kScale),
        new GuiImage(118, 8, 256, 64, kPortraitId, portrait.c_str(), true, kScale, kScale),
        new GuiText(172, 2, 184, 64, kHeadingId, "Achievement!", font, 0, 0xffff00ffu, kScale, kScale),
        new GuiText(172, 21, 184, 64, kTitleId, GetAchievementTitle(m_achievementId), font, 0, 0xffffffffu,
                    kScale, kScale),
    };
    for (uint32_t i = 0; i < 4; ++i) {
        // The id must be free before Add, or a second Show would collide with its own earlier
        // widgets. A refused element leaves null in its slot.
        gui->Remove(made[i]->id);
        m_elements[i] = gui->Add(made[i]) ? made[i] : nullptr;
    }
}

void AchievementBanner::Refresh() {
    if (!m_showing) return;
    for (GuiElement*& element : m_elements) element = nullptr;
    if (GuiManager::Current() && m_timer) Build();
}
