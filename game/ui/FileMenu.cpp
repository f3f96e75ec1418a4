/*
 * Runs the file select screen as a small state machine: mode says what a press on a file means,
 * choice holds the last file or exit picked, and previousChoice the pick before it. UpdateState
 * drives it by stepping the slide records, turning pressed buttons into OnButton calls and polling
 * the message box's shared answer, which also goes through OnButton as BoxNo or BoxYes. Picking a
 * way out only calls StartExit; once the slides are off, UpdateState calls Leave each frame until
 * the game state changes. SlotInUse, a test on the raw save block, decides which files can be
 * erased or copied.
 */
#include "game/ui/FileMenu.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/object/qzTextComponent.h"
#include "engine/ui/qzUIButton.h"
#include "engine/ui/qzUIGroup.h"
#include "engine/ui/qzUIMessageBox.h"
#include "engine/ui/qzUIRoot.h"
#include "game/core/PlayerGlobals.h"
#include "game/progress/GameData.h"
#include "game/progress/SaveGame.h"
#include "game/ui/MenuEngine.h"
#include "game/ui/MenuServices.h"
#include "game/ui/MenuWidgets.h"
#include "game/world/GameStateStack.h"
#include "game/world/GameTick.h"

namespace {

constexpr const char* kLabelFont = "_fonts:inconsolata.otf";
constexpr int32_t kLabelSize = 80;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr float kSlideSeconds = 0.3f;
constexpr int32_t kEaseIn = 5;
constexpr int32_t kEaseOut = 4;

constexpr int32_t kSoundBack = 91;
constexpr int32_t kSoundCancel = 93;
constexpr int32_t kSoundSelect = 94;
constexpr int32_t kSoundCopied = 109;
constexpr int32_t kSoundErased = 174;

// index is both the place in m_buttons and the button's tag. x and y are the place before the
// slide-in, 12 units short of the resting place: file A is made at x -20 and comes to rest at -8,
// while the lower row is made at y -19 and rises to -7.
struct ButtonSpec {
    int32_t index;
    const char* up;
    const char* down;
    const char* selected;
    float x, y;
};

// In the order they are made.
constexpr ButtonSpec kButtonSpecs[] = {
    {FileMenu::kButton_FileA, "file_a_up", "file_a_down", "file_a_selected", -20.0f, 2.5f},
    {FileMenu::kButton_FileB, "file_b_up", "file_b_down", "file_b_selected", -20.0f, -0.5f},
    {FileMenu::kButton_FileC, "file_c_up", "file_c_down", "file_c_selected", -20.0f, -3.5f},
    {FileMenu::kButton_Erase, "erase_up", "erase_down", "erase_selected", -9.5f, -19.0f},
    {FileMenu::kButton_Copy, "copy_up", "copy_down", "copy_selected", -3.5f, -19.0f},
    {FileMenu::kButton_Options, "options_up", "options_down", "options_selected", 2.5f, -19.0f},
    {FileMenu::kButton_Quit, "quit_up", "quit_down", "quit_selected", 8.5f, -19.0f},
    {FileMenu::kButton_Back, "back_up", "back_down", "back_selected", -13.5f, -19.0f},
};

// Tween delays of the slide-in, by button index.
constexpr float kButtonDelays[FileMenu::kButtonCount] = {0.0f,  0.075f, 0.15f, 0.075f,
                                                         0.15f, 0.225f, 0.0f,  0.3f};

// Stands for no link in kLinks and for no played slot in FirstPlayedSlot. It has to be negative,
// because 0 is the index of file A.
constexpr int32_t kNone = -1;
// Up, right, down, left of the buttons linked by hand (the back button links itself).
constexpr int32_t kLinks[FileMenu::kButtonCount][4] = {
    {kNone, FileMenu::kButton_Options, FileMenu::kButton_FileB, kNone},
    {FileMenu::kButton_FileA, FileMenu::kButton_Options, FileMenu::kButton_FileC, kNone},
    {FileMenu::kButton_FileB, FileMenu::kButton_Options, FileMenu::kButton_Erase, kNone},
    {FileMenu::kButton_FileC, FileMenu::kButton_Copy, kNone, FileMenu::kButton_Back},
    {FileMenu::kButton_FileC, FileMenu::kButton_Options, kNone, FileMenu::kButton_Erase},
    {FileMenu::kButton_FileC, FileMenu::kButton_Quit, kNone, FileMenu::kButton_Copy},
    {kNone, kNone, kNone, kNone},
    {FileMenu::kButton_FileC, kNone, kNone, FileMenu::kButton_Options},
};

bool IsSlot(int32_t index) {
    return index >= FileMenu::kButton_FileA && index <= FileMenu::kButton_FileC;
}

} // namespace

