/*
 * Drives the credits from first line to ending page as a chain of sub-states kept in subState.
 * OnEnterState does the one-time work of a sub-state (building lines, setting the timer, changing
 * music) and UpdateState the per-frame work, which also picks the next sub-state. OnEnterState has
 * to run for kSub_Building before the first UpdateState, because m_totalLength is 0 until the
 * lines are built and the length check would jump to the last screen. m_frameCounter counts up
 * through the credits and is reloaded to count down at the end.
 */
#include "game/ui/CreditsScreen.h"

#include <cstdio>
#include <cstring>

#include "engine/core/qzServices.h"
#include "engine/platform/AnalyticsQueue.h"
#include "engine/resource/qzResourceManager.h"
#include "game/core/GameSoundPlayer.h"
#include "game/gfx/GuiFontRegistry.h"
#include "game/gfx/GuiManager.h"
#include "game/gfx/GuiText.h"
#include "game/gfx/Layer2DState.h"
#include "game/progress/GameData.h"
#include "game/ui/LocTable.h"
#include "game/ui/MenuEngine.h"
#include "game/ui/PlayerActions.h"

namespace {

// A character's position in this set is its index into kColours, so both must keep the same order
// and length; kAlignPrefixes and kAlignFlags are paired in the same way.
constexpr char kColourPrefixes[] = ")!@#$%^&*(";
constexpr char kAlignPrefixes[] = "!@#$%^&*";
constexpr int32_t kAlignFlags[] = {0x11, 0x09, 0x21, 0x14, 0x0C, 0x24, 0x0A, 0x22};
constexpr char kDroppedPrefixes[] = "!#$%&()*@^~";
constexpr uint32_t kActionInteract = 5;
constexpr uint32_t kActionSkip = 11;
constexpr int32_t kStoppedSound = 8;
constexpr int32_t kFadeFrames = 60;
constexpr int32_t kHandOverFrames = 120;

// The index of c in a prefix set; -1 when it is not one (nor the terminator).
int32_t IndexIn(const char* set, char c) {
    // strchr also finds the terminator, so without this test an empty line would give an index one
    // past the paired table.
    if (c == 0) return -1;
    const char* at = std::strchr(set, c);
    return at ? int32_t(at - set) : -1;
}

// The weights of the first, second and third bits of a triple: only the best one counts.
uint32_t BestOfTriple(const GameData& data, uint8_t first, uint8_t second, uint8_t third) {
    if (data.TestList6Bit(first)) return 6;
    if (data.TestList6Bit(second)) return 3;
    return data.TestList6Bit(third) ? 1 : 0;
}

bool MusicPlaying() {
    const GameSoundPlayer* player = GameSoundPlayer::Current();
    return player && player->currentMusic != GameSoundPlayer::kNoMusic && player->music.IsPlaying(player->currentMusic);
}

void FadeMusicOut(int32_t frames) {
    // A fade already under way is left to finish instead of being started again.
    if (GetMusicState().fadeFrames == 0) MusicFadeOutOrStop(frames);
}

} // namespace

uint32_t CountSpecialItems() {
    const GameData& data = GameData::Get();
    // The sum is signed because the 3 can exceed what was added so far. Four heart holders, two
    // jams, bit 20 and bit 5 give 4 + 2 - 3 + 2 + 3 = 8.
    int32_t count = int32_t(data.HeartHolders()) + int32_t(data.MagicJams()) - 3;
    count += data.TestList6Bit(3) ? 1 : 0;
    for (uint8_t bit : {20, 21}) count += data.TestList6Bit(bit) ? 2 : 0;
    for (uint8_t bit : {22, 23}) count += data.TestList6Bit(bit) ? 4 : 0;
    count += int32_t(BestOfTriple(data, 6, 5, 4) + BestOfTriple(data, 9, 8, 7) + BestOfTriple(data, 12, 11, 10));
    // A slot with fewer than three heart holders (a broken save) must not wrap round.
    return count < 0 ? 0u : uint32_t(count);
}

