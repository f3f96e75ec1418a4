/*
 * Runs the controls screen, where each row pairs an action with one key and one pad button. The
 * constructor copies the stored bindings into working and saved arrays, and UpdateState then
 * drives slides, cool-downs, key capture, presses and message box answers. A pressed row arms a
 * capture in OnButton; the captured code goes through TakeCapture and ResolveBinding into the
 * working arrays, and ApplyBindings copies those to the settings and the live input map. Bindings
 * are indexed by action but widgets and labels by row, with kRowActions translating between them.
 */
#include "game/ui/ConfigMenu.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "engine/core/qzEngineServices.h"
#include "engine/input/qzInputManager.h"
#include "engine/input/qzInputMap.h"
#include "engine/ui/qzUIButton.h"
#include "engine/ui/qzUIGroup.h"
#include "engine/ui/qzUIRoot.h"
#include "game/core/GameSoundPlayer.h"
#include "game/gfx/GuiManager.h"
#include "game/gfx/Layer2DState.h"
#include "game/progress/GameData.h"
#include "game/progress/GameSettingsManager.h"
#include "game/ui/ButtonLabel.h"
#include "game/ui/MenuMessageBox.h"
#include "game/ui/MenuWidgets.h"
#include "game/world/GameStateStack.h"
#include "game/world/GameTick.h"

