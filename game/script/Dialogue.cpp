/*
 * Plays conversations out of a table: StartConversation turns numbered sections into queued text
 * boxes, and the first of them opens the box, the portraits and the hidden buttons. Update then
 * steps pageState once per frame: portraits and frame slide in, pages turn, a change of character
 * slides everything out and in again, and an emptied queue leads through an optional choice to
 * Close. GUI elements are found by id, sprites sit in slots shared with the level's layer.
 * finished stays up until the scripts have run once, and answer with it.
 */
#include "game/script/Dialogue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/qzEngineServices.h"
#include "engine/core/qzLog.h"
#include "engine/core/qzServices.h"
#include "engine/resource/qzResourceManager.h"
#include "game/core/GameSoundPlayer.h"
#include "game/core/HashNodeCache.h"
#include "game/gfx/GuiManager.h"
#include "game/progress/AchievementTable.h"
#include "game/progress/GameData.h"
#include "game/script/DialogueTextBox.h"
#include "game/script/PortraitTable.h"
#include "game/world/EnvBase.h"
#include "game/world/GameEntity.h"
#include "game/world/GameTick.h"

namespace {

constexpr float kTwoPi = 6.28318530718f;
constexpr float kGuiScale = 0.3f, kButtonScale = 0.204f, kPortraitScale = 0.18f;
constexpr float kPortraitTextureWidth = 480.0f; // the element's; the GUI kit keeps no texture sizes
constexpr float kPortraitY = 96.0f;
constexpr int32_t kBoxX = 8, kBoxY = 224;
// RemoveAllElements clears exactly these ids, so an element added under a new id has to be listed
// here or it stays on screen after the conversation.
constexpr uint32_t kElementIds[] = {
    Dialogue::kId_RightPortrait, Dialogue::kId_LeftPortrait, Dialogue::kId_Frame,
    Dialogue::kId_Arrow,         Dialogue::kId_Yes,          Dialogue::kId_No,
    Dialogue::kId_YesLabel,      Dialogue::kId_NoLabel,      Dialogue::kId_Pointer};

// Without a resource manager every name counts as missing.
bool InIndex(const char* name) {
    qzResourceManager* manager = qzServices::ResourceManager();
    return manager && manager->HasHandle(name);
}

} // namespace

DialogueSprite::DialogueSprite(EntityEnvironment* environment, uint32_t animationAsset, uint32_t paletteAsset)
    : GameEntity(environment, nullptr, animationAsset, paletteAsset) {
    tileContacts = 0;
    ignoreShade = 1;
}

// The layer's list may delete the sprite first; the owner then has to empty its slot, or
// DeleteSprite would delete it a second time.
DialogueSprite::~DialogueSprite() {
    if (owner) owner->ForgetSprite(this);
}

Dialogue::Dialogue(EntityEnvironment* environment)
    : DialogueManager(environment), TextBoxManager(environment) {
    fontName = DialogueTextBox::kFontName;
}

Dialogue::~Dialogue() {
    conversationOpen = 0;
    DeleteSprites();
    RemoveAllElements();
    DeleteAllBoxes();
    // The view reads the table, so it closes before the table is released.
    m_view.Close();
    m_table.Release();
}

void Dialogue::Install() {
    DialogueManager::InstallMaker(&Make);
}

std::unique_ptr<DialogueManager> Dialogue::Make(EntityEnvironment* environment) {
    return std::make_unique<Dialogue>(environment);
}

float Dialogue::LayoutWidth() const {
    return layout == kLayout_Tablet ? 512.0f : layout == kLayout_Wide ? 568.0f : 256.0f;
}

// ---- elements and sprites ----

GuiOverlay* Dialogue::AddImage(uint32_t id, const char* texture, float x, float y, float width, float height,
                               float scale) {
    // Looked up on first use in each conversation, because RemoveAllElements drops it. Null is
    // returned when there is no GUI, and callers have to allow for that.
    if (!m_gui) m_gui = GuiManager::Current();
    if (!m_gui) return nullptr;
    GuiOverlay* element = m_gui->Find(id);
    // An element already there is reused, and the lines below reset its flip, scale and visibility
    // so nothing is left over from its last use. Its width and height stay as first made.
    if (!element) element = m_gui->AddImage(id, texture, x, y, width, height);
    element->content = texture;
    element->x = x;
    element->y = y;
    element->scaleX = element->scaleY = scale;
    element->flipped = false;
    element->visible = true;
    return element;
}