// Reads up to three leading characters in fixed order: colour, alignment, then one that is
// dropped. A '~' skips the colour or alignment place and keeps its default. "!@Name" takes
// kColours[1], flags 0x09 and skip 2, while "~!Name" stays white with flags 0x11, since '!' now
// stands in the second place.
CreditsScreen::Prefix CreditsScreen::ParsePrefix(const char* text) {
    Prefix prefix;
    if (!text) return prefix;
    const char* at = text;
    if (*at == '~') {
        ++at;
    } else if (const int32_t colour = IndexIn(kColourPrefixes, *at); colour >= 0) {
        prefix.colour = kColours[colour];
        ++at;
    }
    if (*at == '~') {
        ++at;
    } else if (const int32_t align = IndexIn(kAlignPrefixes, *at); align >= 0) {
        prefix.flags = kAlignFlags[align];
        ++at;
    }
    if (IndexIn(kDroppedPrefixes, *at) >= 0) ++at;
    prefix.skip = uint32_t(at - text);
    return prefix;
}

CreditsScreen::CreditsScreen() {
    OpenGui();
    subState = kSub_Building;
    Layer2DState::Get().popupBlocking = true;
    // Music that is already playing carries on into the credits.
    if (!MusicPlaying()) PlayMusic(kCreditsMusic);
    if (qzResourceManager* manager = qzServices::ResourceManager()) m_table.Hold(manager, manager->Acquire(kTableName));
    if (GameSoundPlayer* player = GameSoundPlayer::Current()) player->effects.Stop(kStoppedSound);
}

CreditsScreen::~CreditsScreen() {
    // Also covers a screen destroyed before the countdown has cleared the flag.
    Layer2DState::Get().popupBlocking = false;
}

void CreditsScreen::BuildLines() {
    LocTable table;
    if (m_table.Handle() && table.Open(m_table.Handle())) BuildLines(table);
}

void CreditsScreen::BuildLines(const LocTable& table) {
    GuiManager* gui = Gui();
    if (!gui) return;
    char key[24];
    uint32_t count = 0;
    // The number of strings is an upper bound for the number of credits keys. The count found then
    // serves as the end index below, so the keys must run from credits0 without gaps.
    for (uint32_t i = 0; i < table.StringCount(); ++i) {
        std::snprintf(key, sizeof key, "credits%u", i);
        if (table.FindString(key) >= 0) ++count;
    }
    const uint32_t language = LocTable::CurrentLanguage();
    const int32_t font = int32_t(GuiFontRegistry::StandardFontId(2));
    int32_t totalHeight = 0;
    for (uint32_t i = 0; i < count; ++i) {
        std::snprintf(key, sizeof key, "credits%u", i);
        const char* text = table.LookupByLanguageHash(key, language);
        const Prefix prefix = ParsePrefix(text);
        auto* line = new GuiText(6, 0, 416, 128, kFirstLineId + int32_t(i), text + prefix.skip, font, prefix.flags,
                                 prefix.colour, 0.3f, 0.3f);
        // Measured before Add, so a line the manager refuses is not touched again; it counts
        // neither in m_lines nor in the total height.
        const int32_t height = line->measuredLines * kLineHeight;
        if (!gui->Add(line)) continue;
        m_lines.push_back(line);
        totalHeight += height;
    }
    // The length matches the scroll speed of 15/16 unit a frame: 100 lines of 17 units give (1700
    // + 250) * 16 / 15 = 2080 frames, in which the text moves 1950 units. Starting at 350, the
    // last line's bottom edge ends near 100, still on screen for the wait and the fade.
    m_totalLength = LengthOf(totalHeight);
}

void CreditsScreen::Scroll() {
    // m_scroll has 12 fraction bits. After 32 steps the first line is at exactly 320 and still
    // hidden; the next step brings it to 319 and shows it.
    int32_t offset = m_scroll / 4096;
    for (GuiText* line : m_lines) {
        const int32_t height = line->measuredLines * kLineHeight;
        const bool shown = offset < kVisibleBottom && offset + height > 0;
        line->SetVisible(shown);
        if (shown) line->SetY(offset);
        // Hidden lines take up their height too, or the ones below would jump.
        offset += height;
    }
    m_scroll -= kScrollStep;
}