// The constructor copies these records into m_slides and only the copies are stepped. They act as
// the exit clock: UpdateState calls Leave when all of them report off, so a longer delay or a
// slower speed here can hold back the change of state.
const MenuSlideRecord FileMenu::kSlideTable[kSlideCount] = {
    {-245, -32, 5, -32, 21, 0, 1, 1},     {-224, 78, 26, 78, 21, 0, 1, 1},
    {-420, -4, 0, -4, 21, 0, 1, 15},      {-242, -10, 8, -10, 21, 0, 15, 1},
    {532, 160, 272, 160, -21, 0, 1, 1},   {732, 182, 472, 182, -21, 0, 1, 1},
    {532, 200, 272, 200, -21, 0, 15, 15}, {732, 282, 472, 282, -21, 0, 15, 15},
    {532, 240, 272, 240, -21, 0, 30, 30}, {732, 384, 472, 384, -21, 0, 30, 30},
    {183, 340, 183, 222, 0, -21, 45, 45}, {183, 340, 183, 202, 0, -21, 15, 15},
    {147, 340, 147, 202, 0, -21, 1, 1},   {218, 340, 218, 202, 0, -21, 30, 30},
    {144, 340, 144, 246, 0, -21, 1, 1},   {528, 4, 400, 4, -21, 0, 1, 1},
    {272, 400, 272, 240, 0, -21, 1, 1},
};

FileMenu::FileMenu() {
    subState = 2;
    // The file about to start takes its health from its own slot and its start from its saved place,
    // never from the file played before.
    PlayerSharedHealth = 0;
    PlayerEntryCode = 0;
    for (size_t i = 0; i < kSlideCount; ++i) m_slides[i] = kSlideTable[i];
    GameData& data = GameData::Get();
    // The labels must be ready before Build, which reads them for the button texts. A slot that
    // fails SlotInUse is cleared, even if only one of its two conditions is missing. The loop ends
    // with file C as the current slot, which stays so until StartSlot or a copy selects another.
    for (uint8_t slot = 0; slot < kSlotCount; ++slot) {
        data.SetCurrentSlot(slot);
        FormatSlot(slot);
        if (SlotInUse(data, slot)) {
            m_labels[slot] = slotText[slot];
        } else {
            data.ClearSlot(slot);
            m_labels[slot] = kNewLabel;
        }
    }
    Build();
    SlideIn();
}

FileMenu::~FileMenu() {
    // The group goes with the base's list; the box was made here.
    if (m_box) qzUI::DestroyGroup(kBoxName);
}

