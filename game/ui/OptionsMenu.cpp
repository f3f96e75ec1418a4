/*
 * Shows the options screen, as a menu of its own or inside a running game, and applies what the
 * player sets. Volumes follow the sliders on each update, while resolution and display mode wait
 * for Apply. UpdateState drives it: it steps the slides, runs the embedded binding screen or
 * passes presses to OnNodePressed and OnButton, then polls the message box. m_mode says which of
 * these is in charge, and m_exitAction remembers which way the player was leaving while a box is
 * open. Outside a game the exit ends in FinishExit; in game back just sets m_closed.
 */
#include "game/ui/OptionsMenu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <new>

#include "engine/app/DisplaySettings.h"
#include "engine/app/qzApplication.h"
#include "engine/app/qzIni.h"
#include "engine/core/qzLog.h"
#include "engine/ui/qzUIButton.h"
#include "engine/ui/qzUIGroup.h"
#include "engine/ui/qzUIMessageBox.h"
#include "engine/ui/qzUIRoot.h"
#include "engine/ui/qzUISlider.h"
#include "game/core/GameSoundPlayer.h"
#include "game/gfx/GuiManager.h"
#include "game/progress/GameData.h"
#include "game/progress/GameSettingsManager.h"
#include "game/ui/ButtonLabel.h"
#include "game/ui/ConfigMenu.h"
#include "game/ui/MenuMessageBox.h"
#include "game/ui/MenuWidgets.h"
#include "game/world/GameStateStack.h"
#include "game/world/GameTick.h"
#include "sys/os/DisplayModes.h"

namespace {

// Borrowed replacement for the system's mode list; null means the system's own.
sys::DisplayModes* g_displayModes = nullptr;

constexpr const char* kOptionsMenuBank = "global:options_menu.anb";
constexpr uint32_t kOptionsMenuWhite = 0xffffffffu;
constexpr uint32_t kDimTint = 0xff212121u;
constexpr int32_t kOptionsMenuLabelSize = 80;
constexpr const char* kUnappliedText = "You have unapplied changes, \nare you sure you want to \nleave this screen?";

constexpr int32_t kOptionsMenuEaseFrame = 5, kOptionsMenuEaseButtons = 4;
// Between this screen's nearest node and the embedded binding screen's first.
constexpr float kFrontGap = 1.0f;

float Clamp01(float value) {
    return std::clamp(value, 0.0f, 1.0f);
}

} // namespace

// These records have no followers and serve as a clock: the nodes move by their own tweens, and
// the exit waits until the last record is off. The longest way is 712 units, between 1000 and 288,
// which takes 29 frames at the full 21 before the easing slows it down.
const MenuSlideRecord OptionsMenu::kSlideTable[kSlideCount] = {
    {-245, -32, 5, -32, 21, 0, 1, 1},     {-224, 78, 26, 78, 21, 0, 1, 1},     {-420, -4, 0, -4, 21, 0, 1, 15},
    {-242, -10, 8, -10, 21, 0, 15, 1},    {144, 340, 144, 246, 0, -21, 1, 1},  {267, 340, 267, 150, 0, -21, 1, 1},
    {928, 1000, 928, 288, 0, -21, 1, 1},  {267, 340, 267, 170, 0, -21, 1, 1},  {928, 1000, 928, 400, 0, -21, 1, 1},
    {267, 340, 267, 190, 0, -21, 1, 1},   {267, 340, 267, 210, 0, -21, 1, 1},  {267, 340, 267, 230, 0, -21, 1, 1},
};

