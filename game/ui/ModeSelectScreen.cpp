/*
 * Runs two menu screens that slide in, wait for an answer and slide out before asking for the next
 * game state. Install registers a factory for each with MenuEngine, and the constructors build the
 * widgets and start the slide-in. UpdateState steps the slide records first, because they time the
 * exit: once they are back off it requests a state. In between it reads presses, and the mode
 * select writes the chosen mode into the current slot before sliding out.
 */
#include "game/ui/ModeSelectScreen.h"

#include <cmath>
#include <new>

#include "engine/object/qzTransformComponent.h"
#include "engine/ui/qzUIButton.h"
#include "engine/ui/qzUIGroup.h"
#include "game/gfx/GuiFontRegistry.h"
#include "game/gfx/GuiManager.h"
#include "game/gfx/GuiText.h"
#include "game/progress/GameData.h"
#include "game/progress/SaveGame.h"
#include "game/ui/MenuEngine.h"
#include "game/ui/MenuServices.h"
#include "game/ui/MenuWidgets.h"
#include "game/world/GameStateStack.h"
#include "game/world/GameTick.h"

namespace {

constexpr float kTweenSeconds = 0.3f;
constexpr int32_t kTweenEase = 5;
constexpr int32_t kMusicFadeFrames = 90;
constexpr int32_t kModeSelectScreenSoundBack = 91;
constexpr int32_t kModeSelectScreenSoundSelect = 94;
// Along z the boxes keep -0.00002, while Mirror gives the selected button -0.00001 and the other
// button 0. The gaps are tiny but must keep this order, since the buttons swap depth as the
// selection changes.
constexpr float kBoxDepth = -0.00002f;
constexpr float kFrontDepth = -0.00001f;

// Actions of the four directions.
constexpr uint32_t kActionDown = 4, kActionLeft = 8, kActionRight = 10, kActionUp = 12;

// Writes all three coordinates, so a caller that wants to change only the depth must pass the
// node's present x and y. A null node or one without a transform is left alone.
void SetDepth(qzUINode* node, float x, float y, float z) {
    if (qzTransformComponent* transform = node ? node->GetTransformComponent() : nullptr)
        transform->SetPosition({x, y, z});
}

} // namespace

// Each axis is released on its own, and a stick exactly at the gate counts as back. A push made
// with a key leaves the stick centred, so its latch goes at the next release.
void MenuDirectionLatch::Release(const MenuInputFrame& input) {
    if (std::fabs(input.stick[0]) <= kGate) horizontal = false;
    if (std::fabs(input.stick[1]) <= kGate) vertical = false;
}

void MenuDirectionLatch::Update(const MenuInputFrame& input) {
    Release(input);
    // A latch on either axis blocks both: while the stick is held right, pushing it up as well
    // makes no sound until the horizontal latch is released.
    if (horizontal || vertical) return;
    const bool left = input.actionPressed[kActionLeft] || input.stick[0] < -kGate;
    const bool right = input.actionPressed[kActionRight] || input.stick[0] > kGate;
    const bool up = input.actionPressed[kActionUp] || input.stick[1] > kGate;
    const bool down = input.actionPressed[kActionDown] || input.stick[1] < -kGate;
    // A diagonal push seen in one frame sets both latches and plays the sound twice, once per
    // axis.
    if (left || right) {
        horizontal = true;
        Menu::PlaySound(MenuWidgets::kNavigationSound);
    }
    if (up || down) {
        vertical = true;
        Menu::PlaySound(MenuWidgets::kNavigationSound);
    }
}

// The x places are the same on and off, so x lands at its first step although it has a speed: one
// unit is the smallest step and already passes the target. The 300 units in y, from 556 to 256,
// are what time the screen.
const MenuSlideRecord ModeSelectScreen::kSlideTable[kSlideCount] = {
    {267, 556, 267, 256, 21, -21, 1, 1},
    {128, 556, 128, 256, 21, -21, 1, 1},
};