namespace {

// Indexed by action, not by screen row, so the order here must follow the action numbers.
constexpr const char* kActionNames[ConfigMenu::kActions] = {
    "ATTACK", "CANCEL", "DANCE", "DASH", "DOWN", "INTERACT", "INVENTORY",
    "JUMP", "LEFT", "MAGIC", "RIGHT", "PAUSE/SKIP", "UP"};

// Indexed by pad code. The table's length is also the code for "no button", so a code is valid
// exactly when it is below kNoButton.
constexpr const char* kPadNames[ConfigMenu::kNoButton] = {
    "UP", "RIGHT", "DOWN", "LEFT", "Y", "B", "A", "X", "LB",
    "LT", "LS", "RB", "RT", "RS", "START", "BACK", "L_STICK", "R_STICK"};

struct NamedKey {
    uint8_t code;
    const char* name;
};

// Codes whose name is not a digit, letter, numpad digit or function key.
constexpr NamedKey kKeyNames[] = {
    {1, "LBUTTON"}, {2, "RBUTTON"}, {3, "CANCEL"}, {4, "MBUTTON"}, {5, "XBUTTON1"}, {6, "XBUTTON2"},
    {8, "BACKSPACE"}, {9, "TAB"}, {12, "CLEAR"}, {13, "RETURN"}, {16, "SHIFT"}, {17, "CONTROL"},
    {18, "MENU"}, {19, "PAUSE"}, {20, "CAPS LOCK"}, {21, "HANGUL"}, {23, "JUNJA"}, {24, "FINAL"},
    {25, "HANJA"}, {27, "ESCAPE"}, {28, "CONVERT"}, {29, "NONCONVERT"}, {30, "ACCEPT"},
    {31, "MODECHANGE"}, {32, "SPACE"}, {33, "PAGE UP"}, {34, "PAGE DOWN"}, {35, "END"}, {36, "HOME"},
    {37, "LEFT"}, {38, "UP"}, {39, "RIGHT"}, {40, "DOWN"}, {41, "SELECT"}, {42, "PRINT"},
    {43, "EXECUTE"}, {44, "SNAPSHOT"}, {45, "INSERT"}, {46, "DELETE"}, {47, "HELP"},
    {91, "L WINDOWS"}, {92, "R WINDOWS"}, {93, "APPS"}, {95, "SLEEP"}, {106, "NUMPAD *"},
    {107, "NUMPAD +"}, {108, "NUMPAD Sep "}, {109, "NUMPAD -"}, {110, "NUMPAD ."}, {111, "NUMPAD /"},
    {144, "NUMLOCK"}, {145, "SCROLL"}, {160, "LSHIFT"}, {161, "RSHIFT"}, {162, "LCONTROL"},
    {163, "RCONTROL"}, {164, "LALT"}, {165, "RALT"}, {166, "BROWSER_BACK"}, {167, "BROWSER_FORWARD"},
    {168, "BROWSER_REFRESH"}, {169, "BROWSER_STOP"}, {170, "BROWSER_SEARCH"},
    {171, "BROWSER_FAVORITES"}, {172, "BROWSER_HOME"}, {173, "VOLUME_MUTE"}, {174, "VOLUME_DOWN"},
    {175, "VOLUME_UP"}, {176, "MEDIA_NEXT_TRACK"}, {177, "MEDIA_PREV_TRACK"}, {178, "MEDIA_STOP"},
    {179, "MEDIA_PLAY_PAUSE"}, {180, "LAUNCH_MAIL"}, {181, "LAUNCH_MEDIA_SELECT"},
    {182, "LAUNCH_APP1"}, {183, "LAUNCH_APP2"}, {186, ";"}, {187, "+"}, {188, ","}, {189, "-"},
    {190, "."}, {191, "/"}, {192, "~"}, {219, "["}, {220, "\\"}, {221, "]"}, {222, "\""},
    {223, "OEM_8"}, {226, "OEM_102"}, {229, "PROCESSKEY"}, {231, "PACKET"}, {246, "ATTN"},
    {247, "CRSEL"}, {248, "EXSEL"}, {249, "EREOF"}, {250, "PLAY"}, {251, "ZOOM"}, {252, "NONAME"},
    {253, "PA1"}, {254, "OEM_CLEAR"}};

qzInputMap* DefaultMapQuery() {
    qzInputManager* input = qzEngineServices::InputManager();
    return input ? &input->Map(0) : nullptr;
}

// The bindings reach the live input map through this pointer, which SetMapQuery can replace. The
// query may return null, so each user checks the result.
ConfigMenu::MapQuery g_mapQuery = DefaultMapQuery;

constexpr float kRowDelay = 0.01875f;
constexpr float kRowMove = 16.8f;
constexpr int32_t kEaseFrame = 5, kEaseButtons = 4;

// The frame's records, then four columns of one record a row: the rows come in from below one after
// the other and leave in the opposite order. The last three records never move.
constexpr MenuSlideRecord kFrameSlides[] = {
    {-245, -32, 5, -32, 21, 0, 1, 1},   {-224, 78, 26, 78, 21, 0, 1, 1},  {-420, -4, 0, -4, 21, 0, 1, 15},
    {-242, -10, 8, -10, 21, 0, 15, 1},  {532, 160, 272, 160, -21, 0, 1, 1}, {732, 182, 472, 182, -21, 0, 1, 1},
    {183, 340, 183, 202, 0, -21, 1, 1}, {144, 340, 144, 246, 0, -21, 1, 1}, {183, 340, 183, 202, 0, -21, 1, 1},
    {183, 340, 183, 222, 0, -21, 1, 1}, {183, 340, 183, 242, 0, -21, 1, 1},
};
constexpr float kColumnX[4] = {256, 632, 840, 1032};
constexpr size_t kFrameSlideCount = std::size(kFrameSlides);

// Builds the records at compile time: the frame's first, then one block of rows for each column.
// Row r gets delayIn 2r + 1 and delayOut 25 - 2r, so row 0 has 1 and 25 while row 12 has 25 and 1,
// which reverses the order on the way out.
constexpr std::array<MenuSlideRecord, ConfigMenu::kSlideCount> MakeSlideTable() {
    std::array<MenuSlideRecord, ConfigMenu::kSlideCount> table{};
    for (size_t i = 0; i < kFrameSlideCount; ++i) table[i] = kFrameSlides[i];
    for (uint32_t row = 0; row < ConfigMenu::kActions; ++row) {
        // The last row sits one row further down, below a gap.
        const float k = float(row < 12 ? row : 13);
        for (uint32_t column = 0; column < 4; ++column) {
            // Columns are stored one after another, not row by row: column 2, row 3 is record 11 +
            // 2 * 13 + 3 = 40.
            MenuSlideRecord& r = table[kFrameSlideCount + column * ConfigMenu::kActions + row];
            r.offX = r.onX = kColumnX[column];
            r.offY = 1000.0f;
            // The first column uses a pitch of 11 and the others a pitch of 55. Row 11 rests at
            // 238 and 724; row 12 counts as 13 and rests at 260 and 834, leaving one empty row
            // between them.
            r.onY = column == 0 ? k * 11.0f + 117.0f : k * 55.0f + 119.0f;
            r.speedY = -21.0f;
            r.delayIn = int32_t(2 * row + 1);
            r.delayOut = int32_t(25 - 2 * row);
        }
    }
    return table;
}

} // namespace

const std::array<MenuSlideRecord, ConfigMenu::kSlideCount> ConfigMenu::kSlideTable = MakeSlideTable();