void FileMenu::Build() {
    m_group = CreateGroup(kGroupName);
    if (m_group) {
        m_group->navigationSound = MenuWidgets::kNavigationSound;
        qzUIGroup::AddImage(m_group, 0.0f, kBank, "fileselect_bg", 0.0f);
        m_blackBanner = qzUIGroup::AddImage(m_group, -16.0f, kBank, "fileselect_black_banner", 7.25f);
        m_redBanner = qzUIGroup::AddImage(m_group, -20.25f, kBank, "fileselect_red_banner", 6.6f);
        for (const ButtonSpec& spec : kButtonSpecs) {
            qzUIButton* button =
                MenuWidgets::AddButton(m_group, spec.x, spec.y, kBank, spec.up, spec.down, spec.selected);
            m_buttons[spec.index] = button;
            if (button) button->SetTag(spec.index);
            if (!button || !IsSlot(spec.index)) continue;
            auto* text = new (std::nothrow)
                qzTextComponent(kLabelFont, kLabelSize, kWhite, m_labels[spec.index].c_str(), 0);
            if (!text) continue;
            text->SetLocalPosition({0.0f, 0.75f, -0.00001f});
            // A component the button refuses still belongs to this function and is deleted here.
            // m_labelTexts is set only for one that was taken, so SetButtonLabel can use null as
            // its test.
            if (button->AddComponent(text))
                m_labelTexts[spec.index] = text;
            else
                delete text;
        }
    }
    // Copied with its gaps: a button that could not be made stays as a null entry, so the later
    // ones keep their indices.
    buttons.assign(m_buttons, m_buttons + kButtonCount);

    m_box = MenuWidgets::MakeMessageBox(kBoxName, 1.5f, true);

    LinkButtons();
    // With no file in use there is nothing to copy or erase, so both buttons start disabled.
    if (!AnySlotInUse()) {
        SetButtonEnabled(kButton_Copy, false);
        SetButtonEnabled(kButton_Erase, false);
    }
    if (m_group) {
        m_group->Focus(false);
        Focus(kButton_FileA);
        MenuWidgets::AddBars(m_group);
    }
    OpenGui();
}

void FileMenu::LinkButtons() {
    for (int32_t index = 0; index < int32_t(kButtonCount); ++index) {
        qzUIButton* button = m_buttons[index];
        if (!button || index == kButton_Back) continue;
        // The directions run up, right, down, left, the column order of kLinks. A link to a button
        // that could not be made becomes null, just like kNone.
        for (int32_t direction = 0; direction < 4; ++direction) {
            const int32_t to = kLinks[index][direction];
            button->links[direction] = to == kNone ? nullptr : m_buttons[to];
        }
        button->linked = 1;
    }
}

void FileMenu::SlideIn() {
    SlideMenuRecordsIn(m_slides);
    if (m_blackBanner) m_blackBanner->tweenDelay = 0.225f;
    if (m_redBanner) m_redBanner->tweenDelay = 0.0f;
    // The delays stagger the arrival: file A starts at 0, file B at 0.075 and file C at 0.15, with
    // quit last at 0.3.
    for (int32_t index = 0; index < int32_t(kButtonCount); ++index)
        if (m_buttons[index]) m_buttons[index]->tweenDelay = kButtonDelays[index];
    for (qzUINode* node : {static_cast<qzUINode*>(m_blackBanner), static_cast<qzUINode*>(m_redBanner)})
        if (node) node->MoveBy(12.0f, 0.0f, kSlideSeconds, kEaseIn, nullptr);
    for (int32_t index = 0; index < int32_t(kButtonCount); ++index) {
        if (!m_buttons[index]) continue;
        if (IsSlot(index))
            m_buttons[index]->MoveBy(12.0f, 0.0f, kSlideSeconds, kEaseIn, nullptr);
        else
            m_buttons[index]->MoveBy(0.0f, 12.0f, kSlideSeconds, kEaseIn, nullptr);
    }
}

// Starts the way out but asks for no state itself; UpdateState sees the records reach their off
// state and calls Leave then. Disabling the group stops further button presses in the meantime,
// because UpdateState reads the buttons only while the group is enabled.
void FileMenu::StartExit() {
    SlideMenuRecordsOut(m_slides);
    if (m_blackBanner) m_blackBanner->MoveBy(-30.0f, 0.0f, kSlideSeconds, kEaseIn, nullptr);
    if (m_redBanner) m_redBanner->MoveBy(-14.4f, 0.0f, kSlideSeconds, kEaseIn, nullptr);
    for (int32_t index = 0; index < int32_t(kButtonCount); ++index) {
        if (!m_buttons[index]) continue;
        if (IsSlot(index))
            m_buttons[index]->MoveBy(-12.0f, 0.0f, kSlideSeconds, kEaseOut, nullptr);
        else
            m_buttons[index]->MoveBy(0.0f, -12.0f, kSlideSeconds, kEaseOut, nullptr);
    }
    if (m_group) m_group->ClearEnabled();
}

// The box answers 9 and 10 are valid for OnButton but have no button here, so they give null like
// every index out of range.
qzUIButton* FileMenu::Button(int32_t index) const {
    return index >= 0 && index < int32_t(kButtonCount) ? m_buttons[index] : nullptr;
}