ModeSelectScreen::ModeSelectScreen() {
    subState = 2;
    // Copied because stepping changes positions, delays and states; the shared table stays as it
    // is for the next screen.
    for (size_t i = 0; i < kSlideCount; ++i) m_slides[i] = kSlideTable[i];
    OpenGui();
    m_group = CreateGroup(kGroupName);
    if (m_group) {
        qzUIGroup::AddImage(m_group, 0.0f, kBank, "dancer_bg", 0.0f);
        m_banner = qzUIGroup::AddImage(m_group, -22.65f, kBank, "dancer_red_banner", 6.6f);
        m_buttons[kTag_Heroine] = MenuWidgets::AddButton(m_group, -5.0f, -21.0f, kBank, "tavinka_up",
                                                         "tavinka_down", "tavinka_selected");
        m_buttons[kTag_Dancer] = MenuWidgets::AddButton(m_group, 5.0f, 21.0f, kBank, "dancer_up",
                                                        "dancer_down", "dancer_selected");
        m_buttons[kTag_Back] = MenuWidgets::AddButton(m_group, -13.5f, -19.0f, "global:fileselect_menu.anb",
                                                      "back_up", "back_down", "back_selected");
        m_originalBox = qzUIGroup::AddImage(m_group, -24.0f, kBank, "original_box", -5.0f);
        m_magicBox = qzUIGroup::AddImage(m_group, 24.0f, kBank, "magic_box", -5.0f);
        // Repeats the x and y given to AddImage, as SetDepth replaces the whole position.
        SetDepth(m_originalBox, -24.0f, -5.0f, kBoxDepth);
        SetDepth(m_magicBox, 24.0f, -5.0f, kBoxDepth);
        MenuWidgets::AddBars(m_group);
        qzUIButton* heroine = m_buttons[kTag_Heroine];
        qzUIButton* dancer = m_buttons[kTag_Dancer];
        qzUIButton* back = m_buttons[kTag_Back];
        // Up, right, down, left.
        qzUIButton* links[3][4] = {{nullptr, dancer, back, back},
                                   {nullptr, nullptr, back, heroine},
                                   {heroine, heroine, nullptr, nullptr}};
        for (int32_t tag = 0; tag < 3; ++tag) {
            // A button that could not be made is passed over; links that point to it are null by
            // themselves.
            if (!m_buttons[tag]) continue;
            m_buttons[tag]->SetTag(tag);
            for (int32_t direction = 0; direction < 4; ++direction)
                m_buttons[tag]->links[direction] = links[tag][direction];
            m_buttons[tag]->linked = 1;
        }
        m_group->Focus(false);
        m_group->SetFocus(heroine);
    }
    // Runs even without a group: the records still time the screen, and MoveNodes skips null
    // nodes.
    SlideIn();
}

qzUIButton* ModeSelectScreen::Button(int32_t tag) const {
    return tag >= 0 && tag < 3 ? m_buttons[tag] : nullptr;
}

// Slides the nodes in with sign 1 and back with -1 over the same distances. For example the boxes
// built at -24 and 24 come to rest at -6 and 6, the two mode buttons go from -21 and 21 to 0 in y,
// and the reverse returns them to where they were built.
void ModeSelectScreen::MoveNodes(float sign) {
    auto move = [&](qzUINode* node, float dx, float dy) {
        if (node) node->MoveBy(sign * dx, sign * dy, kTweenSeconds, kTweenEase, nullptr);
    };
    move(m_banner, 14.4f, 0.0f);
    move(m_magicBox, -18.0f, 0.0f);
    move(m_originalBox, 18.0f, 0.0f);
    move(m_buttons[kTag_Dancer], 0.0f, -21.0f);
    move(m_buttons[kTag_Heroine], 0.0f, 21.0f);
    move(m_buttons[kTag_Back], 0.0f, 12.0f);
}

void ModeSelectScreen::SlideIn() {
    SlideMenuRecordsIn(m_slides);
    // The delays are set before MoveNodes starts the tweens. SlideOut does not touch them, so the
    // nodes keep these values on the way out.
    if (m_banner) m_banner->tweenDelay = 0.0f;
    if (m_buttons[kTag_Heroine]) m_buttons[kTag_Heroine]->tweenDelay = 0.075f;
    if (m_buttons[kTag_Dancer]) m_buttons[kTag_Dancer]->tweenDelay = 0.15f;
    if (m_originalBox) m_originalBox->tweenDelay = 0.3f;
    if (m_magicBox) m_magicBox->tweenDelay = 0.3f;
    MoveNodes(1.0f);
}

