// The level's conversations: pages of the text table "tavinkatext.loctext" shown in a box that slides
// in, with typewriter text, speaker portraits sliding in from both sides, a bobbing page-advance
// marker and, for a question, a yes/no choice. When a conversation closes it raises the finished
// signal with the answer; both last until the scripts have run once after they rose. Installs itself
// as the level's DialogueManager. Engine thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/resource/qzResourceHandleSlot.h"
#include "game/ui/LocTable.h"
#include "game/ui/TextBoxManager.h"
#include "game/world/GameEntity.h"
#include "game/world/DialogueManager.h"

class DialogueTextBox;
class GuiManager;
struct GuiOverlay;

class Dialogue;

// A sprite of the dialogue box, drawn by the heroine's layer over the level; the dialogue forgets it
// when the layer deletes it first.
class DialogueSprite : public GameEntity {
public:
    DialogueSprite(EntityEnvironment* environment, uint32_t animationAsset, uint32_t paletteAsset);
    ~DialogueSprite() override;

    Dialogue* owner = nullptr;
};

class Dialogue : public DialogueManager, public TextBoxManager {
public:
    enum PageState : uint8_t {
        kPage_Idle = 0,
        kPage_Opening = 1,
        kPage_Showing = 2,
        kPage_Choice = 3,
        kPage_Closing = 4,
        kPage_RightChanging = 5,
        kPage_LeftChanging = 6,
        kPage_BothChanging = 7,
        kPage_Closed = 8,
    };
    enum Layout : uint8_t { kLayout_Plain = 0, kLayout_Wide = 1, kLayout_Tablet = 2 };
    enum Side : uint8_t { kRight = 0, kLeft = 1 };

    static constexpr uint32_t kId_LeftPortrait = 100, kId_RightPortrait = 101, kId_Frame = 102;
    static constexpr uint32_t kId_Arrow = 1000, kId_No = 1001, kId_Yes = 1002;
    static constexpr uint32_t kId_YesLabel = 1003, kId_NoLabel = 1004, kId_Pointer = 10000;
    static constexpr uint16_t kConfirm = 0x4000, kSkip = 0x1, kLeftButton = 0x100, kRightButton = 0x200;
    static constexpr const char* kTable = "tavinkatext.loctext";
    static constexpr const char* kBoxAnimation = "dialog_box.anm";
    static constexpr const char* kSelectionAnimation = "selection.anm";
    static constexpr const char* kPalette = "master_global_palette_1.scn";
    static constexpr uint32_t kBoxAsset = 229, kSelectionAsset = 241, kPaletteAsset = 336;
    static constexpr uint8_t kPaletteRow = 15;
    static constexpr uint32_t kMaxPages = 64;
    static constexpr uint32_t kAchievement = 2; // "HeartOfStone"
    static constexpr uint32_t kAchievementConversation = 2100;
    static constexpr int32_t kPageSound = 120, kSlideSound = 132;
    static constexpr int32_t kMusicLowered = 2048, kMusicFull = 4096;
    static constexpr float kFrameHidden = -278.0f, kFrameShown = -136.0f;

    // The sprites the manager draws over the level.
    enum Sprite : uint8_t { kSprite_Box = 0, kSprite_Answer, kSprite_Advance, kSprite_Record, kSpriteCount };

    // A portrait: its element and its slide.
    struct Portrait {
        GuiOverlay* element = nullptr; // none: that side has no portrait
        std::string texture;
        std::string pending; // swapped in once the old one slid out
        float x = 0.0f, start = 0.0f, target = 0.0f, width = 0.0f, speed = 0.0f;
        bool leaving = false;
    };

    explicit Dialogue(EntityEnvironment* environment);
    ~Dialogue() override;

    // Makes the level environments' dialogue this one.
    static void Install();

    void Update(int32_t argument) override;
    bool IsIdle() const override;
    void StartConversation(uint32_t id) override;
    bool OnButton(uint32_t id) override;
    void SetAutoAdvance(uint16_t frames) override;
    bool Finished() const override { return finished != 0; }
    uint8_t Answer() const override { return answer; }
    void OnScriptsRan() override;
    uint8_t PageState() const override { return pageState; }

    // The page step: whether the pressed buttons (or the auto-advance) turn the page.
    bool HandleInput();
    // Drops the queue head and shows the page behind it; false when none follows.
    bool NextPage();
    void AdvanceQueue() override;

