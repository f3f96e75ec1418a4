// The heads-up display over a level's play view: heart holders filled in quarters, the magic meter with
// the selected item's icon, the gem counter, the keys held, the always-run notice and the banner an
// area shows on its first visit. The whole HUD slides off the screen corners while the heroine has no
// control and back when she has it again.
#pragma once

#include <cstdint>
#include <memory>

#include "game/core/Fixed.h"
#include "game/world/LevelScreens.h"
#include "game/world/ScreenSprite.h"

class EnvBase;
class GuiImage;

namespace hud {

class TopHud final : public TopHudView {
public:
    static constexpr uint32_t kSheetAsset = 186; // "top_hud.anm"
    static constexpr uint32_t kPaletteAsset = 336;
    static constexpr uint32_t kNoticeAsset = 165; // "alwaysrunalert.an4"
    static constexpr uint32_t kNoticePaletteAsset = 338;
    static constexpr uint32_t kKeyAsset = 148; // "key.anm"
    static constexpr const char* kSheetName = "top_hud.anm";
    static constexpr const char* kIconSheetName = "item_icon.anm";
    static constexpr uint32_t kHearts = 12, kKeys = 5, kDigits = 3;
    static constexpr uint8_t kSlideSteps = 30;
    static constexpr uint8_t kBannerFrames = 210;
    static constexpr int32_t kBannerId = 1;
    static constexpr uint8_t kStoryList = 4, kStoryHudInPlace = 45;
    static constexpr uint8_t kOceanScene = 214;
    static constexpr uint32_t kGrimletcide = 18;
    // Heart frames by quarters held, 0..4.
    static constexpr uint8_t kHeartFrame[5] = {17, 16, 15, 14, 13};
    static constexpr uint8_t kNoIconFrame = 18, kHudRow = 15;

    // What the HUD shows of the heroine each frame.
    struct Inputs {
        uint8_t selectedItem = 0;
        uint16_t magic = 0;
        bool controlAccepted = true;
        bool paused = false;
    };

    // level: gui for the banner, the room and the heroine; none draws and reads only the save.
    explicit TopHud(EnvBase* level);
    ~TopHud() override;

    void ShowAreaTitle() override;
    void UpdateItemIcons() override;
    void UpdateItemIcons(const Inputs& inputs);
    void Refresh() override;
    void SlideIn();
    void SlideOut();
    void UpdateBanner(bool paused);
    Inputs GatherInputs() const;

    // The banner texture of an index (0-9); none past the last.
    static const char* BannerTexture(uint32_t index);

    uint8_t slideSteps = 0;
    uint8_t bannerTimer = 0;
    uint8_t hidden = 0;
    EnvBase* level;
    // The latch the ocean's mermaid entry sets; the level's stand-in holds it (turning back clears it).
    uint8_t ownLatch = 0;
    uint8_t* mermaidRun = &ownLatch;
    std::unique_ptr<ScreenSprite> hearts[kHearts];
    std::unique_ptr<ScreenSprite> meter, itemFrame, icon, gemIcon, notice;
    std::unique_ptr<ScreenSprite> keys[kKeys];
    std::unique_ptr<ScreenSprite> digits[kDigits];
    GuiImage* banner = nullptr;
    float bannerAlpha = 0.0f;
    uint8_t bannerBlended = 0;

    // What each sprite shows (the sheet may be missing).
    uint8_t heartFrame[kHearts] = {};
    uint8_t digitFrame[kDigits] = {};
    uint8_t meterFrame = 19;
    uint8_t iconFrame = kNoIconFrame, iconRow = kHudRow;
    uint8_t iconFromItemSheet = 0;

private:
    void Show(ScreenSprite* sprite, uint8_t frame, uint8_t row);
    void SetIcon(uint8_t item);
    void RemoveBanner();
};

} // namespace hud