// Lists each size once, in the order the display reports them, and makes sure the running size is
// among them. The list therefore has at least one entry, and the applied index points into it.
std::vector<OptionsMenu::Resolution> OptionsMenu::ListResolutions(sys::DisplayModes& modes, int32_t runningWidth,
                                                                  int32_t runningHeight, int32_t* appliedIndex) {
    std::vector<Resolution> list;
    auto add = [&list](int32_t width, int32_t height) {
        char text[128];
        std::snprintf(text, sizeof text, "%d x %d", width, height);
        qzPrintf("Res %d- %d x %d \n", int32_t(list.size()), width, height);
        list.push_back({width, height, text});
    };
    sys::DisplayMode mode;
    for (uint32_t index = 0; modes.Mode(index, mode); ++index) {
        // Modes are compared by width and height alone, so modes that differ in something else
        // share one entry.
        const bool listed = std::any_of(list.begin(), list.end(), [&](const Resolution& entry) {
            return entry.width == mode.width && entry.height == mode.height;
        });
        if (!listed) add(mode.width, mode.height);
    }
    auto running = std::find_if(list.begin(), list.end(), [&](const Resolution& entry) {
        return entry.width == runningWidth && entry.height == runningHeight;
    });
    // Turned into a number before the insert below, which would invalidate the iterator. When the
    // size was not found this is the list's length, so it has to be replaced by 0.
    int32_t index = int32_t(running - list.begin());
    if (running == list.end()) {
        // The running size goes first so that every index stays valid and the button shows it.
        char text[128];
        std::snprintf(text, sizeof text, "%d x %d", runningWidth, runningHeight);
        // The other entries move up by one, so the numbers printed above are then one lower than
        // their final indexes.
        list.insert(list.begin(), Resolution{runningWidth, runningHeight, text});
        index = 0;
    }
    if (appliedIndex) *appliedIndex = index;
    return list;
}

const char* OptionsMenu::ModeName(int32_t mode) {
    return mode >= 0 && mode < 3 ? kModeNames[mode] : "";
}

// Has to be called before the screen is constructed, as the list is built there once. The object
// is not owned and must outlive that use.
void OptionsMenu::SetDisplayModes(sys::DisplayModes* modes) {
    g_displayModes = modes;
}