void Dialogue::AddLabel(uint32_t id, const char* text, float x) {
    // Does not look the GUI up itself, so an AddImage call has to come first. A label that already
    // exists is left alone.
    if (!m_gui || m_gui->Find(id)) return;
    GuiOverlay* label =
        m_gui->AddText(id, text, x, 248.0f, 320.0f, 64.0f, GuiManager::kGlyphFont36, TextBox::kLabelColour);
    label->scaleX = label->scaleY = kGuiScale;
}

void Dialogue::RemoveElement(uint32_t id) {
    if (m_gui) m_gui->RemoveOverlay(id);
}

void Dialogue::RemoveAllElements() {
    for (uint32_t id : kElementIds) RemoveElement(id);
    // These hold pointers to the overlays just removed, so they are cleared in the same step.
    for (Portrait& portrait : m_portraits) portrait = Portrait{};
    m_frame = nullptr;
    m_gui = nullptr;
}

// Without the art the sprite is still made, hidden and with asset 0, because IsIdle, BoxRect and
// PlaceMarkers go by whether the box sprite exists.
std::unique_ptr<DialogueSprite> Dialogue::MakeSprite(bool selection, uint32_t frame) {
    const bool art = InIndex(selection ? kSelectionAnimation : kBoxAnimation) && InIndex(kPalette);
    auto sprite = std::make_unique<DialogueSprite>(
        environment, art ? (selection ? kSelectionAsset : kBoxAsset) : 0u, art ? kPaletteAsset : 0u);
    sprite->paletteRow = kPaletteRow;
    if (!selection) sprite->SetFrame(frame);
    if (!art) sprite->flags |= Entity2D::kFlag_Hidden;
    return sprite;
}

void Dialogue::CreateSprite(Sprite which, bool selection, uint32_t frame, int32_t x, int32_t y) {
    // Kept relative to the camera. For a sprite that already exists the call only moves it, and
    // the frame argument has no effect.
    m_spriteAt[which] = FixedVec2{FixedFromInt(x), FixedFromInt(y)};
    if (!m_sprites[which]) {
        std::unique_ptr<DialogueSprite> sprite = MakeSprite(selection, frame);
        if (!sprite) return;
        sprite->owner = this;
        m_sprites[which] = sprite.release();
        // Drawn by the heroine's layer; without one the sprite only stands for the box.
        auto* env = dynamic_cast<EnvBase*>(environment);
        if (env && env->playerEntity && env->playerEntity->layer)
            env->playerEntity->layer->AppendEffect(m_sprites[which]);
    }
    PlaceSprites();
}

// Adds the camera's position each frame so the sprites keep their place on screen: with the camera
// at pixel 100,50 the box at 8,224 goes to 108,274. Both positions are set alike, so following the
// camera does not count as movement.
void Dialogue::PlaceSprites() {
    auto* env = dynamic_cast<EnvBase*>(environment);
    const FixedVec2 origin = env && env->camera ? env->camera->position : FixedVec2{};
    for (uint32_t i = 0; i < kSpriteCount; ++i) {
        if (!m_sprites[i]) continue;
        const FixedVec2 at{origin.x + m_spriteAt[i].x, origin.y + m_spriteAt[i].y};
        m_sprites[i]->position = m_sprites[i]->previousPosition = at;
    }
}

void Dialogue::ForgetSprite(DialogueSprite* sprite) {
    for (DialogueSprite*& slot : m_sprites)
        if (slot == sprite) slot = nullptr;
}

void Dialogue::DeleteSprite(Sprite which) {
    DialogueSprite* sprite = m_sprites[which];
    if (!sprite) return;
    // The slot and the owner are cleared first so the destructor does not call back, and the
    // sprite leaves its list before it is deleted.
    m_sprites[which] = nullptr;
    sprite->owner = nullptr;
    if (sprite->ownerList) sprite->ownerList->Remove(sprite);
    delete sprite;
}

void Dialogue::DeleteSprites() {
    for (uint32_t i = 0; i < kSpriteCount; ++i) DeleteSprite(Sprite(i));
}

