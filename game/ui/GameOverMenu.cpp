/*
 * Offers retry or quit after a game over through three inputs: two UI buttons, the handheld
 * buttons and a pointer on two undrawn areas. The constructor builds all of them, and UpdateState
 * polls them on each call. UI buttons go by tag through Choose, while the other two inputs work on
 * m_choice, the selected side. Every accepted choice ends in Leave, which prepares the game data
 * and requests the next state. The UI group stays disabled until the state stack is first seen
 * idle.
 */
#include "game/ui/GameOverMenu.h"

#include "engine/core/qzServices.h"
#include "engine/resource/qzResourceManager.h"
#include "engine/ui/qzUIButton.h"
#include "engine/ui/qzUIGroup.h"
#include "game/core/GameSoundPlayer.h"
#include "game/core/PlayerGlobals.h"
#include "game/gfx/AnimatedEntity2D.h"
#include "game/gfx/Layer2DState.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/progress/GameData.h"
#include "game/ui/FontNode.h"
#include "game/world/GameStateStack.h"
#include "game/world/GameTick.h"

namespace {

constexpr const char* kBank = "global:gameover.anb";

// Each area holds its one frame: they are never drawn, only their boxes count.
constexpr AnimFrameStep kRetrySteps[] = {{0, GameOverMenu::kRetryFrame}, {kAnimStep_End, 0}};
constexpr AnimFrameStep kQuitSteps[] = {{0, GameOverMenu::kQuitFrame}, {kAnimStep_End, 0}};
// The length 2 counts the one frame step and the end marker that closes the list.
constexpr AnimSequenceDesc kRetryClip = MakeAnimSequence("button_filebox.anm", 0, kRetrySteps, 2);
constexpr AnimSequenceDesc kQuitClip = MakeAnimSequence("button_filebox.anm", 0, kQuitSteps, 2);

// The clip has to be playing before AreaOf can answer, because the box is read from the area's
// current frame.
std::unique_ptr<AnimatedEntity2D> MakeArea(Scene2D* scene, ScenePaletteNode* palette, bool retry) {
    auto area = std::make_unique<AnimatedEntity2D>(scene, palette);
    area->position = FixedVec2{FixedFromInt(GameOverMenu::kAreaX),
                               FixedFromInt(retry ? GameOverMenu::kRetryY : GameOverMenu::kQuitY)};
    area->PlayAnimation(&GameOverMenu::AreaClip(retry), true);
    return area;
}

} // namespace

GameOverMenu::GameOverMenu() {
    subState = 2;
    // The click areas: placed where the two choices are drawn, and never drawn themselves. Without the
    // scene or the sheet they have no box and take no click.
    ScenePaletteNode* palette = nullptr;
    AcquirePaletteByName(palette, kAreaScene);
    m_retryArea = MakeArea(this, palette, true);
    m_quitArea = MakeArea(this, palette, false);
    // Gives back the reference taken above, once both areas have been constructed with the
    // palette.
    if (palette) palette->Drop();
    if (qzResourceManager* manager = qzServices::ResourceManager()) {
        if (qzResourceHandle* handle = manager->Acquire(kFontName)) {
            // A font node holds its own reference on the resource, so the manager's handle can go
            // back right away, whether or not a node came out.
            m_font = FontNode::Acquire(handle);
            manager->Release(handle);
        }
    }
    OpenGui();
    m_group = CreateGroup("GameOverGroup");
    if (m_group) {
        qzUIGroup::AddImage(m_group, 0.0f, kBank, "gameover_bg", 0.0f);
        qzUIGroup::AddImage(m_group, 5.0f, kBank, "gameover_text", 5.0f);
        // Each button names its bank's look for every state it shows; the engine's defaults name no look
        // of this bank, and a button in such a state is not drawn.
        struct ButtonRow {
            const char *up, *down, *selected;
            float y;
        };
        // The row index is also the button's tag, the slot in pressed and the argument of Choose:
        // 0 is retry, 1 is quit. m_choice counts the other way round (kRetry is 1, kQuit is 0), so
        // the two must not be mixed.
        static constexpr ButtonRow kRows[2] = {{"retry_up", "retry_down", "retry_selected", 2.0f},
                                               {"quit_up", "quit_down", "quit_selected", -1.0f}};
        for (int32_t tag = 0; tag < 2; ++tag) {
            const ButtonRow& row = kRows[tag];
            m_buttons[tag] = qzUIGroup::AddButton(m_group, 5.0f, kBank, row.up, row.y, nullptr, 5);
            if (!m_buttons[tag]) continue;
            m_buttons[tag]->states[kUIState_Default].animation = row.up;
            m_buttons[tag]->states[kUIState_Down].animation = row.down;
            m_buttons[tag]->states[kUIState_Selected].animation = row.selected;
            m_buttons[tag]->SetTag(tag);
        }
        m_group->Focus(false);
        // The focus starts on retry, matching the initial m_choice.
        if (m_buttons[0]) m_group->SetFocus(m_buttons[0]);
        // UpdateState enables the group again once the state stack is idle, so the buttons start
        // out disabled.
        m_group->ClearEnabled();
    }
}