OptionsMenu::OptionsMenu(bool inGame) : m_inGame(inGame) {
    subState = 2;
    std::copy(std::begin(kSlideTable), std::end(kSlideTable), m_slides);
    DisplaySettings& display = DisplaySettings::Get();
    sys::DisplayModes& modes = g_displayModes ? *g_displayModes : sys::DisplayModes::System();
    // The choice starts on the applied entry; Apply is offered later when the two indexes differ.
    m_resolutions = ListResolutions(modes, display.resolutionWidth, display.resolutionHeight, &m_appliedIndex);
    m_resolutionIndex = m_appliedIndex;
    // A mode the settings file holds that has no name starts as the default.
    m_displayMode = display.displayMode >= 0 && display.displayMode < 3 ? display.displayMode : 0;
    GameSettingsManager& settings = GameSettingsManager::Instance();
    m_initialMusic = musicValue = settings.musicVolume;
    m_initialEffects = effectsValue = settings.effectsVolume;
    OpenGui();
    m_group = CreateGroup("OptionsMenu");
    if (m_group) {
        qzUIGroup::AddImage(m_group, 0.0f, kOptionsMenuBank, "options_bg", 0.0f);
        m_blackBanner = qzUIGroup::AddImage(m_group, -30.0f, kOptionsMenuBank, "options_black_banner", 7.25f);
        m_redBanner = qzUIGroup::AddImage(m_group, -20.25f, kOptionsMenuBank, "options_red_banner", 6.6f);
        m_caption = qzUIGroup::AddImage(m_group, -21.0f, kOptionsMenuBank, "options_text", 1.0f);
        // Every button names its bank's looks: the engine's own state names are no look of this bank.
        qzUIButton* resolution = MenuWidgets::AddButton(m_group, 19.5f, 4.0f, kOptionsMenuBank, "rect_button",
                                                        "rect_button", "rect_button_selected");
        qzUIButton* mode = MenuWidgets::AddButton(m_group, 19.5f, 2.0f, kOptionsMenuBank, "rect_button", "rect_button",
                                                  "rect_button_selected");
        // Actions 8 and 10, left and right, change the value on these two buttons, so they are
        // bound beside the press action 5.
        for (qzUIButton* rect : {resolution, mode})
            if (rect) rect->boundActions = {8, 10, 5};
        // An allocation may fail and leave a null here; the loops and the node table below accept
        // that.
        m_musicSlider = new (std::nothrow) qzUISlider();
        m_effectsSlider = new (std::nothrow) qzUISlider();
        const float sliderY[2] = {0.0f, -2.0f};
        qzUISlider* sliders[2] = {m_musicSlider, m_effectsSlider};
        for (int32_t i = 0; i < 2; ++i) {
            if (!sliders[i]) continue;
            m_group->AddChild(sliders[i]);
            if (!qzUISlider::Setup(sliders[i], 13.5f, "global:slider_background.anb", "global:slider_arrow.anb",
                                   0.0f, 1.0f, 0.05f, 19.5f, sliderY[i], m_group->childDepth, 0))
                continue;
            sliders[i]->boundActions = {8, 10};
            // UpdateVolumes reads the slider's mappedValue and writes it to the settings, so the
            // stored volume must be in the slider before the first update. Otherwise opening the
            // screen would change the volume.
            sliders[i]->value = i == 0 ? musicValue : effectsValue;
            sliders[i]->StepValue();
        }
        qzUIButton* apply =
            MenuWidgets::AddButton(m_group, 4.0f, -17.0f, kOptionsMenuBank, "apply_up", "apply_down", "apply_selected");
        qzUIButton* controls = MenuWidgets::AddButton(m_group, 11.0f, -17.0f, kOptionsMenuBank, "config_up",
                                                      "config_down", "config_selected");
        qzUIButton* back =
            MenuWidgets::AddButton(m_group, -13.5f, -19.0f, kOptionsMenuBank, "back_up", "back_down", "back_selected");
        qzUIGroup::AddImage(m_group, 0.0f, "global:blackboxes.anb", "horizontal", 11.5f);
        qzUIGroup::AddImage(m_group, 0.0f, "global:blackboxes.anb", "horizontal", -11.5f);
        // The index in m_nodes is also the node's tag and the number OnButton receives, so these
        // three have to stay in step.
        m_nodes[kResolution] = resolution;
        m_nodes[kMode] = mode;
        m_nodes[kControls] = controls;
        m_nodes[kApply] = apply;
        m_nodes[kBack] = back;
        m_nodes[kEffects] = m_effectsSlider;
        m_nodes[kMusic] = m_musicSlider;
        // Up, right, down, left; the rest link themselves.
        qzUIButton* chain[5] = {resolution, mode, m_musicSlider, m_effectsSlider, controls};
        // Links the column from top to bottom: the music slider, for instance, gets the mode
        // button above it and the effects slider below. The two ends get null, and a missing
        // member is skipped without joining its neighbours.
        for (int32_t i = 0; i < 5; ++i) {
            if (!chain[i]) continue;
            chain[i]->links[0] = i > 0 ? chain[i - 1] : nullptr;
            chain[i]->links[2] = i < 4 ? chain[i + 1] : nullptr;
            chain[i]->linked = 1;
        }
        if (controls) controls->links[3] = apply;
        m_group->navigationSound = 119;
        m_group->Focus(false);
        if (resolution) m_group->SetFocus(resolution);
    }
    for (int32_t index = 0; index < kNodes; ++index)
        if (auto* node = static_cast<qzUIButton*>(m_nodes[index])) node->SetTag(index);
    // Null nodes keep their place, so an index means the same here as in m_nodes.
    buttons.assign(m_nodes, m_nodes + kNodes);
    // Attached empty and filled by ShowLabels right after, the same way as for later changes.
    m_labelTexts[0] = ButtonLabel::Attach(m_nodes[kResolution], kOptionsMenuLabelSize, "", kOptionsMenuWhite);
    m_labelTexts[1] = ButtonLabel::Attach(m_nodes[kMode], kOptionsMenuLabelSize, "", kOptionsMenuWhite);
    ShowLabels();
    // Nothing is changed yet. UpdateState works this out again on each update in normal mode.
    SetButtonEnabled(kApply, false);
    SlideIn();
}