void Dialogue::PlaceMarkers() {
    // Moves only markers that exist, so an advance marker taken away by SetAutoAdvance does not
    // come back.
    if (!m_sprites[kSprite_Box]) return;
    const int32_t x = int32_t(m_spriteAt[kSprite_Box].x / kFixedOne),
                  y = int32_t(m_spriteAt[kSprite_Box].y / kFixedOne);
    if (m_sprites[kSprite_Answer])
        CreateSprite(kSprite_Answer, false, 1, x + (speaker == 2 ? 180 : 30), y + 3);
    if (m_sprites[kSprite_Advance]) {
        // The rounded sine gives -1, 0 or 1, one round taking about 63 frames; at frameCounter 16
        // it is 1, which puts the marker at y 224 + 38 + 1 = 263.
        const int32_t bob = int32_t(std::lround(std::sin(float(frameCounter) / 10.0f)));
        CreateSprite(kSprite_Advance, false, 2, x + 220, y + 38 + bob);
    }
}

bool Dialogue::BoxRect(TextBoxRect* out) const {
    DialogueSprite* box = m_sprites[kSprite_Box];
    if (!box || !out) return false;
    CollisionBox collision;
    box->GetCollisionBox(collision, 0);
    *out = TextBoxRect{collision.left, collision.top, collision.right, collision.bottom};
    return true;
}

void Dialogue::SetHighlight(bool no) {
    // Stored before the GUI test, since HandleInput takes the answer from it even when there are
    // no buttons to redraw.
    highlightNo = no ? 1 : 0;
    if (!m_gui) return;
    if (GuiOverlay* yes = m_gui->Find(kId_Yes)) yes->content = no ? "yes_up.tex" : "yes_selected.tex";
    if (GuiOverlay* element = m_gui->Find(kId_No)) element->content = no ? "no_selected.tex" : "no_up.tex";
}

// ---- portraits ----

void Dialogue::CreatePortrait(Side side, const std::string& texture) {
    if (texture.empty()) return;
    Portrait& p = m_portraits[side];
    p = Portrait{};
    p.texture = texture;
    // 0.3 * 480 = 144. In the 256 wide layout the right portrait slides from 272 to 169.6; the
    // left one slides from -160 to 0 in every layout.
    p.width = kGuiScale * kPortraitTextureWidth;
    if (side == kRight) {
        p.start = LayoutWidth() + 16.0f;
        p.target = LayoutWidth() - 0.6f * p.width;
    } else {
        p.start = -p.width - 16.0f;
        p.target = 0.0f;
    }
    p.x = p.start;
    p.speed = 10.0f;
    p.element = AddImage(side == kRight ? kId_RightPortrait : kId_LeftPortrait, texture.c_str(), p.x,
                         kPortraitY, 480.0f, 100.0f, kPortraitScale);
    if (!p.element) {
        p = Portrait{};
        return;
    }
    p.element->SetScreenX(p.x);
    // AddImage has just reset the flip, so this comes after it.
    if (side == kLeft) p.element->flipped = true;
}

// Changes the picture only; position, speed and any slide under way carry on.
void Dialogue::ReplacePortrait(Side side, const std::string& texture) {
    Portrait& p = m_portraits[side];
    p.texture = texture;
    if (p.element) p.element->content = texture;
}

void Dialogue::RemovePortrait(Side side) {
    RemoveElement(side == kRight ? kId_RightPortrait : kId_LeftPortrait);
    m_portraits[side] = Portrait{};
}

// pending names the portrait that takes the side once this one is out; empty leaves the side bare.
void Dialogue::StartLeaving(Side side, const std::string& pending) {
    Portrait& p = m_portraits[side];
    if (!p.element) return;
    p.leaving = true;
    p.pending = pending;
}

bool Dialogue::SlidePortraitIn(Side side) {
    Portrait& p = m_portraits[side];
    // True means there is nothing left to wait for; a speed of zero marks a portrait at rest.
    if (!p.element || p.leaving || p.speed == 0.0f) return true;
    const float direction = p.target >= p.start ? 1.0f : -1.0f;
    float step = 10.0f;
    // Steps of 10 until 95% of the width is covered, then each step is 0.7 of the last but at
    // least 0.5. The left portrait is at -20 after 14 steps, slows through 7, 4.9, 3.43 and so on,
    // and is set to 0 on the 20th. The right one has only 102.4 to go, never reaches the slow part
    // and arrives on the 11th.
    if (std::fabs(p.x - p.start) >= 0.95f * p.width) {
        p.speed = std::max(p.speed * 0.7f, 0.5f);
        step = p.speed;
    }
    p.x += direction * step;
    const bool arrived = direction > 0 ? p.x >= p.target : p.x <= p.target;
    if (arrived) {
        p.x = p.target;
        p.speed = 0.0f;
    }
    p.element->SetScreenX(p.x);
    return arrived;
}