const char* ConfigMenu::ActionName(uint32_t action) {
    return action < kActions ? kActionNames[action] : "";
}

// Digit and letter codes equal their ASCII characters, so they convert directly. Numpad digits and
// function keys are computed (101 gives "NUMPAD 5", 112 gives "F1", 135 gives "F24"), and the rest
// are looked up in kKeyNames.
std::string ConfigMenu::KeyName(uint32_t code) {
    code &= 0xFF;
    if (code >= 48 && code <= 57) return std::string(1, char(code));
    if (code >= 65 && code <= 90) return std::string(1, char(code));
    if (code >= 96 && code <= 105) return "NUMPAD " + std::to_string(code - 96);
    if (code >= 112 && code <= 135) return "F" + std::to_string(code - 111);
    for (const NamedKey& key : kKeyNames)
        if (key.code == code) return key.name;
    // Exactly enough for "x", two hex digits and the terminator; the mask at the top keeps the
    // code within two digits. Code 7, which has no name, becomes "x07".
    char text[4];
    std::snprintf(text, sizeof text, "x%02X", code);
    return text;
}

const char* ConfigMenu::PadButtonName(uint32_t code) {
    return code < kNoButton ? kPadNames[code] : "";
}

ConfigMenu::Label ConfigMenu::KeyLabel(uint8_t code) {
    if (code == kNoKey) return {"NO BINDING!", kRed};
    return {KeyName(code), kWhite};
}

// Any code outside the name table counts as unbound, not just kNoButton itself.
ConfigMenu::Label ConfigMenu::PadLabel(uint32_t code) {
    if (code >= kNoButton) return {"NO BINDING!", kRed};
    return {PadButtonName(code), kWhite};
}

// Gives code to action and takes it from the actions that may not share it. For any action but
// Cancel, every other holder is set to unbound. Binding Cancel is milder: only Interact and the
// directions lose the code. If Attack holds 88 and Cancel is then bound to 88, both keep it; if
// Cancel holds 88 and Attack is then bound to it, Cancel ends up unbound.
void ConfigMenu::ResolveBinding(uint32_t* codes, uint32_t action, uint32_t code, uint32_t unbound) {
    const bool bindingCancel = action == kCancelAction;
    const bool bindingShared = bindingCancel || action == kInteractAction;
    for (uint32_t other = 0; other < kActions; ++other) {
        if (codes[other] != code) continue;
        if (!bindingCancel || other == kInteractAction) codes[other] = unbound;
        const bool otherShared = other == kCancelAction || other == kInteractAction;
        if ((bindingShared && IsDirection(other)) || (IsDirection(action) && otherShared)) codes[other] = unbound;
    }
    // Must come after the loop, which also visits the action itself and may have cleared its entry
    // when it already held this code.
    codes[action] = code;
}

// Passing null restores the default lookup.
void ConfigMenu::SetMapQuery(MapQuery query) {
    g_mapQuery = query ? query : DefaultMapQuery;
}

// A single value shared by all ConfigMenu objects, so it outlives the menu that started it.
float& ConfigMenu::CoolDown() {
    static float seconds = 0.0f;
    return seconds;
}