OptionsMenu::~OptionsMenu() {
    // SlideIn switches input off for the whole UI root. If the screen goes before its delay has
    // run out, nobody else here would switch it on again.
    qzUIRoot::Get().inputEnabled = 1;
    m_controls.reset();
}

void OptionsMenu::PlaySound(int32_t id) {
    PlaySoundEffect(id);
}

void OptionsMenu::SaveGameData() {
    GameData::Get().Save();
}

void OptionsMenu::WriteSetting(const char* key, int32_t value) {
    qzIni::SetInt(key, value);
}

void OptionsMenu::RequestRestart() {
    OnQuitRequest(4);
}

std::unique_ptr<ConfigMenu> OptionsMenu::MakeControls() {
    return std::unique_ptr<ConfigMenu>(new (std::nothrow) ConfigMenu(true));
}

MenuProbeFields OptionsMenu::Probe() const {
    // While the binding screen is embedded it is the one the player sees, so its state is reported
    // instead of this one's.
    if (m_mode == kMode_Controls && m_controls) return m_controls->Probe();
    MenuProbeFields fields = MenuScreen::Probe();
    fields.mode = m_mode;
    fields.choice = m_exitAction;
    fields.capture = 0;
    return fields;
}

void OptionsMenu::SetButtonEnabled(int32_t index, bool enabled) {
    if (index < 0 || index >= kNodes) return;
    // Kept even when the node is missing. For kApply this flag also answers whether there are
    // unapplied changes, which OnButton asks before it leaves.
    m_buttonEnabled[index] = enabled;
    if (m_nodes[index]) ApplyButtonEnabled(*m_nodes[index], enabled);
}

void OptionsMenu::SetButtonLabel(int32_t index, const char* text) {
    if (index != kResolution && index != kMode) return;
    const int32_t which = index == kMode ? 1 : 0;
    m_labels[which] = text ? text : "";
    ButtonLabel::Set(m_labelTexts[which], kOptionsMenuLabelSize, m_labels[which].c_str(), kOptionsMenuWhite);
}

void OptionsMenu::ShowLabels() {
    // An index outside the list gives an empty label instead of reading past the end.
    const bool known = m_resolutionIndex >= 0 && m_resolutionIndex < int32_t(m_resolutions.size());
    SetButtonLabel(kResolution, known ? m_resolutions[size_t(m_resolutionIndex)].text.c_str() : "");
    SetButtonLabel(kMode, ModeName(m_displayMode));
}

void OptionsMenu::ShowMessageBox(const char* text) {
    // Made when first needed. AnswerBox destroys the box and clears the pointer, so the next
    // question makes a new one.
    if (!m_box) m_box = MenuMessageBox::Create("OptionsMessageBox", 1.25f, 1.75f);
    // Disabled while the box is up, so that UpdateState ignores presses on the buttons behind it;
    // AnswerBox enables the group again.
    if (m_group) m_group->ClearEnabled();
    m_boxText = text ? text : "";
    MenuMessageBox::Show(m_box, m_boxText.c_str(), 36);
    if (m_group) {
        const uint32_t tint = kDimTint;
        m_group->SetTint(&tint);
    }
}

