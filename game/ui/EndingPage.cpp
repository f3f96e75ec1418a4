/*
 * Decides which ending a finished game has earned, records the achievements that go with it and
 * shows the matching picture until the player moves on. The constructor runs ChooseEnding, whose
 * result stays in the global ChosenEnding and then selects the picture. UpdateState first counts
 * down the minimum display time, then lets a press start a short leave countdown, and finally
 * repeats the state request until the stack takes it. Install gives the menu engine the factories
 * for this page and the credits.
 */
#include "game/ui/EndingPage.h"

#include <new>

#include "engine/core/qzServices.h"
#include "engine/resource/qzResourceManager.h"
#include "engine/ui/qzUIGroup.h"
#include "game/core/GameSoundPlayer.h"
#include "game/gfx/Layer2DState.h"
#include "game/gfx/ScreenFade.h"
#include "game/progress/AchievementTable.h"
#include "game/progress/GameData.h"
#include "game/progress/SaveGame.h"
#include "game/ui/CreditsScreen.h"
#include "game/ui/FontNode.h"
#include "game/ui/MenuEngine.h"
#include "game/ui/MenuServices.h"
#include "game/ui/PlayerActions.h"

int32_t ChosenEnding = 0;

namespace {

// Play time is counted at 60 frames a second, so an hour is 216000 frames and two hours are
// 432000.
constexpr uint32_t kTwoHours = 432000;
constexpr uint32_t kFourHours = 864000;
constexpr uint32_t kAllItems = 34;
// The achievement of each ending.
constexpr uint32_t kEndingAchievements[4] = {7, 8, 9, 10};
constexpr uint32_t kAllEndingsAchievement = 11;
constexpr uint32_t kFewHeartsAchievement = 12;
constexpr uint8_t kFewHearts = 3;
constexpr uint32_t kEndingPageActionInteract = 5;
constexpr uint32_t kEndingPageActionSkip = 11;

} // namespace

int32_t EndingOf(uint32_t playFrames, uint32_t specialItems) {
    // The time test comes first, so a run under two hours gives 3 whatever was collected. With
    // 500000 frames, 33 items give 0 and 34 give 2; with 864000 frames, 34 items give 1.
    if (playFrames < kTwoHours) return 3;
    if (specialItems < kAllItems) return 0;
    return playFrames < kFourHours ? 2 : 1;
}

int32_t ChooseEnding() {
    const GameData& data = GameData::Get();
    ChosenEnding = EndingOf(data.PlayTime(), CountSpecialItems());
    CompleteAchievement(kEndingAchievements[ChosenEnding]);
    // Checked after the completion above, so that the ending just reached can count towards the
    // full set.
    if (!IsAchievementUnlocked(kAllEndingsAchievement)) {
        bool all = true;
        for (uint32_t id : kEndingAchievements) all = all && IsAchievementUnlocked(id);
        if (all) CompleteAchievement(kAllEndingsAchievement);
    }
    if (data.HeartHolders() == kFewHearts) CompleteAchievement(kFewHeartsAchievement);
    return ChosenEnding;
}

EndingPage::EndingPage() {
    ScreenFade::Get().StartBoth(ScreenFade::kMode_FromBlack, ScreenFade::kStandardFrames, ScreenFade::kBlack);
    subState = 2;
    if (qzResourceManager* manager = qzServices::ResourceManager()) {
        // The font node takes its own hold on the resource, so the handle acquired here can be
        // given back at once.
        if (qzResourceHandle* handle = manager->Acquire(kFontName)) {
            m_font = FontNode::Acquire(handle);
            manager->Release(handle);
        }
    }
    OpenGui();
    ChooseEnding();
    if (qzUIGroup* group = CreateGroup(kGroupName))
        qzUIGroup::AddImage(group, 0.0f, kPictureBank, kPictures[ChosenEnding], 0.0f);
    m_leave = 0;
    Layer2DState::Get().noBars = true;
}

EndingPage::~EndingPage() {
    Layer2DState::Get().noBars = false;
    if (m_font) FontNode::Release(m_font);
}

void EndingPage::UpdateState() {
    if (m_leave != 0) {
        // A busy stack drops the request: it is asked again on the next frame, not lost.
        if (--m_leave == 0 && !Leave()) m_leave = 1;
        UpdateSoundFocus();
        return;
    }
    if (m_minimum > 0) --m_minimum;
    UpdateSoundFocus();
    const ButtonInput input = ReadPlayerActions();
    // Return presses on as it does on every menu, whatever the interact key is bound to.
    const bool press = input.pressed[kEndingPageActionInteract] || input.pressed[kEndingPageActionSkip] || input.enterPressed;
    // The press only arms the countdown: with 30 set here, Leave is first called on the thirtieth
    // update after this one.
    if (press && m_minimum == 0 && !m_left) m_leave = kLeaveFrames;
}

MenuProbeFields EndingPage::Probe() const {
    MenuProbeFields fields = MenuScreen::Probe();
    fields.mode = m_minimum;
    fields.choice = ChosenEnding;
    return fields;
}

bool EndingPage::Leave() {
    const SaveData* save = SaveGame::Data();
    // Without save data the unlock cannot be read, and the page goes to the magic mode screen.
    const uint8_t state = save && save->magicModeUnlocked ? kTitleState : kMagicModeState;
    if (!m_left) m_left = Menu::RequestState(state);
    return m_left;
}

void EndScreens::Install() {
    MenuEngine::RegisterScreen(CreditsScreen::kScreenType,
                               []() -> MenuScreen* { return new (std::nothrow) CreditsScreen(); });
    MenuEngine::RegisterScreen(EndingPage::kScreenType,
                               []() -> MenuScreen* { return new (std::nothrow) EndingPage(); });
}