ConfigMenu::ConfigMenu(bool embeddedInOptions) : m_embedded(embeddedInOptions) {
    subState = 2;
    // The slide functions work on the menu's own copy, so the shared constant table stays as it
    // was built.
    std::copy(kSlideTable.begin(), kSlideTable.end(), m_slides);
    GameSettingsManager& settings = GameSettingsManager::Instance();
    // The settings list bindings in kBindableActions order, while the menu's arrays are indexed by
    // action. The saved copy is the baseline that UpdateApplyRule compares against.
    for (uint32_t i = 0; i < kActions; ++i) {
        const uint32_t action = GameSettingsManager::kBindableActions[i];
        m_keys[action] = m_savedKeys[action] = settings.keys[i];
        m_pads[action] = m_savedPads[action] = settings.padCodes[i];
    }
    // Starting from true matters: SetButtonEnabled ignores a call that changes nothing, so the
    // later request to disable Apply would otherwise never reach the button.
    for (bool& enabled : m_buttonEnabled) enabled = true;
    OpenGui();
    m_group = CreateGroup("ConfigMenu");
    m_padGroup = CreateGroup("PadConfigMenu");
    if (m_group) {
        const char* bank = "global:config_menu.anb";
        qzUIGroup::AddImage(m_group, 0.0f, bank, "config_bg", 0.0f);
        m_blackBanner = qzUIGroup::AddImage(m_group, -30.0f, bank, "config_black_banner", 7.25f);
        m_redBanner = qzUIGroup::AddImage(m_group, -26.25f, bank, "config_red_banner", 6.6f);
        m_caption = qzUIGroup::AddImage(m_group, -25.6f, bank, "config_menu", -0.9f);
        m_keyboard = qzUIGroup::AddImage(m_group, 17.9f, bank, "keyboard", 6.01f);
        m_controller = qzUIGroup::AddImage(m_group, 21.5f, bank, "controller", 6.01f);
        // The device pictures are drawn at half size, at once.
        for (qzUINode* device : {m_keyboard, m_controller})
            if (device) device->ScaleTo(0.5f, 0.5f, 0.0f, 40, nullptr);
        for (uint32_t row = 0; row < kActions; ++row) {
            const float y = 5.2f - float(row) * 0.96f;
            // Every button names its bank's looks: the engine's own state names are no look of this bank.
            m_buttons[row] =
                MenuWidgets::AddButton(m_group, 20.3f, y, bank, "box_up", "box_up", "box_selected");
            if (m_padGroup) {
                m_padRows[row] =
                    MenuWidgets::AddButton(m_padGroup, 26.3f, y, bank, "box_up", "box_up", "box_selected");
                // The pad column only mirrors the key column: its boxes cannot be clicked, and
                // UpdateState moves their focus to match the focused key row.
                if (m_padRows[row]) m_padRows[row]->clickable = 0;
            }
        }
        if (m_padGroup) {
            // A hidden, disabled extra button one past the last row. It takes the pad group's
            // focus whenever the main focus is not on a key row, so that no pad box looks
            // selected.
            m_padRows[kActions] = qzUIGroup::AddButton(m_padGroup, 0.0f, bank, "box_up", 0.0f, nullptr, 5);
            if (qzUIButton* spare = m_padRows[kActions]) {
                spare->clickable = 0;
                spare->ClearEnabled();
                spare->Hide();
            }
        }
        m_buttons[kApply] =
            MenuWidgets::AddButton(m_group, 3.5f, -19.6f, bank, "apply_up", "apply_down", "apply_selected");
        m_buttons[kDefault] = MenuWidgets::AddButton(m_group, 9.5f, -19.6f, bank, "default_up",
                                                     "default_down", "default_selected");
        m_buttons[kBack] = MenuWidgets::AddButton(m_group, -13.5f, -19.0f, "global:fileselect_menu.anb",
                                                  "back_up", "back_down", "back_selected");
        qzUIGroup::AddImage(m_group, 0.0f, "global:blackboxes.anb", "horizontal", 11.5f);
        qzUIGroup::AddImage(m_group, 0.0f, "global:blackboxes.anb", "horizontal", -11.5f);
        // The tag is the button's index, which UpdateState reads back to find the pad box beside
        // the focused row.
        for (uint32_t id = 0; id < kButtons; ++id)
            if (m_buttons[id]) m_buttons[id]->SetTag(int32_t(id));
        if (qzUIButton* last = m_buttons[kActions - 1]) {
            // The last row gets its neighbours by hand. Slot 2 starts at Default because Apply is
            // disabled when the menu opens; UpdateApplyRule points it at Apply once that can be
            // used.
            last->links[0] = m_buttons[kActions - 2];
            last->links[1] = m_buttons[kDefault];
            last->links[2] = m_buttons[kDefault];
            last->links[3] = m_buttons[kBack];
            last->linked = 1;
        }
        m_group->navigationSound = 119;
        m_group->Focus(false);
        if (m_buttons[0]) m_group->SetFocus(m_buttons[0]);
    }
    buttons.assign(m_buttons, m_buttons + kButtons);
    for (uint32_t row = 0; row < kActions; ++row) {
        const uint32_t action = kRowActions[row];
        const Label key = KeyLabel(m_keys[action]), pad = PadLabel(m_pads[action]);
        m_keyTexts[row] = ButtonLabel::Attach(m_buttons[row], kLabelSize, key.text.c_str(), key.colour);
        m_padTexts[row] = ButtonLabel::Attach(m_padRows[row], kLabelSize, pad.text.c_str(), pad.colour);
    }
    // The texts attached above came from locals of the loop. This fills the member labels and
    // writes the texts again from those, which live as long as the menu.
    SetAllLabels();
    SetButtonEnabled(kApply, false);
    m_captureRow = 1;
    SlideIn();
}