void ModeSelectScreen::SlideOut() {
    // From here on Choose and the cancel press are refused, which keeps the relative moves from
    // being started twice.
    m_slidingOut = true;
    if (m_group) m_group->ClearEnabled();
    SlideMenuRecordsOut(m_slides);
    MoveNodes(-1.0f);
}

// Called on each update that finds the records off. The cursor and music part is held to one run
// by m_leaveStarted, while the request is repeated, since a busy stack refuses it. Going back
// leaves the cursor and the music as they are.
void ModeSelectScreen::Leave() {
    if (!m_back && !m_leaveStarted) {
        Menu::ShowCursor(false);
        Menu::FadeOutMusic(kMusicFadeFrames);
    }
    m_leaveStarted = true;
    Menu::RequestState(m_back ? kFileSelectState : kFirstAreaState);
}

// Keeps the two mode buttons opposite each other: the selected one leads and the other gets its x
// negated, so a button at x = 5 puts its partner at -5. Each keeps its own y, which leaves the
// vertical slide undisturbed. With neither selected nothing moves.
void ModeSelectScreen::Mirror() {
    qzUIButton* heroine = m_buttons[kTag_Heroine];
    qzUIButton* dancer = m_buttons[kTag_Dancer];
    if (!heroine || !dancer) return;
    qzUIButton* front = nullptr;
    qzUIButton* other = nullptr;
    if (heroine->flags & qzUINode::kFlagSelected) {
        front = heroine;
        other = dancer;
    } else if (dancer->flags & qzUINode::kFlagSelected) {
        front = dancer;
        other = heroine;
    } else {
        return;
    }
    const Vec3 at = front->Position();
    SetDepth(front, at.x, at.y, kFrontDepth);
    SetDepth(other, -at.x, other->Position().y, 0.0f);
}

void ModeSelectScreen::UpdateState() {
    StepMenuSlides(m_slides);
    // The constructor sets the records sliding in, so they can all be off only after a slide-out.
    // Returning here keeps input from reaching a screen that is leaving.
    if (AllMenuSlidesIn(m_slides, MenuSlideRecord::kState_Off)) {
        Leave();
        return;
    }
    Mirror();
    const MenuInputFrame input = Menu::ReadInput();
    // Done here as well as in Update, because the cancel branch returns before Update is reached.
    m_latch.Release(input);
    const bool groupEnabled = m_group && (m_group->flags & qzUINode::kFlagEnabled);
    // The enabled state was read once before the loop, so a second button pressed in the same
    // frame still gets to Choose, which refuses it because the slide-out has begun.
    for (int32_t tag = 0; tag < 3 && groupEnabled; ++tag)
        if (m_buttons[tag] && (m_buttons[tag]->flags & qzUINode::kFlagPressed)) Choose(tag);
    // A cancel once the slide-out has begun would turn a chosen mode into a way back.
    if ((GameTick::Get().newlyPressed & kButton_Cancel) && !GameStateStack::Get().busy && !m_slidingOut) {
        m_back = true;
        m_chosen = kTag_Back;
        Menu::PlaySound(kModeSelectScreenSoundBack);
        SlideOut();
        return;
    }
    m_latch.Update(input);
}

void ModeSelectScreen::Choose(int32_t index) {
    if (GameStateStack::Get().busy || m_slidingOut) return;
    if (index == kTag_Back) {
        m_back = true;
        m_chosen = kTag_Back;
        Menu::PlaySound(kModeSelectScreenSoundBack);
        SlideOut();
        return;
    }
    if (index != kTag_Heroine && index != kTag_Dancer) return;
    Menu::PlaySound(kModeSelectScreenSoundSelect);
    // The slot's mode byte and its mode word: the costume word, the magic mode dressing her in the
    // alternate costume.
    GameData& data = GameData::Get();
    const uint8_t slot = data.CurrentSlot();
    // The mode bytes of the slots lie side by side, one byte each.
    data.Block()[GameData::kModeOffset + slot] = uint8_t(index);
    // The costume words lie 80 bytes apart, so slot 2 has its word 160 bytes after that of slot 0.
    uint8_t* word = data.Block() + GameData::kCostumeOffset + 80 * slot;
    // Written lowest byte first, whatever the machine's byte order: index 1 gives the bytes 1, 0,
    // 0, 0.
    for (int byte = 0; byte < 4; ++byte) word[byte] = uint8_t(uint32_t(index) >> (8 * byte));
    m_chosen = index;
    SlideOut();
}