void CreditsScreen::OnEnterState() {
    switch (subState) {
    case kSub_Building:
        BuildLines();
        subState = kSub_Scrolling;
        break;
    case kSub_LastScreen:
        m_timer = 0.0f;
        break;
    case kSub_FadingLast:
        // The timer doubles as the last line's alpha and runs from 1 down to 0.
        m_timer = 1.0f;
        FadeMusicOut(kFadeFrames);
        break;
    case kSub_Completion:
        m_timer = 0.0f;
        PlayMusic(kCompletionMusic);
        BuildCompletionPage();
        break;
    default:
        break;
    }
}

void CreditsScreen::BuildCompletionPage() {
    // Play time is in sixtieths of a second: 3600 a minute, 216000 an hour. 301500 prints as
    // 01:23:45. The leading digit is not reduced, so 100 hours print as 100 and do not wrap.
    const uint32_t t = GameData::Get().PlayTime();
    const uint32_t items = CountSpecialItems();
    std::snprintf(m_timeText, sizeof m_timeText, "%s", "Time: \n\n\nSpecial Items\n");
    // The line breaks interleave with those of m_timeText: the time falls on the line below
    // "Time:" and the item count on the line below "Special Items".
    std::snprintf(m_valueText, sizeof m_valueText, "\n%u%u:%u%u:%u%u\n\n\n%u%u/34", t / 2160000, t / 216000 % 10,
                  t / 3600 % 60 / 10, t / 3600 % 60 % 10, t / 60 % 60 / 10, t / 60 % 60 % 10, items / 10, items % 10);
    const int32_t font = int32_t(GuiFontRegistry::StandardFontId(2));
    if (GuiManager* gui = Gui()) {
        // Removing the old texts first keeps each id single if the page is built again.
        gui->Remove(kTimeTextId);
        gui->Remove(kValueTextId);
        gui->Add(new GuiText(0, 110, 430, 320, kTimeTextId, m_timeText, font, 0x02, 0xFFFFFFFFu, 0.3f, 0.3f));
        gui->Add(new GuiText(0, 110, 430, 320, kValueTextId, m_valueText, font, 0x02, 0xFFFF00FFu, 0.3f, 0.3f));
    }
    AnalyticsSendEvent("Game", "GameCompletionTime", m_timeText, t);
}

bool CreditsScreen::WantsToGoOn() {
    const ButtonInput input = ReadPlayerActions();
    return input.held[kActionSkip] || input.pressed[kActionInteract];
}

void CreditsScreen::UpdateState() {
    UpdateSoundFocus();
    if (subState == kSub_CountDown) {
        // This branch returns before the counting up below, which would cancel the countdown. At
        // zero the counter stays there, and the request is repeated on each further update.
        if (m_frameCounter != 0) --m_frameCounter;
        if (m_frameCounter == 0) {
            Layer2DState::Get().popupBlocking = false;
            MenuEngine::RequestEndingPage();
        }
        return;
    }
    // The counter keeps growing after the credits, so the sub-state test stops later stages from
    // being pulled back; it relies on the order of the enum values.
    if (++m_frameCounter >= m_totalLength && subState < kSub_LastScreen) subState = kSub_LastScreen;
    switch (subState) {
    case kSub_Scrolling:
        Scroll();
        break;
    case kSub_LastScreen:
    case kSub_Completion:
        m_timer += MenuFrameSeconds();
        if (m_timer > kWaitSeconds && WantsToGoOn())
            subState = subState == kSub_LastScreen ? kSub_FadingLast : kSub_HandOver;
        break;
    case kSub_FadingLast:
        m_timer -= MenuFrameSeconds();
        if (!m_lines.empty()) m_lines.back()->SetAlpha(m_timer);
        if (m_timer < 0.0f) {
            if (!m_lines.empty()) m_lines.back()->SetVisible(false);
            subState = kSub_Completion;
        }
        break;
    case kSub_HandOver:
        // Reuses the frame counter for the countdown, with the music fade given the same number of
        // frames.
        m_frameCounter = kHandOverFrames;
        FadeMusicOut(kHandOverFrames);
        subState = kSub_CountDown;
        break;
    default:
        break;
    }
}