bool Dialogue::SlidePortraitOut(Side side) {
    Portrait& p = m_portraits[side];
    if (!p.element || !p.leaving) return true;
    const float direction = p.start >= p.target ? 1.0f : -1.0f;
    // Starts from rest at 0.5 and grows by 1.3 a frame. A portrait caught while still sliding in
    // keeps its speed and turns back from where it is.
    if (p.speed == 0.0f) {
        p.speed = 0.5f;
        p.x = p.target;
    }
    p.x += direction * p.speed;
    p.speed *= 1.3f;
    p.element->SetScreenX(p.x);
    const bool gone = direction > 0 ? p.x > p.start : p.x < p.start;
    if (!gone) return false;
    // Copied first, because RemovePortrait resets the record that holds it. The new portrait waits
    // off screen at its start until SlidePortraitIn runs.
    const std::string pending = p.pending;
    RemovePortrait(side);
    CreatePortrait(side, pending);
    return true;
}

bool Dialogue::PortraitsAtRest() const {
    for (const Portrait& p : m_portraits)
        if (p.element && p.speed != 0.0f) return false;
    return true;
}

// ---- the frame ----

bool Dialogue::SlideFrameIn() {
    if (!m_frame) return true;
    // Reached on every frame the frame is in; ActivateCurrent shows a page only if it is not
    // already in the active list.
    if (frameY >= kFrameShown) {
        ActivateCurrent();
        return true;
    }
    // Once per slide. This is also where the speed is set, so SlideFrameOut has to clear
    // slideSoundPlayed or the next slide in would start at speed 0 and not move.
    if (!slideSoundPlayed) {
        PlaySoundEffect(kSlideSound);
        slideSoundPlayed = true;
        frameSpeed = 10.0f;
    }
    frameY += frameSpeed;
    // The floor of 0.5 keeps the frame moving, since the page is not shown before it arrives.
    if (frameY < -112.0f)
        frameSpeed = std::max(frameSpeed * (1.0f - 0.7f * qzEngineServices::FrameStep()), 0.5f);
    const bool in = frameY >= kFrameShown;
    if (in) {
        frameY = kFrameShown;
        frameSpeed = 0.0f;
        if (m_gui)
            if (GuiOverlay* arrow = m_gui->Find(kId_Arrow)) arrow->visible = true;
        ActivateCurrent();
    }
    m_frame->SetScreenY(frameY);
    return in;
}

bool Dialogue::SlideFrameOut() {
    if (m_gui)
        for (uint32_t id : {kId_Yes, kId_No, kId_Arrow})
            if (GuiOverlay* element = m_gui->Find(id)) element->visible = false;
    // Already out counts as done, which lets UpdatePages call this every frame while the portraits
    // are still leaving.
    if (!m_frame || frameY <= kFrameHidden) return true;
    if (frameSpeed <= 0.0f) frameSpeed = 0.5f;
    frameY -= frameSpeed;
    frameSpeed = std::min(frameSpeed * (1.0f + 9.3f * qzEngineServices::FrameStep()), 10.0f);
    const bool out = frameY < kFrameHidden;
    if (out) {
        frameY = kFrameHidden;
        frameSpeed = 0.0f;
        slideSoundPlayed = false;
    }
    m_frame->SetScreenY(frameY);
    return out;
}

void Dialogue::ActivateCurrent() {
    // A manager in the active link means the box is already in that list, and Show is not
    // repeated.
    if (m_current && !m_current->links[TextBox::kList_Active].manager) m_current->Show();
}

// ---- pages ----

void Dialogue::OpenBox() {
    const float o = LayoutOffset();
    frameY = kFrameHidden;
    frameSpeed = 0.0f;
    slideSoundPlayed = false;
    m_frame =
        AddImage(kId_Frame, "textboxes_textbox_2x.tex", o + 160.0f, kFrameHidden, 320.0f, 70.0f, kGuiScale);
    if (m_frame) m_frame->SetScreenY(frameY);
    CreateSprite(kSprite_Box, false, 0, kBoxX, kBoxY);
    arrowBaseY = 268.0f;
    if (GuiOverlay* arrow = AddImage(kId_Arrow, "textboxes_arrow_btn_up_2x.tex", o + 332.0f, arrowBaseY,
                                     1024.0f, 1024.0f, kGuiScale))
        arrow->visible = false;
    CreateSprite(kSprite_Advance, false, 2, kBoxX + 220, kBoxY + 42);
}