// The input switch belongs to the shared UI root, and a slide or a capture may have left it off,
// so it is turned on again for whatever comes after this menu.
ConfigMenu::~ConfigMenu() {
    qzUIRoot::Get().inputEnabled = 1;
}

void ConfigMenu::PlaySound(int32_t id) {
    PlaySoundEffect(id);
}

void ConfigMenu::SaveGameData() {
    GameData::Get().Save();
}

// The flag is recorded even when the button itself could not be made, because OnButton reads
// Apply's flag to decide whether leaving needs a question. Indices outside the button range are
// ignored.
void ConfigMenu::SetButtonEnabled(int32_t index, bool enabled) {
    if (index < 0 || index >= int32_t(kButtons) || m_buttonEnabled[index] == enabled) return;
    m_buttonEnabled[index] = enabled;
    if (m_buttons[index]) ApplyButtonEnabled(*m_buttons[index], enabled);
}

void ConfigMenu::ApplyLabel(qzTextComponent* text, const Label& label) {
    ButtonLabel::Set(text, kLabelSize, label.text.c_str(), label.colour);
}

// Translates the row to its action for the bindings, then keeps the resulting strings in the row's
// member labels before handing their characters to the text components.
void ConfigMenu::SetRowLabels(uint32_t row) {
    const uint32_t action = kRowActions[row];
    m_keyLabels[row] = KeyLabel(m_keys[action]);
    m_padLabels[row] = PadLabel(m_pads[action]);
    ApplyLabel(m_keyTexts[row], m_keyLabels[row]);
    ApplyLabel(m_padTexts[row], m_padLabels[row]);
}

void ConfigMenu::SetAllLabels() {
    for (uint32_t row = 0; row < kActions; ++row) SetRowLabels(row);
}

void ConfigMenu::EnableGroups(bool config, bool pad) {
    if (config && m_group) m_group->SetEnabled();
    if (pad && m_padGroup) m_padGroup->SetEnabled();
}

void ConfigMenu::TintGroups(uint32_t colour) {
    if (m_group) m_group->SetTint(&colour);
    if (m_padGroup) m_padGroup->SetTint(&colour);
}

// Builds the list that SlideIn and SlideOut share, so both directions use the same nodes,
// distances and delays. Entries may hold null nodes when a widget was not created.
std::vector<MenuNodeSlide> ConfigMenu::NodeSlides() const {
    std::vector<MenuNodeSlide> slides = {
        {m_buttons[kBack], 0.0f, 0.0f, 12.0f, 0.0f, -12.0f, kEaseFrame},
        {m_blackBanner, 0.15f, 30.0f, 0.0f, -30.0f, 0.0f, kEaseFrame},
        {m_redBanner, 0.0f, 18.0f, 0.0f, -18.0f, 0.0f, kEaseFrame},
        {m_caption, 0.15f, 24.0f, 0.0f, -24.0f, 0.0f, kEaseFrame},
        {m_keyboard, 0.075f, -14.4f, 0.0f, 14.4f, 0.0f, kEaseFrame},
        {m_controller, 0.15f, -12.0f, 0.0f, 12.0f, 0.0f, kEaseFrame},
        {m_buttons[kApply], 0.075f, 0.0f, 12.0f, 0.0f, -12.0f, kEaseButtons},
        {m_buttons[kDefault], 0.15f, 0.0f, 12.0f, 0.0f, -12.0f, kEaseButtons},
    };
    for (uint32_t row = 0; row < kActions; ++row) {
        // The pad column follows the key column four rows behind.
        slides.push_back({m_buttons[row], kRowDelay * float(row), -kRowMove, 0.0f, kRowMove, 0.0f, kEaseButtons});
        // Row 0's pad box has a delay of 4 * 0.01875 = 0.075, the same as the key box of row 4;
        // the last pad box has 16 * 0.01875 = 0.3.
        slides.push_back({m_padRows[row], kRowDelay * float(row + 4), -kRowMove, 0.0f, kRowMove, 0.0f, kEaseButtons});
    }
    return slides;
}

void ConfigMenu::SlideIn() {
    // Presses are held off while the menu arrives; UpdateState switches input on again when
    // m_inputDelay runs out.
    qzUIRoot::Get().inputEnabled = 0;
    if (Gui()) GuiManager::SetCurrent(Gui());
    Layer2DState::Get().menuActive = true;
    const std::vector<MenuNodeSlide> slides = NodeSlides();
    SlideMenuNodesIn(slides.data(), slides.size());
    SlideMenuRecordsIn(m_slides);
}