// Built anew for each slide, because the nodes may have been cleared meanwhile. The columns are
// node, delay, move in, move out and easing. The resolution button, built at x = 19.5, comes in by
// -12 to 7.5 and leaves by 18 to 25.5, beyond where it started; the red banner goes from -20.25 to
// -8.25 and out to -32.25.
std::vector<MenuNodeSlide> OptionsMenu::NodeSlides() const {
    // Out, the red banner and the right-hand column go further than they came in.
    return {
        {m_blackBanner, 0.225f, 30.0f, 0.0f, -30.0f, 0.0f, kOptionsMenuEaseFrame},
        {m_redBanner, 0.0f, 12.0f, 0.0f, -24.0f, 0.0f, kOptionsMenuEaseFrame},
        {m_caption, 0.15f, 18.0f, 0.0f, -18.0f, 0.0f, kOptionsMenuEaseFrame},
        {m_nodes[kBack], 0.0f, 0.0f, 12.0f, 0.0f, -12.0f, kOptionsMenuEaseFrame},
        {m_nodes[kResolution], 0.0f, -12.0f, 0.0f, 18.0f, 0.0f, kOptionsMenuEaseFrame},
        {m_nodes[kMode], 0.075f, -12.0f, 0.0f, 18.0f, 0.0f, kOptionsMenuEaseFrame},
        {m_nodes[kMusic], 0.15f, -12.0f, 0.0f, 18.0f, 0.0f, kOptionsMenuEaseFrame},
        {m_nodes[kEffects], 0.225f, -12.0f, 0.0f, 18.0f, 0.0f, kOptionsMenuEaseFrame},
        {m_nodes[kApply], 0.075f, 0.0f, 12.0f, 0.0f, -12.0f, kOptionsMenuEaseButtons},
        {m_nodes[kControls], 0.15f, 0.0f, 12.0f, 0.0f, -12.0f, kOptionsMenuEaseButtons},
    };
}

void OptionsMenu::SlideIn() {
    // Input stays off until UpdateState has counted m_inputDelay down.
    qzUIRoot::Get().inputEnabled = 0;
    if (Gui()) GuiManager::SetCurrent(Gui());
    SlideMenuRecordsIn(m_slides);
    const std::vector<MenuNodeSlide> slides = NodeSlides();
    SlideMenuNodesIn(slides.data(), slides.size());
}

void OptionsMenu::SlideOut() {
    SlideMenuRecordsOut(m_slides);
    const std::vector<MenuNodeSlide> slides = NodeSlides();
    SlideMenuNodesOut(slides.data(), slides.size());
}

// The group is disabled so that no button can start the relative moves again. FinishExit takes
// over once the records are off.
void OptionsMenu::StartExit() {
    SlideOut();
    if (m_group) m_group->ClearEnabled();
}

// Takes over the chosen resolution and display mode as the applied ones. It runs at once when only
// the display mode changed, and after either answer to the restart box when the resolution did.
void OptionsMenu::Apply() {
    PlaySound(94);
    // The focus leaves the Apply button, which the next update in normal mode disables because
    // nothing is left to apply.
    if (m_group && m_nodes[kBack]) m_group->SetFocus(static_cast<qzUIButton*>(m_nodes[kBack]));
    if (m_resolutionIndex >= 0 && m_resolutionIndex < int32_t(m_resolutions.size())) {
        const Resolution& entry = m_resolutions[size_t(m_resolutionIndex)];
        DisplaySettings::SetResolution(entry.width, entry.height);
        // The screen and the window size are written as separate settings and must both be set to
        // the new size.
        WriteSetting("resolutionX", entry.width);
        WriteSetting("resolutionY", entry.height);
        WriteSetting("windowWidth", entry.width);
        WriteSetting("windowHeight", entry.height);
    }
    // UpdateState compares m_displayMode with this value, so the store is also what marks the mode
    // as applied.
    DisplaySettings::Get().displayMode = m_displayMode;
    // Left out in game, so applying options does not save the progress block in the middle of
    // play.
    if (!m_inGame) SaveGameData();
    m_appliedIndex = m_resolutionIndex;
    m_initialMusic = musicValue;
    m_initialEffects = effectsValue;
    m_exitAction = kExit_Applied;
}

// Drops the chosen resolution and display mode. The volumes are not taken back, since
// UpdateVolumes has already put them into the settings.
void OptionsMenu::Revert() {
    m_displayMode = DisplaySettings::Get().displayMode;
    m_resolutionIndex = m_appliedIndex;
    ShowLabels();
}