void Dialogue::QueuePage(const char* text, const std::string& right, const std::string& left,
                         uint8_t pageSpeaker, uint8_t rightNew, uint8_t leftNew, uint8_t ownsText,
                         bool recordOnFirst) {
    // Taken before pageState changes. Only the page that finds the dialogue idle opens the box and
    // makes portraits and buttons; later pages just join the queue.
    const bool first = pageState == kPage_Idle;
    if (first) {
        OpenBox();
        speaker = pageSpeaker;
        pageState = kPage_Opening;
        if (recordOnFirst) CreateSprite(kSprite_Record, true, 0, 144, 42);
    }
    auto* box =
        new DialogueTextBox(environment, this, text, right, left, pageSpeaker, rightNew, leftNew, ownsText);
    box->owner = this;
    // The queue holds the box from here; NextPage or DeleteAllBoxes deletes it.
    Enqueue(box, false);
    if (!first) return;
    m_current = box;
    CreatePortrait(kRight, right);
    CreatePortrait(kLeft, left);
    const float o = LayoutOffset();
    // The buttons and the pointer are made hidden with the first page, so a question later on only
    // has to make them visible.
    if (GuiOverlay* yes = AddImage(kId_Yes, "yes_up.tex", o + 272.0f, 184.0f, 112.0f, 112.0f, kButtonScale))
        yes->visible = false;
    if (GuiOverlay* no = AddImage(kId_No, "no_up.tex", o + 190.0f, 184.0f, 64.0f, 64.0f, kButtonScale))
        no->visible = false;
    if (GuiOverlay* pointer =
            AddImage(kId_Pointer, "mouse_cursor.tex", 0.0f, 241.0f, 112.0f, 112.0f, kGuiScale))
        pointer->visible = false;
    CreateSprite(kSprite_Answer, false, 1, kBoxX + (speaker == 2 ? 180 : 30), kBoxY + 3);
}

void Dialogue::StartDialog(const char* text, const std::string& right, const std::string& left,
                           uint8_t pageSpeaker, uint8_t rightNew, uint8_t leftNew) {
    qzPrintf("::StartDialog: %s\n", text ? text : "");
    // Each plain page queued resets the auto-advance, so SetAutoAdvance has to be called after the
    // pages are queued.
    autoAdvance = 0;
    frameCounter = 0;
    buttonAdvanceOff = 0;
    conversationOpen = 1;
    SetMusicVolume(kMusicLowered);
    // Pages after a question are not shown.
    if (choicePending) return;
    QueuePage(text, right, left, pageSpeaker, rightNew, leftNew, 0, false);
}

void Dialogue::ShowYesNoPage(const char* text, const std::string& right, const std::string& left,
                             uint8_t pageSpeaker, uint8_t rightNew, uint8_t leftNew, int32_t isYesNo) {
    SetHighlight(true);
    conversationOpen = 1;
    if (choicePending) return;
    // Set as soon as the question is queued, which is what makes the pages after it drop out.
    choicePending = 1;
    answer = isYesNo == 1 ? 0 : 1;
    QueuePage(text, right, left, pageSpeaker, rightNew, leftNew, 1, true);
    // Repeated because QueuePage may just have made both buttons with their unselected pictures.
    SetHighlight(true);
}

void Dialogue::ShowTimerPage(const char* text, const std::string& right, const std::string& left,
                             uint8_t pageSpeaker, uint8_t rightNew, uint8_t leftNew) {
    SetHighlight(true);
    conversationOpen = 1;
    if (choicePending) return;
    const std::string page = std::string(text ? text : "") +
                             TimerRecordLine(GameData::Get().TimerRecord(), pageState == kPage_Idle);
    QueuePage(page.c_str(), right, left, pageSpeaker, rightNew, leftNew, 0, true);
    SetHighlight(true);
}

std::string Dialogue::TimerRecordLine(uint32_t t, bool firstPage) {
    // 3600 ticks make a minute: 5430 gives 1 minute, 30 seconds and 30 ticks, which is 50
    // hundredths, so 1:30.50 on a first page and 1:30:50 on a later one. Minutes keep one digit,
    // so 36000 reads as 0.
    const uint32_t minutes = t / 3600 % 10, seconds = t / 60 % 60, hundredths = t % 60 * 100 / 60;
    char line[96];
    snprintf(line, sizeof line,
             firstPage ? " Current Record: %d:%d%d.%d%d left on the timer!"
                       : " Current Record: %d:%d%d:%d%d left on the timer!",
             int(minutes), int(seconds / 10), int(seconds % 10), int(hundredths / 10), int(hundredths % 10));
    return line;
}