void ConfigMenu::SlideOut() {
    const std::vector<MenuNodeSlide> slides = NodeSlides();
    SlideMenuNodesOut(slides.data(), slides.size());
    SlideMenuRecordsOut(m_slides);
}

// Only starts the exit. UpdateState watches the slide records and calls FinishExit once all of
// them are off screen.
void ConfigMenu::StartExit() {
    SlideOut();
    if (m_group) m_group->ClearEnabled();
    if (m_padGroup) m_padGroup->ClearEnabled();
}

MenuProbeFields ConfigMenu::Probe() const {
    MenuProbeFields fields = MenuScreen::Probe();
    fields.mode = 0;
    fields.choice = m_choice;
    fields.capture = m_captureState;
    return fields;
}

// Setting the choice first makes OnButton ignore further presses. An embedded menu just raises
// m_closed and does not slide out, while a standalone one begins its exit slide.
void ConfigMenu::Leave() {
    m_choice = kChoiceLeaving;
    PlaySound(91);
    if (m_embedded)
        m_closed = true;
    else
        StartExit();
}

// Apply is available only when every action has both a key and a pad button and at least one
// differs from the saved set. If a capture takes Jump's key, Apply stays off until Jump has a key
// again; putting the saved bindings back also turns it off.
void ConfigMenu::UpdateApplyRule() {
    bool complete = true;
    bool changed = false;
    for (uint32_t action = 0; action < kActions; ++action) {
        complete = complete && m_keys[action] != kNoKey && m_pads[action] < kNoButton;
        changed = changed || m_keys[action] != m_savedKeys[action] || m_pads[action] != m_savedPads[action];
    }
    const bool enable = complete && changed;
    SetButtonEnabled(kApply, enable);
    m_lastRowDown = enable ? kApply : kDefault;
    // Keeps the last row's downward link on a button that can be used: Apply while it is enabled,
    // Default otherwise.
    if (qzUIButton* last = m_buttons[kActions - 1]) last->links[2] = m_buttons[m_lastRowDown];
}

// Commits the working bindings. The settings are filled first because the live map is then loaded
// from settings.keys, and pad codes are reordered from action order to bindable order for
// SetPadBindings.
void ConfigMenu::ApplyBindings() {
    GameSettingsManager& settings = GameSettingsManager::Instance();
    uint32_t pads[GameSettingsManager::kBindableCount];
    for (uint32_t i = 0; i < GameSettingsManager::kBindableCount; ++i) {
        const uint32_t action = GameSettingsManager::kBindableActions[i];
        pads[i] = m_pads[action];
        settings.keys[i] = m_keys[action];
    }
    settings.SetPadBindings(pads, GameSettingsManager::kBindableCount);
    if (qzInputMap* map = g_mapQuery())
        for (uint32_t i = 0; i < GameSettingsManager::kBindableCount; ++i)
            if (GameSettingsManager::kBindableActions[i] < map->ActionCount())
                map->SetKey(GameSettingsManager::kBindableActions[i], settings.keys[i]);
    // The applied set becomes the new baseline, so UpdateApplyRule sees no change until something
    // is bound again.
    std::memcpy(m_savedKeys, m_keys, sizeof m_keys);
    std::memcpy(m_savedPads, m_pads, sizeof m_pads);
}

// The defaults take effect at once, without a press of Apply. Only a standalone menu writes the
// save data here.
void ConfigMenu::ResetToDefaults() {
    GameSettingsManager& settings = GameSettingsManager::Instance();
    for (uint32_t i = 0; i < GameSettingsManager::kBindableCount; ++i) {
        const uint32_t action = GameSettingsManager::kBindableActions[i];
        m_keys[action] = settings.defaultKeys[i];
        m_pads[action] = settings.defaultPadCodes[i];
    }
    ApplyBindings();
    SetAllLabels();
    if (!m_embedded) SaveGameData();
    SetButtonEnabled(kApply, false);
}

void ConfigMenu::ShowMessageBox(const char* text) {
    // The box is created on first use and kept for later questions. Its text is copied into a
    // member so that the characters outlive this call.
    if (!m_box) m_box = MenuMessageBox::Create("ConfigMessageBox", 1.0f, 1.0f);
    m_boxText = text ? text : "";
    MenuMessageBox::Show(m_box, m_boxText.c_str(), 12);
    // With the group disabled, UpdateState discards button presses, so the menu behind the box
    // cannot react while a question is open.
    if (m_group) m_group->ClearEnabled();
    if (m_padGroup) m_padGroup->ClearEnabled();
    TintGroups(kDimTint);
}