void OptionsMenu::EmbedControls() {
    if (m_group) m_group->ClearEnabled();
    if (!m_controls) {
        // The binding screen covers this one: its groups are made in front of every node shown. At the
        // root's next depth they would lie among this screen's later nodes, which would draw over them.
        qzUIRoot& root = qzUIRoot::Get();
        const float next = root.depthCounter;
        const float front = root.FrontDepth(nullptr);
        // Takes the nearer of the two depths, smaller being nearer: with next at -3 and front at
        // -5 the counter becomes -6, while a next of -8 would stay. A front that is not finite
        // gives nothing to stand before and is ignored.
        if (std::isfinite(front)) root.depthCounter = std::min(next, front - kFrontGap);
        m_controls = MakeControls();
        // Put back so that nodes made later go on from the old depth, not from the one borrowed
        // for the binding screen.
        root.depthCounter = next;
    }
    m_mode = kMode_Controls;
    if (m_controls) {
        m_controls->SlideIn();
        m_controls->SetEmbedded(true);
    }
    // The sliders are hidden here on their own, apart from disabling the group, and CloseControls
    // has to show them again.
    if (m_musicSlider) m_musicSlider->Hide();
    if (m_effectsSlider) m_effectsSlider->Hide();
    m_slidersShown = false;
}

// Undoes EmbedControls. It still calls the binding screen, so UpdateState drops m_controls only
// after this returns.
void OptionsMenu::CloseControls() {
    if (m_group) m_group->SetEnabled();
    m_mode = kMode_Normal;
    if (m_controls) {
        m_controls->SlideOut();
        m_controls->SetEmbedded(false);
    }
    if (m_musicSlider) m_musicSlider->Show();
    if (m_effectsSlider) m_effectsSlider->Show();
    m_slidersShown = true;
}

void OptionsMenu::OnButton(int32_t index) {
    // A state change is under way, and a second request or a box on top of it must not begin.
    if (GameStateStack::Get().busy) return;
    switch (index) {
    case kControls:
        // Recorded before the box opens: kBoxYes reads it to know whether to go on to the controls
        // or back.
        m_exitAction = kExit_Controls;
        PlaySound(94);
        if (m_buttonEnabled[kApply]) {
            m_mode = kMode_LeaveBox;
            ShowMessageBox(kUnappliedText);
        } else if (m_inGame) {
            EmbedControls();
        } else {
            StartExit();
        }
        break;
    case kApply:
        // A changed display mode alone is applied at once; a changed resolution asks about the
        // restart first.
        if (m_resolutionIndex == m_appliedIndex) {
            Apply();
        } else {
            PlaySound(94);
            m_mode = kMode_RestartBox;
            ShowMessageBox(m_inGame ? "Resolution changes require\n a restart to take effect. \nAny unsaved progress \n"
                                      "will be lost. Restart now?"
                                    : "Resolution changes require\n a restart to take effect, \nrestart now?");
        }
        break;
    case kBack:
        m_exitAction = kExit_Back;
        if (m_buttonEnabled[kApply]) {
            PlaySound(94);
            m_mode = kMode_LeaveBox;
            ShowMessageBox(kUnappliedText);
        } else {
            PlaySound(91);
            // In game there is no slide-out and no state request: the screen only marks itself
            // closed.
            if (m_inGame)
                m_closed = true;
            else
                StartExit();
        }
        break;
    // Not a press on one of this screen's nodes: AnswerBox sends it when the box is answered with
    // yes.
    case kBoxYes:
        if (m_mode == kMode_RestartBox) {
            Apply();
            // Set before the nodes go, because UpdateState and AnswerBox check it and return
            // without touching the group or the box.
            m_quitting = true;
            RequestRestart();
            // The nodes go now; the destructor's destroy by name then finds nothing.
            qzUI::DestroyGroup("OptionsMenu");
            qzUI::DestroyGroup("OptionsMessageBox");
            m_group = nullptr;
            m_box = nullptr;
            m_musicSlider = m_effectsSlider = nullptr;
            // Cleared with the groups that held them, so that no later loop follows a pointer to a
            // destroyed node.
            std::fill(std::begin(m_nodes), std::end(m_nodes), nullptr);
            buttons.clear();
            return;
        }
        if (m_exitAction == kExit_Controls) {
            // Reverting first means the labels show the applied values when the player returns
            // from the binding screen.
            Revert();
            if (m_inGame) {
                EmbedControls();
            } else {
                m_mode = kMode_Normal;
                StartExit();
            }
        } else if (m_exitAction == kExit_Back) {
            if (m_inGame)
                m_closed = true;
            else
                StartExit();
            // Outside kMode_Normal the back key no longer acts and the Apply button is not worked
            // out again, so the exit cannot be started twice.
            m_mode = kMode_Leaving;
        }
        if (m_group) m_group->SetTint(&kOptionsMenuWhite);
        break;
    default:
        break;
    }
}