MenuProbeFields FileMenu::Probe() const {
    MenuProbeFields fields = MenuScreen::Probe();
    fields.mode = mode;
    fields.choice = choice;
    return fields;
}

void FileMenu::OnEnterState() {
    // Music that is already playing is left alone, so coming in from a screen with the same track
    // does not restart it.
    if (subState == 2 && !Menu::MusicPlaying(kMusic)) Menu::PlayMusic(kMusic);
}

void FileMenu::Leave() {
    // The state byte is written, and the start saved, only when the stack takes the request.
    if (GameStateStack::Get().busy) return;
    GameData& data = GameData::Get();
    uint8_t state = kTitleState;
    // Only 0 to 2 are files. The neutral values 3 and 4 fail this test and match no exit either,
    // so Leave returns without touching the location.
    const bool starting = choice < kSlotCount;
    if (choice == kChoiceOptions)
        state = kOptionsState;
    else if (choice == kChoiceBack)
        state = kTitleState;
    else if (starting)
        state = StartSlot(choice);
    else
        return; // nothing chosen to leave for
    // Read only after StartSlot, which makes the chosen slot current and may write its first
    // level. A copy taken earlier would put the old location back over that.
    GameLocation location = data.Location();
    location.stateNumber = state;
    data.SetLocation(location);
    // Leave can run on many frames while the slides stay off. The latch limits the save to the
    // first of them, and UpdateState rearms it as soon as a record is no longer off.
    if (starting && !m_saveLatch) {
        Menu::SaveProgress();
        m_saveLatch = true;
    }
    m_leaving = Menu::RequestState(state) || m_leaving;
}

void FileMenu::UpdateState() {
    StepMenuSlides(m_slides);
    if (AllMenuSlidesIn(m_slides, MenuSlideRecord::kState_Off))
        Leave();
    else
        m_saveLatch = false;

    const bool groupEnabled = m_group && (m_group->flags & qzUINode::kFlagEnabled);
    bool quitPressed = false;
    if (groupEnabled)
        for (int32_t index = 0; index < int32_t(kButtonCount); ++index) {
            if (!m_buttons[index] || !(m_buttons[index]->flags & qzUINode::kFlagPressed)) continue;
            // OnButton has no case for quit, so the press is only remembered here and acted on in
            // the kMode_Play case below. In the erase and copy modes it has no effect.
            if (index == kButton_Quit) quitPressed = true;
            OnButton(index);
        }

    const MenuInputFrame input = Menu::ReadInput();
    // Escape or back on an open box answer it as its No does; that press then goes no further (back
    // on the buttons would leave for the title).
    bool boxCancelled = false;
    switch (mode) {
    case kMode_EraseBox:
    case kMode_CopyBox:
    case kMode_QuitBox:
        if (qzUIMessageBox::result == qzUIMessageBox::kResult_Pending &&
            (input.keyPressed[MenuWidgets::kKeyEscape] || (GameTick::Get().newlyPressed & kButton_Cancel))) {
            qzUIMessageBox::result = qzUIMessageBox::kResult_No;
            qzUIMessageBox::answered = 1;
            boxCancelled = true;
        }
        if (qzUIMessageBox::result == qzUIMessageBox::kResult_Pending) break;
        if (qzUIMessageBox::result == qzUIMessageBox::kResult_Yes) {
            // Noted before the answer is handled, since OnButton resets mode for the other boxes.
            // A confirmed quit returns early and leaves the menu disabled behind the box.
            const bool quitting = mode == kMode_QuitBox;
            OnButton(kButton_BoxYes);
            if (quitting) return;
        } else {
            OnButton(kButton_BoxNo);
            Menu::PlaySound(kSoundSelect);
        }
        EnableAllButtons();
        if (m_group) {
            m_group->Focus(false);
            m_group->SetEnabled();
        }
        if (m_box) {
            m_box->ClearEnabled();
            m_box->MoveBy(-128.0f, 0.0f, MenuWidgets::kBoxSeconds, MenuWidgets::kBoxEase, nullptr);
        }
        // EnableAllButtons has just switched these two on regardless of the files. They are tested
        // again because the answer may have erased the last file in use.
        SetButtonEnabled(kButton_Copy, AnySlotInUse());
        SetButtonEnabled(kButton_Erase, AnySlotInUse());
        break;
    case kMode_Play:
        // Escape acts on its press, not on every frame it is held.
        if (input.keyPressed[MenuWidgets::kKeyEscape] || quitPressed) {
            if (quitPressed) Menu::PlaySound(kSoundSelect);
            ShowMessageBox(kQuitText);
            mode = kMode_QuitBox;
        }
        break;
    default:
        break;
    }

    // A box opened earlier in this same update has disabled the group, so the press that opened it
    // ends here and is not taken as a cancel as well.
    if (boxCancelled || !m_group || !(m_group->flags & qzUINode::kFlagEnabled)) return;
    const uint16_t pressed = GameTick::Get().newlyPressed;
    // Interact or pause pressed in the same frame wins over cancel.
    if (pressed & (kButton_Interact | kButton_Pause)) return;
    if (!(pressed & kButton_Cancel)) return;
    // Cancel steps back by repeating the button that began the mode: a second Erase or Copy call
    // returns to kMode_Play. Only from kMode_Play does it leave the screen.
    if (mode == kMode_Play)
        OnButton(kButton_Back);
    else if (mode == kMode_Erase)
        OnButton(kButton_Erase);
    else if (mode == kMode_CopyFrom || mode == kMode_CopyTo)
        OnButton(kButton_Copy);
}