void Dialogue::StartConversation(uint32_t id) {
    lastConversation = id;
    ++conversationsStarted;
    // A new conversation takes over from a signal nobody read.
    finished = 0;
    m_scriptsRan = false;
    // Close and a skip switch the choice off, so each conversation turns it on again.
    choiceInput = 1;
    qzResourceManager* manager = qzServices::ResourceManager();
    qzResourceHandle* handle = manager ? manager->Acquire(kTable) : nullptr;
    if (handle) {
        uint32_t size = 0;
        LoadedData(handle, &size);
    }
    // The view may still be reading the last conversation's table, so it closes before that table
    // is replaced.
    m_view.Close();
    m_table.Hold(manager, handle);
    if (!handle || !m_view.Open(handle)) {
        qzPrintf("Dialogue::StartConversation : no table %s for conversation %u\n", kTable, id);
        return;
    }
    // The heroine's portraits follow the costume she wears now.
    if (auto* env = dynamic_cast<EnvBase*>(environment); env && env->player)
        summerCostume = env->player->WearsSummerCostume();
    const bool tablet = layout == kLayout_Tablet;
    auto number = [this](const char* section, const char* key) {
        // Text that is not a number gives 0, so such a flag reads as off. The clamp matters where
        // long is wider than 32 bits.
        const long value = strtol(m_view.Lookup(section, key), nullptr, 10);
        return int32_t(std::clamp<long>(value, INT32_MIN, INT32_MAX));
    };
    answer = 0;
    uint32_t pages = 0;
    // The conversation's id is the number of its first section: 40 reads sections 40, 41 and so
    // on. The section marked ConversationEnd stops the loop and is not shown itself; a missing
    // section or kMaxPages stops it too.
    for (uint32_t n = id;; ++n) {
        char section[16];
        snprintf(section, sizeof section, "%i", int32_t(n));
        if (m_view.FindString(section) < 0) {
            qzPrintf("Dialogue::StartConversation : conversation %u has no section %s\n", id, section);
            break;
        }
        if (number(section, "ConversationEnd")) break;
        if (pages == kMaxPages) {
            qzPrintf("Dialogue::StartConversation : conversation %u stops after %u pages\n", id, kMaxPages);
            break;
        }
        ++pages;
        const char* text = m_view.LookupByLanguageHash(section, languageHash);
        const std::string right =
            PortraitTable::Texture(m_view.Lookup(section, "RightPortraitAnim"), tablet, summerCostume);
        const std::string left =
            PortraitTable::Texture(m_view.Lookup(section, "LeftPortraitAnim"), tablet, summerCostume);
        const uint8_t pageSpeaker = uint8_t(number(section, "Speaker"));
        const uint8_t rightNew = number(section, "RightNewChar") ? 1 : 0;
        const uint8_t leftNew = number(section, "LeftNewChar") ? 1 : 0;
        // A question wins over the timer record, and a timer page whose list bit is not set is
        // shown as an ordinary page.
        if (const int32_t isYesNo = number(section, "IsYesNo"))
            ShowYesNoPage(text, right, left, pageSpeaker, rightNew, leftNew, isYesNo);
        else if (number(section, "Lab2Time") && GameData::Get().TestList1Bit(0))
            ShowTimerPage(text, right, left, pageSpeaker, rightNew, leftNew);
        else
            StartDialog(text, right, left, pageSpeaker, rightNew, leftNew);
    }
}

void Dialogue::SetAutoAdvance(uint16_t frames) {
    autoAdvance = frames;
    // Zero stops the automatic turning but does not give the confirm button back; the next
    // StartDialog does that.
    if (!frames) return;
    buttonAdvanceOff = 1;
    DeleteSprite(kSprite_Advance);
}

bool Dialogue::OnButton(uint32_t id) {
    if (!choiceInput) return false;
    if (id == kId_Yes) {
        answer = 1;
        SetHighlight(false);
    } else if (id == kId_No) {
        answer = 0;
        SetHighlight(true);
    } else {
        return false;
    }
    // Has to be read before choicePending is cleared below. autoConfirm makes Update press
    // confirm, so a tap also turns the page.
    if (choicePending) answered = 1;
    autoConfirm = 1;
    choicePending = 0;
    return true;
}

// Counts only a run that came after the conversation finished, so Update cannot clear the signal
// before the scripts had a chance to read it.
void Dialogue::OnScriptsRan() {
    if (finished) m_scriptsRan = true;
}

