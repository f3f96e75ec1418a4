// The row of key items under the subscreen's inventory grid: entries sorted by item id in a doubly
// linked list, the current one centred at 128 px, each with its count in small digits. Left and right
// scroll the row by one entry with a decaying velocity that snaps the new entry to the centre.
#pragma once

#include <cstdint>
#include <memory>

#include "game/core/Fixed.h"
#include "game/ui/HudSprite.h"

class EntityEnvironment;

class ItemCarouselEntry : public HudSprite {
public:
    static constexpr uint32_t kSheetAsset = 174;   // "inventory.anm"
    static constexpr uint32_t kPaletteAsset = 313; // "hud_pal.scn"
    static constexpr uint32_t kDigitAsset = 186;   // "top_hud.anm"
    static constexpr uint32_t kDepth = 10;
    static constexpr int32_t kStartX = 128, kStartY = 126; // px of the panel
    static constexpr int32_t kUnitsDx = 4, kTensDx = -2;
    static constexpr uint8_t kItemHearts = 14, kItemJams = 15;

    // Count 1; hearts start at the holders beyond 3, jams at the save's jam count (both with a digit).
    ItemCarouselEntry(EntityEnvironment* environment, uint8_t itemId);
    ~ItemCarouselEntry() override;

    void IncrementCount();
    void DecrementCount();
    // The move and the animation, then the digits beside it.
    void Update() override;
    // The entry, then its units and tens digits.
    void DrawWithDigits();
    // The digits' places beside the entry.
    void PlaceDigits();

    // The icon frame of an item id; -1 for ids without one.
    static int32_t IconFrame(uint8_t itemId);
    // The name key of an item id; none for ids without one.
    static const char* NameKey(uint8_t itemId);

    uint8_t itemId;
    uint8_t count = 1;
    ItemCarouselEntry* next = nullptr; // higher id
    ItemCarouselEntry* prev = nullptr; // lower id
    std::unique_ptr<HudSprite> units;
    std::unique_ptr<HudSprite> tens;

private:
    void SetDigit(std::unique_ptr<HudSprite>& digit, uint32_t value);
};

class ItemCarousel {
public:
    static constexpr Fixed kCentreX = FixedFromInt(128);
    static constexpr Fixed kSpacing = FixedFromInt(50);
    static constexpr Fixed kScrollSpeed = 0x4000; // 4 px per frame
    static constexpr Fixed kNudgeSpeed = 8151;    // just under 2 px per frame
    static constexpr int32_t kSoundScroll = 119, kSoundBlocked = 167;
    static constexpr uint16_t kButtonLeft = 0x100, kButtonRight = 0x200;

    explicit ItemCarousel(EntityEnvironment* environment);
    ~ItemCarousel();
    ItemCarousel(const ItemCarousel&) = delete;
    ItemCarousel& operator=(const ItemCarousel&) = delete;

    // Takes the entry: links it in order, or raises the count of the entry of its id and deletes it.
    void Insert(ItemCarouselEntry* entry);
    // Counts one down; true when the entry was deleted (jams never are).
    bool Remove(uint8_t itemId);
    void Clear();
    // pressed: the tick's newly pressed buttons; keysEnabled: the panel's cursor is on the row.
    void HandleInput(bool keysEnabled, uint16_t pressed);
    // As above with the tick's own buttons.
    void HandleInput(bool keysEnabled);
    void Settle();
    void Wrap();
    // The current entry, then the next, then the previous, each with its digits.
    void Draw();

    ItemCarouselEntry* Find(uint8_t itemId) const;
    uint32_t Count() const;

    EntityEnvironment* environment;
    const char* nameKey = "fireball1";
    ItemCarouselEntry* first = nullptr;
    ItemCarouselEntry* current = nullptr;
    ItemCarouselEntry* target = nullptr;
    Fixed velocity = 0;

private:
    void UpdateNameKey();
};