void FileMenu::OnButton(int32_t index) {
    // Back is final: once chosen, no later press or box answer can replace it. While the state
    // stack is busy, presses are dropped rather than kept for later.
    if (choice == kChoiceBack || GameStateStack::Get().busy) return;
    GameData& data = GameData::Get();
    if (IsSlot(index)) {
        const uint8_t slot = uint8_t(index);
        // Copying relies on this shift. Picking A and then B moves choice from 3 to 0 to 1 and
        // leaves previousChoice at 0, so the Yes answer copies slot 0 onto slot 1.
        previousChoice = choice;
        choice = slot;
        Menu::PlaySound(kSoundSelect);
        switch (mode) {
        case kMode_Play:
            StartExit();
            break;
        case kMode_Erase:
            ShowMessageBox(kEraseText);
            mode = kMode_EraseBox;
            break;
        case kMode_CopyFrom:
            mode = kMode_CopyTo;
            // Every slot but the source becomes a possible target, including the empty ones that
            // were disabled while the source was being picked.
            for (int32_t other = 0; other < int32_t(kSlotCount); ++other)
                SetButtonEnabled(other, other != slot);
            Focus(slot == 0 ? kButton_FileB : kButton_FileA);
            break;
        case kMode_CopyTo:
            ShowMessageBox(SlotInUse(data, slot) ? kOverwriteText : kCopyText);
            mode = kMode_CopyBox;
            break;
        default:
            break;
        }
        return;
    }
    switch (index) {
    case kButton_Erase:
        if (mode == kMode_Play) {
            mode = kMode_Erase;
            Menu::PlaySound(kSoundSelect);
            if (m_buttons[kButton_Erase]) m_buttons[kButton_Erase]->ClearEnabled();
            SetButtonEnabled(kButton_Copy, false);
            SetButtonEnabled(kButton_Options, false);
            // Empty slots cannot be erased, so they are disabled until EnableAllButtons runs at
            // the end of the mode.
            for (uint8_t slot = 0; slot < kSlotCount; ++slot)
                if (!SlotInUse(data, slot)) SetButtonEnabled(slot, false);
            Focus(FirstPlayedSlot(kButton_FileA));
            // The neutral value drops any earlier pick, so a file chosen before cannot be taken
            // for the one to erase.
            choice = kChoiceEraseNeutral;
        } else if (mode == kMode_Erase) {
            mode = kMode_Play;
            Menu::PlaySound(kSoundCancel);
            EnableAllButtons();
            Focus(kButton_Erase);
            choice = kChoiceEraseNeutral;
        }
        break;
    case kButton_Copy:
        if (mode == kMode_Play) {
            mode = kMode_CopyFrom;
            Menu::PlaySound(kSoundSelect);
            SetButtonEnabled(kButton_Erase, false);
            SetButtonEnabled(kButton_Options, false);
            if (m_buttons[kButton_Copy]) m_buttons[kButton_Copy]->ClearEnabled();
            for (uint8_t slot = 0; slot < kSlotCount; ++slot)
                if (!SlotInUse(data, slot)) SetButtonEnabled(slot, false);
            const int32_t first = FirstPlayedSlot(kNone);
            if (first != kNone) Focus(first);
            choice = kChoiceCopyNeutral;
        } else if (mode == kMode_CopyFrom || mode == kMode_CopyTo) {
            mode = kMode_Play;
            Menu::PlaySound(kSoundCancel);
            EnableAllButtons();
            Focus(kButton_Copy);
            choice = kChoiceCopyNeutral;
        }
        break;
    case kButton_Options:
        previousChoice = choice;
        choice = kChoiceOptions;
        Menu::PlaySound(kSoundSelect);
        // Options starts the exit only from kMode_Play, whereas back below does so in whatever
        // mode the screen is.
        if (mode == kMode_Play) StartExit();
        break;
    case kButton_Back:
        choice = kChoiceBack;
        Menu::PlaySound(kSoundBack);
        StartExit();
        break;
    case kButton_BoxNo: {
        MenuWidgets::Untint(m_group);
        EnableAllButtons();
        // The flag is read from the high byte of the slot's little-endian 16-bit word, where 0x40
        // is the same bit as 0x4000 in SlotInUse. For slot 1 that is byte 3 from the start of the
        // words.
        const uint8_t* block = data.Block();
        auto started = [&](uint8_t slot) {
            return (block[GameData::kGemWordOffset + 2 * slot + 1] & 0x40) != 0; // bit 14
        };
        int32_t focus = started(0) ? kButton_FileA : started(1) ? kButton_FileB : kButton_FileA;
        // mode still names the box that was open, so it has to be read before the reset below.
        // After a quit box the focus stays on a file.
        if (mode == kMode_EraseBox) focus = kButton_Erase;
        if (mode == kMode_CopyBox) focus = kButton_Copy;
        Focus(focus);
        mode = kMode_Play;
        break;
    }
    case kButton_BoxYes:
        MenuWidgets::Untint(m_group);
        if (mode == kMode_QuitBox) {
            // The mode stays kMode_QuitBox and the answer stays Yes, so later updates can come
            // here again; the flag keeps it to one quit request.
            if (!m_quitRequested) Menu::RequestQuit(3);
            m_quitRequested = true;
            return;
        }
        if (mode == kMode_EraseBox && choice < kSlotCount) {
            Menu::PlaySound(kSoundErased);
            data.ClearSlot(choice);
            Menu::SaveProgress();
            FormatSlot(choice);
            SetButtonLabel(choice, kNewLabel);
            Focus(choice);
        } else if (mode == kMode_CopyBox && choice < kSlotCount && previousChoice < kSlotCount) {
            // previousChoice is the source and choice the target. The target also becomes the
            // current slot, and its label is rebuilt from the copied play time.
            Menu::PlaySound(kSoundCopied);
            data.CopySlot(previousChoice, choice);
            Menu::SaveProgress();
            data.SetCurrentSlot(choice);
            FormatSlot(choice);
            SetButtonLabel(choice, slotText[choice]);
            Focus(choice);
        }
        mode = kMode_Play;
        break;
    default:
        break;
    }
}