bool Dialogue::IsIdle() const {
    return !m_sprites[kSprite_Box];
}

bool Dialogue::HandleInput() {
    const uint16_t pressed = GameTick::Get().newlyPressed;
    bool advance = false;
    // A question makes this branch hold from its first page on. A confirm here sets answered,
    // which later tells UpdatePages to open the choice, where the press that decides the answer is
    // taken.
    if (choicePending) {
        // The buttons choose; only the auto-advance turns the page.
        if ((pressed & kConfirm) && choiceInput) {
            answer = highlightNo ? 0 : 1;
            answered = 1;
            choicePending = 0;
            autoConfirm = 1;
        } else if (pressed & kLeftButton) {
            SetHighlight(true);
        } else if (pressed & kRightButton) {
            SetHighlight(false);
        }
    } else if ((pressed & kConfirm) && !buttonAdvanceOff && PortraitsAtRest()) {
        autoConfirm = 0;
        advance = true;
    }
    // With autoAdvance at 60 the page turns when the counter reaches 61, or once the portraits
    // have come to rest after that.
    if (autoAdvance && frameCounter > autoAdvance && PortraitsAtRest()) advance = true;
    if (!advance) return false;
    // Restarted even if the page turns out not to be finished, so the automatic turn then waits
    // its full count again.
    frameCounter = 0;
    const TextBox* head = List(TextBox::kList_Queue).head;
    return head && head->finished;
}

bool Dialogue::NextPage() {
    PlaySoundEffect(kPageSound);
    if (TextBox* head = List(TextBox::kList_Queue).head) {
        // Cleared before the delete so ActivateCurrent cannot reach a deleted box.
        if (head == m_current) m_current = nullptr;
        delete head;
    }
    TextBox* next = List(TextBox::kList_Queue).head;
    if (!next) return false;
    // The cast relies on the queue holding only the DialogueTextBox objects QueuePage puts there.
    ShowPage(static_cast<DialogueTextBox*>(next));
    return true;
}

void Dialogue::AdvanceQueue() {
    if (HandleInput()) NextPage();
}

void Dialogue::ShowPage(DialogueTextBox* box) {
    speaker = box->speaker;
    box->ShowLines(0, box->LinesPerPage());
    m_current = box;
    if (box->ownsText) CreateSprite(kSprite_Record, true, 0, 144, 42);
    // A side changes when its portrait goes (or makes way for a new character); otherwise it is
    // swapped in place or slides in new.
    bool changes[2] = {false, false};
    for (Side side : {kRight, kLeft}) {
        const std::string& texture = side == kRight ? box->rightTexture : box->leftTexture;
        const bool newCharacter = (side == kRight ? box->rightNew : box->leftNew) != 0;
        Portrait& p = m_portraits[side];
        if (texture.empty()) {
            // No texture on this page means the side is left bare.
            if (p.element) StartLeaving(side, std::string()), changes[side] = true;
        } else if (!p.element) {
            CreatePortrait(side, texture);
        } else if (!newCharacter) {
            ReplacePortrait(side, texture);
        } else {
            StartLeaving(side, texture);
            changes[side] = true;
        }
    }
    if (changes[kRight] || changes[kLeft]) {
        pageState = changes[kRight] && changes[kLeft] ? kPage_BothChanging
                    : changes[kRight]                 ? kPage_RightChanging
                                                      : kPage_LeftChanging;
        // Makes SlideFrameOut start from its slowest speed. The page is not activated here;
        // SlideFrameIn does it when the frame is back.
        frameSpeed = 0.0f;
        return;
    }
    ActivateCurrent();
}

void Dialogue::DeleteAllBoxes() {
    ClearQueue();
    ClearActive(true);
    ClearIdle(true);
    m_current = nullptr;
}

void Dialogue::CheckAchievement() {
    // Goes by the highlight, which OnButton and HandleInput keep in step with the answer: No
    // highlighted belongs to answer 0.
    if (IsAchievementUnlocked(kAchievement) || lastConversation != kAchievementConversation || !highlightNo)
        return;
    CompleteAchievement(kAchievement);
    ++achievementAwards;
}

// ---- the frame step ----

