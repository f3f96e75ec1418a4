/*
 * Builds the HUD's sprites at fixed home positions and keeps them in step with the save and the
 * heroine. UpdateItemIcons is the frame step: it advances sprites and banner, picks frames for
 * icon, meter, hearts and digits, then slides the HUD one pixel in or out. Refresh does the
 * drawing and changes nothing. ShowAreaTitle hands a banner image to the level's GUI manager, and
 * UpdateBanner fades it from the count in bannerTimer. The slide direction comes from whether
 * control is accepted, and slideSteps records how far from home the pieces are.
 */
#include "game/ui/TopHud.h"

#include <algorithm>
#include <new>

#include "engine/render/qzTexture.h"
#include "game/gfx/GuiImage.h"
#include "game/gfx/GuiManager.h"
#include "game/gfx/SpriteGraphic.h"
#include "game/progress/AchievementTable.h"
#include "game/progress/GameData.h"
#include "game/world/EnvBase.h"
#include "game/world/PlayerFormManager.h"

namespace hud {

namespace {

constexpr int32_t kMermaidForm = 3;
constexpr int32_t kAnyRoom = -1;

// The first visit of these rooms shows a banner and sets the flag that marks it.
struct AreaTrigger {
    uint8_t scene;
    int32_t room;
    uint8_t list, bit;
    uint8_t banner;
};
// No scene and room pair occurs twice, so a lookup has at most one match. The last column indexes
// kBannerTextures without a range check, so it must stay within 0 to 9.
constexpr AreaTrigger kTriggers[] = {
    {188, 2, 5, 25, 7}, {189, 6, 5, 24, 6},        {193, 1, 3, 19, 4},  {204, kAnyRoom, 4, 42, 9},
    {214, 1, 4, 38, 0}, {214, 6, 4, 40, 8},        {214, 12, 4, 39, 5}, {216, 1, 5, 23, 3},
    {216, 8, 5, 22, 2}, {217, kAnyRoom, 4, 41, 1},
};

constexpr const char* kBannerTextures[] = {
    "locationnames_thelighthouse_2x.tex", "locationnames_brindleport_2x.tex",
    "locationnames_pumpkinfields_2x.tex", "locationnames_lilacfields_2x.tex",
    "locationnames_tangleforest_2x.tex",  "locationnames_polypbay_2x.tex",
    "locationnames_marchdesert_2x.tex",   "locationnames_desertpass_2x.tex",
    "locationnames_mermaidcliffs_2x.tex", "locationnames_sunkencavern_2x.tex",
};

// The selected item's icon: frame and palette row of the item sheet; none shows the HUD sheet's blank.
struct ItemIcon {
    uint8_t item, frame, row;
};
// An item without a row here, such as 0 or 3, gets the blank frame.
constexpr ItemIcon kItemIcons[] = {
    {1, 6, 15}, {2, 7, 15}, {4, 3, 13},  {5, 4, 13},  {6, 5, 13},  {7, 8, 10},
    {8, 9, 5},  {9, 10, 5}, {10, 0, 13}, {11, 1, 13}, {12, 2, 13},
};

constexpr Fixed Px(int32_t pixels) {
    return FixedFromInt(pixels);
}

// May return null when the allocation fails. The helpers below and Show accept a null sprite, so a
// missing piece is skipped and the rest of the HUD keeps working.
std::unique_ptr<ScreenSprite> MakeSprite(EnvBase* level, uint32_t sheet, uint32_t palette, uint32_t depth,
                                         FixedVec2 home) {
    std::unique_ptr<ScreenSprite> sprite(new (std::nothrow) ScreenSprite(level, nullptr, sheet, palette));
    if (!sprite) return sprite;
    sprite->depth = depth;
    sprite->position = sprite->previousPosition = home;
    return sprite;
}

void MoveBy(ScreenSprite* sprite, int32_t dx, int32_t dy) {
    if (!sprite) return;
    sprite->position.x += Px(dx);
    sprite->position.y += Px(dy);
}

void UpdateSprite(ScreenSprite* sprite) {
    if (sprite) sprite->Update();
}

void DrawSprite(ScreenSprite* sprite) {
    if (sprite) sprite->Draw(FixedVec2{});
}

FixedVec2 HeartHome(uint32_t k) {
    return {Px(30 + 12 * int32_t(k)), Px(11)};
}
// Keys fill from right to left: key 0 sits at x 245, key 4 at x 165.
FixedVec2 KeyHome(uint32_t i) {
    return {Px(245 - 20 * int32_t(i)), Px(190)};
}
FixedVec2 DigitHome(uint32_t i) {
    return {Px(242 + 4 * int32_t(i)), Px(4)};
}
constexpr FixedVec2 kIconHome{Px(12), Px(22)};
constexpr FixedVec2 kGemIconHome{Px(253), 4};
constexpr FixedVec2 kNoticeHome{Px(256), Px(192)};

} // namespace

TopHud::TopHud(EnvBase* owner) : level(owner) {
    // With a level, the latch is the one in the level's topHud, so its value is shared through the
    // level; without one, the pointer stays on ownLatch.
    if (level) mermaidRun = &level->topHud.mermaidRun;
    for (uint32_t k = 0; k < kHearts; ++k)
        hearts[k] = MakeSprite(level, kSheetAsset, kPaletteAsset, 30, HeartHome(k));
    meter = MakeSprite(level, kSheetAsset, kPaletteAsset, 30, kIconHome);
    itemFrame = MakeSprite(level, kSheetAsset, kPaletteAsset, 30, kIconHome);
    icon = MakeSprite(level, kSheetAsset, kPaletteAsset, 29, kIconHome);
    gemIcon = MakeSprite(level, kSheetAsset, kPaletteAsset, 31, kGemIconHome);
    notice = MakeSprite(level, kNoticeAsset, kNoticePaletteAsset, 31, kNoticeHome);
    for (uint32_t i = 0; i < kKeys; ++i)
        keys[i] = MakeSprite(level, kKeyAsset, kPaletteAsset, 31, KeyHome(i));
    for (uint32_t i = 0; i < kDigits; ++i)
        digits[i] = MakeSprite(level, kSheetAsset, kPaletteAsset, 30, DigitHome(i));
    Show(meter.get(), meterFrame, kHudRow);
    Show(itemFrame.get(), kNoIconFrame, kHudRow);
    Show(icon.get(), kNoIconFrame, kHudRow);
    Show(gemIcon.get(), 0, kHudRow);
    Show(notice.get(), 0, 0);
    for (auto& key : keys) Show(key.get(), 0, 6);
    // Without the flag the HUD starts off screen and slides in once she has control.
    if (!GameData::Get().TestFlag(kStoryList, kStoryHudInPlace))
        for (uint32_t i = 0; i < kSlideSteps; ++i) SlideOut();
}

// The banner element sits in the level's GUI manager, so it has to be taken out by hand while the
// level still exists. The sprites go with their unique_ptrs.
TopHud::~TopHud() {
    RemoveBanner();
}

const char* TopHud::BannerTexture(uint32_t index) {
    return index < std::size(kBannerTextures) ? kBannerTextures[index] : nullptr;
}

// The palette row is set in any case, but a frame the loaded sheet lacks is skipped and the sprite
// keeps its old one.
void TopHud::Show(ScreenSprite* sprite, uint8_t frame, uint8_t row) {
    if (!sprite) return;
    sprite->paletteRow = row;
    if (sprite->sprite && sprite->sprite->GetFrameCount() > frame) sprite->SetFrame(frame);
}

// Without a level or a player the defaults stand: no item, no magic and control accepted, so the
// HUD slides to its home.
TopHud::Inputs TopHud::GatherInputs() const {
    Inputs in;
    in.paused = GamePaused != 0;
    if (level && level->player) {
        in.selectedItem = level->player->selectedItem;
        in.magic = level->player->magic;
        in.controlAccepted = level->player->IsControlEnabled();
    }
    return in;
}

void TopHud::UpdateItemIcons() {
    UpdateItemIcons(GatherInputs());
}

void TopHud::UpdateItemIcons(const Inputs& in) {
    for (ScreenSprite* sprite : {icon.get(), itemFrame.get(), gemIcon.get()}) UpdateSprite(sprite);
    UpdateBanner(in.paused);
    UpdateSprite(meter.get());
    SetIcon(in.selectedItem);
    for (auto& key : keys) UpdateSprite(key.get());

    // One frame for every two points of magic, counted down from 69: 0 gives 69, 37 gives 69 - 18
    // = 51, and 100 or more gives 19.
    meterFrame = uint8_t(69 - std::min<uint16_t>(in.magic, 100) / 2);
    Show(meter.get(), meterFrame, kHudRow);

    const GameData& data = GameData::Get();
    const uint32_t holders = std::min<uint32_t>(data.HeartHolders(), kHearts);
    // Health is counted in quarters and dealt out four to a heart. With 10 health and 3 holders
    // the hearts get 4, 4 and 2 quarters, frames 13, 13 and 15. Once it is used up the remainder
    // goes negative, and the clamp turns that into an empty heart.
    int32_t health = data.Health();
    for (uint32_t i = 0; i < holders; ++i) {
        heartFrame[i] = kHeartFrame[std::clamp(health, 0, 4)];
        Show(hearts[i].get(), heartFrame[i], kHudRow);
        health -= 4;
        UpdateSprite(hearts[i].get());
    }

    const uint32_t gems = data.Gems();
    const uint32_t values[kDigits] = {std::min(gems / 100, 9u), gems % 100 / 10, gems % 10};
    for (uint32_t i = 0; i < kDigits; ++i) {
        // Frame 0 is not a digit, so digit d is frame d + 1: 207 gems give frames 3, 1 and 8.
        digitFrame[i] = uint8_t(values[i] + 1);
        Show(digits[i].get(), digitFrame[i], kHudRow);
        UpdateSprite(digits[i].get());
    }

    // Paused, nothing moves and the steps are kept, so a slide cut short still ends at home.
    if (in.paused) return;
    if (in.controlAccepted)
        SlideIn();
    else
        SlideOut();
}

// Item icons and the blank frame live on different sheets, so the sheet is loaded again just when
// the choice switches between the two. The load must come before Show, which checks the frame
// number against the sheet now in the sprite.
void TopHud::SetIcon(uint8_t item) {
    const ItemIcon* found = nullptr;
    for (const ItemIcon& entry : kItemIcons)
        if (entry.item == item) found = &entry;
    const uint8_t fromItemSheet = found ? 1 : 0;
    iconFrame = found ? found->frame : kNoIconFrame;
    iconRow = found ? found->row : kHudRow;
    if (icon && icon->sprite && fromItemSheet != iconFromItemSheet)
        icon->sprite->Load(fromItemSheet ? kIconSheetName : kSheetName, false, iconRow);
    iconFromItemSheet = fromItemSheet;
    Show(icon.get(), iconFrame, iconRow);
}

// Moves the pieces one pixel towards their corners: hearts, meter and icon up and left, digits and
// gem icon up and right, keys down and right. The notice stays put. slideSteps stops the slide
// after 30 steps and tells SlideIn how many to undo.
void TopHud::SlideOut() {
    if (slideSteps >= kSlideSteps) return;
    for (auto& heart : hearts) MoveBy(heart.get(), -1, -1);
    for (ScreenSprite* sprite : {icon.get(), itemFrame.get(), meter.get()}) MoveBy(sprite, -1, -1);
    for (auto& digit : digits) MoveBy(digit.get(), 1, -1);
    MoveBy(gemIcon.get(), 1, -1);
    for (auto& key : keys) MoveBy(key.get(), 1, 1);
    ++slideSteps;
}

void TopHud::SlideIn() {
    if (slideSteps == 0) return;
    --slideSteps;
    // Each piece moves back along its path and is put exactly home once it reaches or passes it.
    for (uint32_t k = 0; k < kHearts; ++k) {
        ScreenSprite* heart = hearts[k].get();
        MoveBy(heart, 1, 1);
        if (heart && heart->position.y >= Px(11)) heart->position = HeartHome(k);
    }
    for (uint32_t i = 0; i < kDigits; ++i) {
        ScreenSprite* digit = digits[i].get();
        MoveBy(digit, -1, 1);
        if (digit && digit->position.y >= Px(4)) digit->position = DigitHome(i);
    }
    MoveBy(gemIcon.get(), -1, 1);
    if (gemIcon && gemIcon->position.y >= 0) gemIcon->position = kGemIconHome;
    for (ScreenSprite* sprite : {icon.get(), itemFrame.get(), meter.get()}) MoveBy(sprite, 1, 1);
    // These three share one home and move together, so the item frame's x decides for all of them.
    if (itemFrame && itemFrame->position.x >= kIconHome.x)
        for (ScreenSprite* sprite : {icon.get(), itemFrame.get(), meter.get()})
            if (sprite) sprite->position = kIconHome;
    for (uint32_t i = 0; i < kKeys; ++i) {
        ScreenSprite* key = keys[i].get();
        MoveBy(key, -1, -1);
        // Keys come back leftwards, so home is reached when x has fallen to it, unlike the other
        // pieces, whose coordinates grow on the way in.
        if (key && key->position.x <= KeyHome(i).x) key->position = KeyHome(i);
    }
}

void TopHud::Refresh() {
    if (hidden) return;
    for (ScreenSprite* sprite : {notice.get(), meter.get(), icon.get(), itemFrame.get(), gemIcon.get()})
        DrawSprite(sprite);
    const GameData& data = GameData::Get();
    // The key count is a byte of the save block, one for each slot. It is capped at kKeys so that
    // the loop stays inside the array.
    const uint32_t keysHeld =
        std::min<uint32_t>(data.Block()[GameData::kKeysOffset + data.CurrentSlot()], kKeys);
    for (uint32_t i = 0; i < keysHeld; ++i) DrawSprite(keys[i].get());
    const uint32_t holders = std::min<uint32_t>(data.HeartHolders(), kHearts);
    for (uint32_t i = 0; i < holders; ++i) DrawSprite(hearts[i].get());
    for (auto& digit : digits) DrawSprite(digit.get());
}

void TopHud::ShowAreaTitle() {
    GameData& data = GameData::Get();
    const uint8_t scene = data.Location().levelIndex;
    // Without a level the room is -1, which matches just the rows that accept any room.
    const int32_t room = level ? level->currentRoom : -1;
    // The ocean's latch and its achievement come before the visit flags: room 2 has no banner.
    if (scene == kOceanScene) {
        // Room 12 writes the latch on each call: 2 in the mermaid form, 1 in another. Room 2
        // completes the achievement when it finds 2, so coming through room 12 again in another
        // form cancels the run.
        if (room == 12) *mermaidRun = PlayerTargetForm == kMermaidForm ? 2 : 1;
        if (room == 2 && *mermaidRun == 2 && !IsAchievementUnlocked(kGrimletcide))
            CompleteAchievement(kGrimletcide);
    }
    const AreaTrigger* trigger = nullptr;
    for (const AreaTrigger& t : kTriggers)
        if (t.scene == scene && (t.room == kAnyRoom || t.room == room)) trigger = &t;
    if (!trigger || data.TestFlag(trigger->list, trigger->bit)) return;
    // The flag is set before the level is checked and the image added, so the visit counts even
    // when no banner appears.
    data.SetFlag(trigger->list, trigger->bit, true);

    // Frees kBannerId for the new image and forgets the old pointer, so banner is null if the
    // manager refuses the new one.
    RemoveBanner();
    if (!level) return;
    auto* image =
        new GuiImage(0, 160, 480, 100, kBannerId, kBannerTextures[trigger->banner], true, 0.15f, 0.15f);
    // The size from the constructor is a fallback for a texture that did not load. The size must
    // be settled before SetX, which centres by width: a texture 1024 wide gives width 153 and x
    // (480 - 153) / 2 - 112 = 51.
    if (const qzTexture* texture = image->Texture()) {
        image->SetWidth(int32_t(0.15f * float(texture->width)));
        image->SetHeight(int32_t(0.3f * float(texture->height)));
    }
    image->SetX((480 - image->width) / 2 - 112);
    if (!level->gui.Add(image)) return;
    banner = image;
    bannerTimer = kBannerFrames;
    banner->SetVisible(true);
}

// A pause hides the banner but keeps its timer, so the fade goes on where it stopped. At 0 the
// element is hidden and stays in the manager until RemoveBanner.
void TopHud::UpdateBanner(bool paused) {
    if (bannerTimer == 0 || paused) {
        if (banner) banner->SetVisible(false);
        return;
    }
    const int32_t t = --bannerTimer;
    // t runs from 209 down to 0. The fade in goes from 1/31 at 209 to 31/31 at 149, two frames a
    // step. From 148 to 31 neither branch runs and the alpha stays at 1; then it falls from 30/31
    // to 0.
    if (t > 148)
        bannerAlpha = float(31 - (t - 148) / 2) / 31.0f;
    else if (t <= 30)
        bannerAlpha = float(t) / 31.0f;
    // Alpha moves in steps of 1/31, and 30/31 is about 0.968, so the flag is 0 at full alpha
    // alone.
    bannerBlended = bannerAlpha <= 0.98f ? 1 : 0;
    if (banner) {
        banner->SetVisible(true);
        banner->SetAlpha(bannerAlpha);
    }
}

// Removes the element only if the manager still holds this very one under the id, so another
// element that took the id is left in place. The pointer is compared and not followed, as the
// manager may have dropped its element.
void TopHud::RemoveBanner() {
    if (banner && level && level->gui.Element(kBannerId) == banner) level->gui.Remove(kBannerId);
    banner = nullptr;
}

} // namespace hud