// Restores the tint but leaves the groups disabled; a caller that stays in the menu must enable
// them itself.
void ConfigMenu::HideBox() {
    MenuMessageBox::Hide(m_box);
    TintGroups(kWhite);
}

// Handles both real buttons and the two answer ids of the message box. Nothing is accepted once
// the menu is leaving or while the state stack is busy.
void ConfigMenu::OnButton(int32_t index) {
    if (m_choice == kChoiceLeaving || GameStateStack::Get().busy) return;
    if (index >= 0 && index < int32_t(kActions)) {
        // Remembers the row, since the code arrives in a later UpdateState and TakeCapture needs
        // to know which action it is for.
        m_captureRow = uint32_t(index);
        if (qzInputMap* map = g_mapQuery()) map->ArmCapture();
        m_captureState = kCapture_Waiting;
        PlaySound(94);
        m_keyLabels[index] = KeyPrompt();
        m_padLabels[index] = PadPrompt();
        ApplyLabel(m_keyTexts[index], m_keyLabels[index]);
        ApplyLabel(m_padTexts[index], m_padLabels[index]);
        // Menu input stays off while the next press is being captured. After a successful binding
        // it returns when the cool-down ends.
        qzUIRoot::Get().inputEnabled = 0;
        if (m_padGroup) m_padGroup->ClearEnabled();
        return;
    }
    switch (index) {
    case kApply:
        PlaySound(94);
        SetButtonEnabled(kApply, false);
        // Apply has just been disabled, so the focus moves to Back instead of resting on a dead
        // button.
        if (m_group && m_buttons[kBack]) m_group->SetFocus(m_buttons[kBack]);
        m_lastRowDown = kDefault;
        if (qzUIButton* last = m_buttons[kActions - 1]) last->links[2] = m_buttons[kDefault];
        ApplyBindings();
        if (!m_embedded) SaveGameData();
        break;
    case kDefault:
        PlaySound(94);
        m_captureState = kCapture_DefaultBox;
        ShowMessageBox("Reset to default\n controls?");
        break;
    case kBack:
        // An enabled Apply means there is a complete set of changes not yet applied, which is
        // worth a question. Otherwise the menu leaves at once and the working arrays are dropped.
        if (m_buttonEnabled[kApply]) {
            PlaySound(94);
            m_captureState = kCapture_CancelBox;
            ShowMessageBox("Cancel changes?");
        } else {
            Leave();
        }
        break;
    case kBoxYes:
        // The two questions share the same answer ids, so the capture state tells which one was
        // asked.
        if (m_captureState == kCapture_CancelBox) {
            Leave();
        } else if (m_captureState == kCapture_DefaultBox) {
            PlaySound(174);
            ResetToDefaults();
            if (m_group) m_group->Focus(false);
            m_captureState = kCapture_Idle;
            EnableGroups(true, false);
            SetButtonEnabled(kApply, false);
            EnableGroups(false, true);
        }
        break;
    case kBoxNo:
        if (m_captureState == kCapture_CancelBox) EnableGroups(true, true);
        break;
    default:
        break;
    }
}

void ConfigMenu::TakeCapture(int32_t code, bool fromKeyboard) {
    const uint32_t row = m_captureRow;
    const uint32_t action = kRowActions[row];
    // Escape on the keyboard cancels instead of being bound: the row's labels are rebuilt from the
    // unchanged bindings, replacing the prompts.
    if (code == kEscape && fromKeyboard) {
        PlaySound(91);
        m_captureState = kCapture_Idle;
        SetRowLabels(row);
        return;
    }
    if (fromKeyboard) {
        // Keys are stored as bytes but ResolveBinding works on 32-bit codes, so they are widened,
        // resolved and narrowed again. Pad codes already have that width and are resolved in
        // place.
        uint32_t keys[kActions];
        for (uint32_t i = 0; i < kActions; ++i) keys[i] = m_keys[i];
        ResolveBinding(keys, action, uint32_t(code) & 0xFF, kNoKey);
        for (uint32_t i = 0; i < kActions; ++i) m_keys[i] = uint8_t(keys[i]);
    } else {
        ResolveBinding(m_pads, action, uint32_t(code), kNoButton);
    }
    // Every row may have lost its binding, so every label follows the rule again.
    SetAllLabels();
    m_captureState = kCapture_Idle;
    PlaySound(109);
    UpdateApplyRule();
    // Starts the wait after which UpdateState turns menu input back on, so input does not return
    // in the same frame as the captured press.
    CoolDown() = kCaptureCoolDown;
}