// Only the font's use count is given back by hand here; the click areas go with their unique_ptr
// members.
GameOverMenu::~GameOverMenu() {
    if (m_font) FontNode::Release(m_font);
}

MenuProbeFields GameOverMenu::Probe() const {
    MenuProbeFields fields = MenuScreen::Probe();
    fields.choice = m_choice;
    return fields;
}

const AnimSequenceDesc& GameOverMenu::AreaClip(bool retry) {
    return retry ? kRetryClip : kQuitClip;
}

// The sounds this class chooses itself all pass through this virtual, so an override receives
// every one of them by id.
void GameOverMenu::PlaySound(int32_t id) {
    PlaySoundEffect(id);
}

GameOverMenu::Area GameOverMenu::AreaOf(bool retry) const {
    CollisionBox box;
    AnimatedEntity2D* area = (retry ? m_retryArea : m_quitArea).get();
    // The default Area has right and bottom at -1, below left and top at 0, so Contains is false
    // for every point and the area takes no press.
    if (!area->GetFrameData()) return Area{};
    area->GetCollisionBox(box, 0);
    // The box's edges are offsets from its origin. An origin x of 128 with left -20 and right 20
    // would give an area from 108 to 148, both ends inside.
    return Area{box.x + box.left, box.y + box.top, box.x + box.right, box.y + box.bottom};
}

void GameOverMenu::Leave(bool retry) {
    GameData& data = GameData::Get();
    // The reload comes before the location is read below, so a retry requests the location the
    // game data holds afterwards.
    if (retry && !Layer2DState::Get().savingDisabled) data.ReloadFromSave();
    PlayerEntryCode = 0;
    GameStateStack& stack = GameStateStack::Get();
    if (stack.busy) return;
    // The title is written only with a request the stack takes, so a dropped quit leaves a later
    // retry in the area.
    GameLocation location = data.Location();
    if (!retry) {
        location.stateNumber = kTitleState;
        data.SetLocation(location);
    }
    // For a retry the location is passed on unchanged, so the request names the state it already
    // holds; for a quit it carries kTitleState.
    stack.Request(GameStateStack::kRequest_ReplaceTop, true, location, true, false);
}

// Any index other than 1 counts as retry, both for the sound and for Leave.
void GameOverMenu::Choose(int32_t index) {
    PlaySound(index == 1 ? kSoundQuit : kSoundRetry);
    Leave(index != 1);
}

void GameOverMenu::UpdateState() {
    const bool busy = GameStateStack::Get().busy;
    // This happens once per menu: nothing here sets m_enabled back to false, so a stack that turns
    // busy later does not disable the group again.
    if (!busy && !m_enabled) {
        m_enabled = true;
        if (m_group) m_group->SetEnabled();
    }
    const uint16_t pressedBits = GameTick::Get().newlyPressed;
    if (m_enabled) {
        for (int32_t tag = 0; tag < 2; ++tag) {
            // The flag only ever sets pressed, so an entry filled from outside also counts, even
            // when the button could not be made. Clearing it after Choose makes one press give one
            // choice.
            if (m_buttons[tag] && (m_buttons[tag]->flags & qzUINode::kFlagPressed)) pressed[tag] = true;
            if (pressed[tag]) Choose(tag);
            pressed[tag] = false;
        }
        if (!(pressedBits & kConfirmBit) && (pressedBits & (kDownBit | kUpBit))) PlaySound(kSoundNavigate);
    }
    UpdateSoundFocus();
    const Layer2DState::Pointer& pointer = Layer2DState::Get().pointer;
    // One source is served per call, in this order: the action button, the pointer, then up and
    // down. A pointer press in the same tick as the action button is ignored.
    if (pressedBits & kActionBit) {
        const bool retry = m_choice == kRetry;
        if (!busy) PlaySound(retry ? kSoundRetry : kSoundQuit);
        Leave(retry);
    } else if (pointer.pressed) {
        const bool onRetry = AreaOf(true).Contains(pointer.x, pointer.y);
        // Quit is tested only when retry was missed, so a point inside both boxes counts as retry.
        const bool onQuit = !onRetry && AreaOf(false).Contains(pointer.x, pointer.y);
        if (onRetry || onQuit) {
            const int8_t target = onRetry ? kRetry : kQuit;
            // A press on the side not selected only selects it; a press on the selected side
            // confirms. From the initial retry, a first press on quit sets m_choice to 0 with the
            // switch sound, and a second one leaves for the title.
            if (m_choice == target) {
                PlaySound(onRetry ? kSoundRetry : kSoundQuit);
                Leave(onRetry);
            } else {
                PlaySound(kSoundSwitch);
            }
            m_choice = target;
        }
    } else if (pressedBits & (kDownBit | kUpBit)) {
        PlaySound(kSoundSwitch);
        // With two choices, up and down both simply swap them.
        m_choice = m_choice == kRetry ? kQuit : kRetry;
    }
}