MenuProbeFields ModeSelectScreen::Probe() const {
    MenuProbeFields fields = MenuScreen::Probe();
    const GameData& data = GameData::Get();
    // Read from the block rather than from m_chosen: after back is chosen, choice is 2 while mode
    // still shows what the slot holds.
    fields.mode = data.Block()[GameData::kModeOffset + data.CurrentSlot()];
    fields.choice = m_chosen;
    return fields;
}

void ModeSelectScreen::Install() {
    MenuEngine::RegisterScreen(kScreenType,
                               []() -> MenuScreen* { return new (std::nothrow) ModeSelectScreen(); });
}

// Only y travels, 300 units up to 0; x lands at its first step.
const MenuSlideRecord MagicModeScreen::kSlide = {-24, 300, -24, 0, 21, -21, 1, 1};

MagicModeScreen::MagicModeScreen() : m_slide(kSlide) {
    subState = 2;
    GuiManager& gui = OpenGui();
    m_text =
        new (std::nothrow) GuiText(-24, 0, 480, 256, 1, kText, int32_t(GuiFontRegistry::StandardFontId(0)),
                                   0x12, 0xffde00ffu, 0.3f, 0.3f);
    // A refused widget is deleted by the manager.
    if (m_text && !gui.Add(m_text)) m_text = nullptr;
    // Set before SlideIn, which places the follower at the off place. A null text is allowed: the
    // record then runs without a follower.
    m_slide.follower = m_text;
    m_prompt = new (std::nothrow) GuiText(-24, kPromptDrop, 480, 256, 2, kPrompt,
                                          int32_t(GuiFontRegistry::StandardFontId(0)), 0x12, 0xffffffffu, 0.3f,
                                          0.3f);
    if (m_prompt && !gui.Add(m_prompt)) m_prompt = nullptr;
    SlideIn();
}

// The record has room for one follower, the notice, so the prompt is placed by hand after each
// step: at slide y 300 it stands at 340, and at 0 it stands at 40.
void MagicModeScreen::PlacePrompt() {
    if (!m_prompt) return;
    m_prompt->SetX(int32_t(m_slide.x));
    m_prompt->SetY(int32_t(m_slide.y) + kPromptDrop);
}

void MagicModeScreen::SlideIn() {
    SlideMenuRecordsIn(&m_slide, 1);
    PlacePrompt();
}

void MagicModeScreen::SlideOut() {
    SlideMenuRecordsOut(&m_slide, 1);
}

void MagicModeScreen::UpdateState() {
    StepMenuSlides(&m_slide, 1);
    PlacePrompt();
    if (m_slide.state == MenuSlideRecord::kState_Off) {
        // The unlock is saved once; the request is asked again while the stack is busy.
        if (!m_saved) {
            // Set before SaveAll, so that the save holds the unlock. Without save data the flag is
            // skipped, yet the save is still asked for and counted as done.
            if (SaveData* save = SaveGame::Data()) save->magicModeUnlocked = 1;
            Menu::SaveAll(true);
            m_saved = true;
        }
        if (!m_requested) m_requested = Menu::RequestState(kTitleState);
        return;
    }
    // Presses during the slide-in are ignored, and so are further ones once SlideOut has changed
    // the state.
    if (m_slide.state != MenuSlideRecord::kState_On) return;
    const MenuInputFrame input = Menu::ReadInput();
    // The keys that close the notice come from GameTick; the input frame read above feeds the
    // direction latch alone.
    if (GameTick::Get().newlyPressed & (kButton_Interact | kButton_Cancel | kButton_Pause)) {
        SlideOut();
        Menu::FadeOutMusic(90);
        return;
    }
    m_latch.Update(input);
}

void MagicModeScreen::Install() {
    MenuEngine::RegisterScreen(kScreenType,
                               []() -> MenuScreen* { return new (std::nothrow) MagicModeScreen(); });
}