// Only sets entries and never clears them, so a press recorded elsewhere survives until
// UpdateState handles and resets it.
void ConfigMenu::CollectPresses() {
    for (uint32_t id = 0; id < kButtons; ++id)
        if (m_buttons[id] && (m_buttons[id]->flags & qzUINode::kFlagPressed)) pressed[id] = true;
}

void ConfigMenu::FinishExit() {
    GameStateStack& stack = GameStateStack::Get();
    // Returning before m_exitDone is set makes UpdateState try again on the next frame, until the
    // stack is free.
    if (stack.busy) return;
    GameData& data = GameData::Get();
    GameLocation location = data.Location();
    // The state byte is written only when the stack takes the request.
    location.stateNumber = kOptionsState;
    data.SetLocation(location);
    // An exit through Leave does not save here; applied bindings were already saved by Apply or
    // Default.
    if (m_choice != kChoiceLeaving) SaveGameData();
    stack.Request(GameStateStack::kRequest_ReplaceTop, true, location, true, false);
    m_exitDone = true;
}

// Steps the timers and slides first, then handles either a pending capture or the presses and
// answers. The timers run in every state, except that the cool-down pauses while a capture is
// waiting.
void ConfigMenu::UpdateState() {
    qzUIRoot& root = qzUIRoot::Get();
    if (m_inputDelay > 0.0f) {
        m_inputDelay -= kFrameStep;
        if (m_inputDelay <= 0.0f) {
            m_inputDelay = 0.0f;
            root.inputEnabled = 1;
        }
    }
    if (m_captureState != kCapture_Waiting && CoolDown() > 0.0f) {
        // Input comes back only on the frame the cool-down runs out.
        CoolDown() -= kFrameStep;
        if (CoolDown() <= 0.0f) {
            CoolDown() = 0.0f;
            root.inputEnabled = 1;
            EnableGroups(false, true);
        }
    }
    StepMenuSlides(m_slides);
    // m_exitDone keeps the request from being made twice, as the records stay off screen on later
    // frames. An embedded menu never takes this path.
    if (!m_embedded && !m_exitDone && AllMenuSlidesIn(m_slides, MenuSlideRecord::kState_Off)) FinishExit();
    if (m_group && m_padGroup) {
        qzUIButton* focus = m_group->GetFocus();
        const int32_t id = focus ? focus->GetTag() : -1;
        // A focus on Apply, Default or Back, or no focus at all (-1), sends the pad group's focus
        // to the hidden spare button.
        m_padGroup->SetFocus(id >= 0 && id < int32_t(kActions) ? m_padRows[id] : m_padRows[kActions]);
    }
    if (m_captureState == kCapture_Waiting) {
        qzInputMap* map = g_mapQuery();
        // While a capture waits, no button, answer or back press is looked at, so the key being
        // bound cannot also work the menu.
        if (!map || !map->Captured() || map->CapturedCode() < 0) return;
        const int32_t code = map->CapturedCode();
        const bool fromKeyboard = map->CapturedFromKeyboard();
        // The code and its device are read before capture mode is switched off.
        map->SetCaptureMode(false);
        TakeCapture(code, fromKeyboard);
        return;
    }
    CollectPresses();
    const bool groupEnabled = !m_group || (m_group->flags & qzUINode::kFlagEnabled);
    for (uint32_t id = 0; id < kButtons; ++id) {
        if (pressed[id] && groupEnabled) OnButton(int32_t(id));
        // Cleared even when the group is disabled, otherwise a press made behind a message box
        // would fire once the box closed.
        pressed[id] = false;
    }
    const bool backNew = (GameTick::Get().newlyPressed & kBackBit) != 0;
    if (m_captureState == kCapture_CancelBox || m_captureState == kCapture_DefaultBox) {
        // A negative answer means none has been given yet. 1 is yes; any other value returns to
        // the menu with the bindings as they were.
        const int32_t answer = MenuMessageBox::TakeAnswer();
        if (answer < 0) return;
        if (answer == 1) {
            OnButton(kBoxYes);
        } else {
            PlaySound(94);
            if (m_group) m_group->Focus(false);
            m_captureState = kCapture_Idle;
            EnableGroups(true, true);
        }
        HideBox();
    } else if (m_captureState == kCapture_Idle && backNew && m_inputDelay <= 0.0f) {
        OnButton(kBack);
    }
}