void FileMenu::EnableAllButtons() {
    for (int32_t index = 0; index <= kButton_Back; ++index) SetButtonEnabled(index, true);
}

void FileMenu::SetButtonEnabled(int32_t index, bool enabled) {
    if (qzUIButton* button = Button(index)) ApplyButtonEnabled(*button, enabled);
}

void FileMenu::ShowMessageBox(const char* text) {
    // The answer is shared by all message boxes, so it is reset before the box opens; otherwise
    // UpdateState would take the previous box's answer for this one. Darkening and disabling the
    // group are undone separately: OnButton removes the tint, and UpdateState enables the group
    // again.
    qzUIMessageBox::result = qzUIMessageBox::kResult_Pending;
    qzUIMessageBox::answered = 0;
    MenuWidgets::OpenMessageBox(m_box, text);
    if (m_group) {
        MenuWidgets::Darken(m_group);
        m_group->ClearEnabled();
    }
    if (m_box) m_box->navigationSound = MenuWidgets::kNavigationSound;
}

void FileMenu::SetButtonLabel(int32_t index, const char* text) {
    if (!IsSlot(index) || !text) return;
    m_labels[index] = text;
    if (m_labelTexts[index]) m_labelTexts[index]->SetText(nullptr, kLabelFont, kLabelSize, kWhite, text);
}