// Left, right, pointer and enter change the value of the focused resolution or mode button. Other
// presses go to OnButton, which ignores these two indexes, so a press without focus has no effect
// on them.
void OptionsMenu::OnNodePressed(int32_t index, uint8_t trigger, bool focused) {
    const bool forward = trigger == kTriggerRight || trigger == kTriggerPointer || trigger == kTriggerEnter;
    // Also the modulus for wrapping. It is added before the remainder is taken so that stepping
    // back from entry 0 stays positive: with 5 entries, (0 - 1 + 5) % 5 gives 4.
    const int32_t count = int32_t(m_resolutions.size());
    if (index == kResolution && focused && count > 0 && (trigger == kTriggerLeft || forward)) {
        PlaySound(119);
        // The button's direction is kept: left steps to the next entry, right to the previous one.
        m_resolutionIndex = trigger == kTriggerLeft ? (m_resolutionIndex + 1) % count
                                                    : (m_resolutionIndex - 1 + count) % count;
        ShowLabels();
    } else if (index == kMode && focused && (trigger == kTriggerLeft || forward)) {
        PlaySound(119);
        // Adding 2 modulo 3 is one step back: left turns mode 0 into 2 and mode 2 into 1, while
        // the other triggers go forward.
        m_displayMode = trigger == kTriggerLeft ? (m_displayMode + 2) % 3 : (m_displayMode + 1) % 3;
        ShowLabels();
    } else {
        OnButton(index);
    }
}

// Runs on each update until the screen quits, so a moved slider is heard without Apply. The game
// settings and the display settings both get the value, held between 0 and 1.
void OptionsMenu::UpdateVolumes() {
    if (m_musicSlider) musicValue = m_musicSlider->mappedValue;
    if (m_effectsSlider) effectsValue = m_effectsSlider->mappedValue;
    GameSettingsManager& settings = GameSettingsManager::Instance();
    DisplaySettings& display = DisplaySettings::Get();
    settings.musicVolume = display.musicVolume = Clamp01(musicValue);
    // Sets the level the music already has once more, after the new volume is stored, so that the
    // change reaches a track that is playing.
    SetMusicVolume(GetMusicState().level);
    settings.effectsVolume = display.effectsVolume = Clamp01(effectsValue);
}

void OptionsMenu::FinishExit() {
    GameStateStack& stack = GameStateStack::Get();
    // While the stack is busy nothing is done and m_exitDone stays false, so the next update tries
    // again. An exit action other than controls or back makes no request.
    if (stack.busy || (m_exitAction != kExit_Controls && m_exitAction != kExit_Back)) return;
    GameData& data = GameData::Get();
    GameLocation location = data.Location();
    location.stateNumber = m_exitAction == kExit_Controls ? kControlsState : kFileSelectState;
    // The location is a copy, so the new state number has to be written back before the save below
    // can hold it.
    data.SetLocation(location);
    if (m_exitAction == kExit_Controls) SaveGameData();
    stack.Request(GameStateStack::kRequest_ReplaceTop, true, location, true, false);
    m_exitDone = true;
}