    // The page entry points: text, portrait textures (empty for none), speaker, new-character flags.
    void StartDialog(const char* text, const std::string& right, const std::string& left, uint8_t speaker,
                     uint8_t rightNew, uint8_t leftNew);
    void ShowYesNoPage(const char* text, const std::string& right, const std::string& left, uint8_t speaker,
                       uint8_t rightNew, uint8_t leftNew, int32_t isYesNo);
    void ShowTimerPage(const char* text, const std::string& right, const std::string& left, uint8_t speaker,
                       uint8_t rightNew, uint8_t leftNew);
    // The record line a timer page appends for a record of frames.
    static std::string TimerRecordLine(uint32_t frames, bool firstPage);

    // No portrait moves.
    bool PortraitsAtRest() const;
    // Box 0 of the box sprite's frame, relative to its origin; false without the sprite.
    bool BoxRect(TextBoxRect* out) const;
    DialogueSprite* SpriteAt(Sprite sprite) const { return m_sprites[sprite]; }
    // The layer's deletion of a sprite.
    void ForgetSprite(DialogueSprite* sprite);
    const Portrait& PortraitAt(Side side) const { return m_portraits[side]; }
    GuiManager* Gui() const { return m_gui; }
    DialogueTextBox* CurrentBox() const { return m_current; }

    // The window shows the logical screen alone (4:3), as the plain layout does.
    uint8_t layout = kLayout_Plain;
    bool summerCostume = false;
    uint8_t pageState = kPage_Idle;
    uint8_t speaker = 0;
    uint8_t answer = 0;
    uint8_t finished = 0;
    uint8_t choicePending = 0;
    uint8_t answered = 0;
    uint8_t autoConfirm = 0;
    uint8_t highlightNo = 1;
    uint8_t choiceInput = 0;
    uint8_t conversationOpen = 0;
    uint8_t buttonAdvanceOff = 0;
    uint16_t autoAdvance = 0;
    uint16_t frameCounter = 0;
    float frameY = kFrameHidden, frameSpeed = 0.0f;
    bool slideSoundPlayed = false;
    float arrowAngle = 0.0f, arrowBaseY = 268.0f;
    uint32_t achievementAwards = 0; // times the choice awarded achievement 2

protected:
    // A sprite of "dialog_box.anm" (frame) or "selection.anm"; a level without the art gets one that
    // draws nothing.
    virtual std::unique_ptr<DialogueSprite> MakeSprite(bool selection, uint32_t frame);

private:
    static std::unique_ptr<DialogueManager> Make(EntityEnvironment* environment);

    float LayoutOffset() const { return layout == kLayout_Wide ? 43.0f : 0.0f; }
    float LayoutWidth() const;
    // The choice's "Yes" or "No" label at x (none when it is up already).
    void AddLabel(uint32_t id, const char* text, float x);
    GuiOverlay* AddImage(uint32_t id, const char* texture, float x, float y, float width, float height,
                         float scale);
    void RemoveElement(uint32_t id);
    void RemoveAllElements();
    void CreateSprite(Sprite sprite, bool selection, uint32_t frame, int32_t x, int32_t y);
    void DeleteSprite(Sprite sprite);
    void DeleteSprites();
    // The sprites stay where the box is drawn on the screen, wherever the camera went.
    void PlaceSprites();
    void PlaceMarkers();
    void SetHighlight(bool no);
    void QueuePage(const char* text, const std::string& right, const std::string& left, uint8_t speaker,
                   uint8_t rightNew, uint8_t leftNew, uint8_t ownsText, bool recordOnFirst);
    void OpenBox();
    void ShowPage(DialogueTextBox* box);
    void CreatePortrait(Side side, const std::string& texture);
    void ReplacePortrait(Side side, const std::string& texture);
    void RemovePortrait(Side side);
    void StartLeaving(Side side, const std::string& pending);
    // One frame of each slide; true once done.
    bool SlidePortraitIn(Side side);
    bool SlidePortraitOut(Side side);
    bool SlideFrameIn();
    bool SlideFrameOut();
    void ActivateCurrent();
    void DeleteAllBoxes();
    void CheckAchievement();
    void UpdatePages();
    void Close();

    DialogueSprite* m_sprites[kSpriteCount] = {};
    FixedVec2 m_spriteAt[kSpriteCount]; // on the screen
    Portrait m_portraits[2];
    GuiManager* m_gui = nullptr; // where the elements joined
    GuiOverlay* m_frame = nullptr;
    DialogueTextBox* m_current = nullptr;
    qzResourceHandleSlot m_table;
    LocTable m_view;
    bool m_scriptsRan = false;
};