void Dialogue::Update(int32_t argument) {
    (void)argument;
    ++updates;
    // Repeated every frame until HandleInput uses the press to turn a page or Close drops it.
    if (autoConfirm) GameTick::Get().newlyPressed |= kConfirm;
    ++frameCounter;
    if (finished) {
        // The scripts read it first, even when the conversation froze the world.
        if (m_scriptsRan) {
            finished = 0;
            answer = 0;
            m_scriptsRan = false;
        }
        return;
    }
    arrowAngle += qzEngineServices::FrameStep() * kTwoPi;
    if (m_gui)
        if (GuiOverlay* arrow = m_gui->Find(kId_Arrow)) arrow->y = arrowBaseY + 2.0f * std::sin(arrowAngle);
    if (pageState == kPage_Idle) return;
    TextBoxManager::Update(false);
    UpdatePages();
    // After UpdatePages, which may create or move sprites.
    PlaceSprites();
    // The page's labels take their typed-out length; the level's GUI pass draws them.
    TextBoxManager::Draw();
}

void Dialogue::UpdatePages() {
    switch (pageState) {
    case kPage_Opening:
    case kPage_Showing: {
        // The left portrait starts only when the right one has arrived, and the frame waits for
        // both.
        if (SlidePortraitIn(kRight) && SlidePortraitIn(kLeft)) {
            PlaceMarkers();
            SlideFrameIn();
        }
        // Deleting the boxes empties the lists tested below, so the skip takes effect in this same
        // frame. If a question was already marked answered, the choice still opens.
        if ((GameTick::Get().newlyPressed & kSkip) && !choicePending) {
            frameSpeed = 0.5f;
            choiceInput = 0;
            CheckAchievement();
            DeleteAllBoxes();
        }
        if (List(TextBox::kList_Active).count || List(TextBox::kList_Idle).count) break;
        if (answered) {
            pageState = kPage_Choice;
            if (m_gui)
                if (GuiOverlay* arrow = m_gui->Find(kId_Arrow)) arrow->visible = false;
            // Raised again so that HandleInput and OnButton take the next press as the real
            // choice.
            choicePending = 1;
            AddLabel(kId_YesLabel, "Yes", 256.0f);
            AddLabel(kId_NoLabel, "No", 144.0f);
            if (m_gui)
                for (uint32_t id : {kId_YesLabel, kId_NoLabel, kId_Pointer, kId_Yes, kId_No})
                    if (GuiOverlay* element = m_gui->Find(id)) element->visible = true;
            choiceInput = 1;
        } else {
            pageState = kPage_Closing;
            for (Side side : {kRight, kLeft}) StartLeaving(side, std::string());
        }
        break;
    }
    case kPage_Choice:
        qzPrintf("Doing stuff yesno\n");
        if (m_gui)
            if (GuiOverlay* pointer = m_gui->Find(kId_Pointer)) pointer->SetScreenX(highlightNo ? 68.0f : 136.0f);
        // Stays here until a confirm or a tapped button clears choicePending.
        if (choicePending) break;
        choiceInput = 0;
        if (m_gui)
            for (uint32_t id : {kId_YesLabel, kId_NoLabel, kId_Pointer})
                if (GuiOverlay* element = m_gui->Find(id)) element->visible = false;
        answered = 0;
        pageState = kPage_Closing;
        for (Side side : {kRight, kLeft}) StartLeaving(side, std::string());
        break;
    case kPage_RightChanging:
    case kPage_LeftChanging:
    case kPage_BothChanging:
    case kPage_Closing: {
        if (!SlideFrameOut()) break;
        PlaceMarkers();
        // Both are called every frame so the two sides leave together; a side that is not leaving
        // reports done at once. After a change of character the state returns to showing, which
        // brings in the new portraits, the frame and the next page.
        const bool right = SlidePortraitOut(kRight);
        const bool left = SlidePortraitOut(kLeft);
        if (right && left) pageState = pageState == kPage_Closing ? kPage_Closed : kPage_Showing;
        break;
    }
    case kPage_Closed:
        Close();
        break;
    default:
        break;
    }
}

// Sets everything back for the next conversation but leaves answer alone, because the scripts read
// it together with finished. The idle pageState makes the next queued page a first page again.
void Dialogue::Close() {
    SetMusicVolume(kMusicFull);
    choiceInput = 0;
    CheckAchievement();
    DeleteSprite(kSprite_Box);
    conversationOpen = 0;
    RemoveAllElements();
    DeleteSprites();
    autoAdvance = 0;
    pageState = kPage_Idle;
    finished = 1;
    m_scriptsRan = false;
    choicePending = 0;
    // A confirm press kept up after the close would reach the level as an interact press.
    autoConfirm = 0;
    DeleteAllBoxes();
    frameY = kFrameHidden;
    frameSpeed = 0.0f;
    slideSoundPlayed = false;
}