void OptionsMenu::AnswerBox() {
    const int32_t answer = MenuMessageBox::TakeAnswer();
    // A negative answer means that the box is still waiting.
    if (answer < 0) return;
    PlaySound(94);
    if (answer == 1) {
        OnButton(kBoxYes);
    } else if (!GameStateStack::Get().busy) {
        // No to the restart still applies the new settings, only without quitting. No to leaving
        // puts the focus back on the button that raised the question and keeps the changes
        // pending.
        if (m_mode == kMode_RestartBox) {
            Apply();
        } else if (m_group) {
            qzUINode* focus = m_nodes[m_exitAction == kExit_Back ? kBack : kControls];
            m_group->SetFocus(static_cast<qzUIButton*>(focus));
        }
        m_mode = kMode_Normal;
        if (m_group) m_group->SetTint(&kOptionsMenuWhite);
    }
    // The yes branch has already destroyed the group and the box, so there is nothing left to
    // restore.
    if (m_quitting) return;
    if (m_group) {
        // A yes in game may have opened the binding screen, and then this group has to stay
        // disabled beneath it.
        if (m_mode != kMode_Controls) m_group->Focus(false);
        if (m_mode != kMode_Controls) m_group->SetEnabled();
    }
    MenuMessageBox::Hide(m_box);
    qzUI::DestroyGroup("OptionsMessageBox");
    m_box = nullptr;
}

void OptionsMenu::UpdateState() {
    if (m_inputDelay > 0.0f) {
        m_inputDelay -= kFrameStep;
        if (m_inputDelay <= 0.0f) {
            m_inputDelay = 0.0f;
            qzUIRoot::Get().inputEnabled = 1;
        }
    }
    if (m_quitting) return;
    UpdateVolumes();
    StepMenuSlides(m_slides);
    // In game the records are stepped too, but nothing waits for them: the exit there is m_closed.
    if (!m_inGame && !m_exitDone && AllMenuSlidesIn(m_slides, MenuSlideRecord::kState_Off)) FinishExit();
    if (m_mode == kMode_Controls) {
        // The order matters: CloseControls still uses the binding screen, then it is destroyed,
        // and after that this screen makes its own GUI current and takes the focus on the controls
        // button.
        if (m_controls && m_controls->Closed()) {
            CloseControls();
            m_controls.reset();
            if (Gui()) GuiManager::SetCurrent(Gui());
            if (m_group) {
                m_group->Focus(false);
                m_group->SetFocus(static_cast<qzUIButton*>(m_nodes[kControls]));
            }
        } else if (m_controls) {
            m_controls->Update();
        }
    } else if (m_mode == kMode_Normal) {
        const DisplaySettings& display = DisplaySettings::Get();
        // Worked out again on each update, so stepping back to the applied values disables Apply.
        // While a box is open the last result stands.
        SetButtonEnabled(kApply, m_resolutionIndex != m_appliedIndex || m_displayMode != display.displayMode);
    }
    // A screen without a group counts as enabled, so the back key still closes it.
    const bool groupEnabled = !m_group || (m_group->flags & qzUINode::kFlagEnabled);
    if (m_mode != kMode_Controls && groupEnabled) {
        // Ignored until the input delay has run out, so the press that opened the screen does not
        // close it again.
        if (m_mode == kMode_Normal && (GameTick::Get().newlyPressed & kBackBit) && m_inputDelay <= 0.0f)
            OnButton(kBack);
        qzUIButton* focus = m_group ? m_group->GetFocus() : nullptr;
        for (int32_t index = 0; index < kNodes; ++index) {
            qzUINode* node = m_nodes[index];
            // Read from the member in each round, because handling one press may clear the table.
            if (!node || !(node->flags & qzUINode::kFlagPressed)) continue;
            const uint8_t trigger = static_cast<qzUIButton*>(node)->trigger;
            OnNodePressed(index, trigger, node == focus);
        }
    }
    // Comes after the presses, so a box opened in this update is polled in the same one.
    if (m_mode == kMode_RestartBox || m_mode == kMode_LeaveBox) AnswerBox();
}