void FileMenu::Focus(int32_t index) {
    if (m_group && Button(index)) m_group->SetFocus(Button(index));
}

bool FileMenu::AnySlotInUse() const {
    for (uint8_t slot = 0; slot < kSlotCount; ++slot)
        if (SlotInUse(GameData::Get(), slot)) return true;
    return false;
}

int32_t FileMenu::FirstPlayedSlot(int32_t fallback) const {
    const uint8_t* block = GameData::Get().Block();
    for (uint8_t slot = 0; slot < kSlotCount; ++slot) {
        uint32_t time = 0;
        // Each play time is a 32-bit value, so slot 2 lies 8 bytes in. Copying the bytes avoids
        // relying on the block's alignment.
        std::memcpy(&time, block + GameData::kPlayTimeOffset + 4 * slot, sizeof time);
        if (time != 0) return slot;
    }
    return fallback;
}

void FileMenu::FormatSlot(uint8_t slot) {
    uint32_t time = 0;
    std::memcpy(&time, GameData::Get().Block() + GameData::kPlayTimeOffset + 4 * slot, sizeof time);
    std::snprintf(slotText[slot], sizeof slotText[slot], "%s", FormatPlayTime(time).c_str());
}

bool FileMenu::SlotInUse(const GameData& data, uint8_t slot) {
    const uint8_t* block = data.Block();
    uint16_t word = 0;
    uint32_t time = 0;
    std::memcpy(&word, block + GameData::kGemWordOffset + 2 * slot, sizeof word);
    std::memcpy(&time, block + GameData::kPlayTimeOffset + 4 * slot, sizeof time);
    // Both are needed: a file that was started but has no play time yet still counts as empty, and
    // is shown as new.
    return (word & 0x4000) && time != 0;
}

std::string FileMenu::FormatPlayTime(uint32_t frames) {
    const uint32_t hours = frames / kFramesPerHour;
    // Minutes wrap at 60 and leftover frames are cut off: 1000000 frames give 4 hours and 277
    // total minutes, of which 37 remain, so the text is "04:37". With 123 hours, hours / 10 prints
    // as 12 and the text begins "123:".
    const uint32_t minutes = (frames / kFramesPerMinute) % 60;
    char text[32];
    std::snprintf(text, sizeof text, "%u%u:%u%u", hours / 10, hours % 10, minutes / 10, minutes % 10);
    return text;
}

uint8_t FileMenu::StartSlot(uint8_t slot) {
    GameData& data = GameData::Get();
    // Must come first, because the location, the started mark and the play time below are all
    // taken without a slot number and so apply to the current one.
    data.SetCurrentSlot(slot);
    GameLocation location = data.Location();
    // Level 255 marks a slot that has no place saved yet. A file with a saved level keeps its
    // location untouched.
    if (location.levelIndex == 255) {
        location.levelIndex = kFirstLevel;
        location.room = 0;
        location.playfield = 1;
        data.SetLocation(location);
    }
    data.MarkSlotStarted();
    const SaveData* save = SaveGame::Data();
    // Zero play time is what makes a file new here, so a file already played skips the mode select
    // even after the unlock.
    if (save && save->magicModeUnlocked && data.PlayTime() == 0) return kModeSelectState;
    Menu::ShowCursor(false);
    return kFirstAreaState;
}

void FileMenu::Install() {
    MenuEngine::RegisterScreen(kScreenType, []() -> MenuScreen* { return new (std::nothrow) FileMenu(); });
}
