/*
 * Keeps the owned entries in a list of unique, ascending ids and scrolls them as one row. Only the
 * current entry carries the row's velocity; its neighbours are placed at fixed distances from it.
 * HandleInput picks a target and starts the motion, Settle slows it and steers towards the target
 * or the centre, and Wrap moves the entries and hands current on when it has gone too far. Settle
 * writes the velocity that Wrap moves by, so it belongs before Wrap in a frame.
 */
#include "game/ui/ItemCarousel.h"

#include <cmath>

#include "engine/core/qzLog.h"
#include "game/core/GameSoundPlayer.h"
#include "game/progress/GameData.h"
#include "game/world/GameTick.h"

namespace {
constexpr uint8_t kMaxCount = 99;
constexpr uint8_t kDigitRow = 0;
constexpr uint8_t kIconRow = 0;
// The snap window is 4 px wide and a nudge moves just under 2 px, so a nudged entry cannot step
// over it.
constexpr Fixed kSnapLow = FixedFromInt(126), kSnapHigh = FixedFromInt(130);
// Must stay above kNudgeSpeed (8151 against 8192 here): a nudged row then still counts as slow,
// and Settle keeps steering it on every call.
constexpr Fixed kSlowest = FixedFromInt(2);
// These limits lie 37 px either side of the centre, more than half the 50 px spacing. An entry
// passing 165 at 166 hands over to one near 116, well inside both limits, so the row does not hand
// straight back.
constexpr Fixed kWrapRight = FixedFromInt(165), kWrapLeft = FixedFromInt(91);
constexpr Fixed kBounceRight = FixedFromInt(162), kBounceLeft = FixedFromInt(92);

struct ItemInfo {
    uint8_t id;
    int8_t icon;
    const char* key;
};
constexpr ItemInfo kItems[] = {
    {0, 0, "noneitem"},     {14, 2, "hearts"},       {15, 3, "magicjams"},        {16, 26, "warpsquids"},
    {17, 4, "monkeyform"},  {18, 6, "elephantform"}, {19, 8, "mermaidform"},      {20, 10, "attractmagic"},
    {21, 11, "magicfill"},  {22, 12, "silkycreme"},  {23, 13, "supersilkycreme"}, {24, 15, "puppy"},
    {25, 16, "tastymeal"},  {26, 14, "egg"},         {27, 17, "towndeed"},        {28, 18, "passport"},
    {29, 20, "beans"},      {30, 21, "grinder"},     {31, 22, "fishnip"},         {32, 19, "forestkey"},
    {33, 23, "explosives"}, {34, 5, "monkey1"},      {35, 7, "elephant1"},        {36, 9, "mermaid1"},
    {37, 24, "halfkey1"},   {38, 25, "halfkey2"},    {39, 29, "magicseal"},
};

// Ids 1 to 13 have no row in the table, so null is a normal answer that callers must handle.
const ItemInfo* InfoOf(uint8_t id) {
    for (const ItemInfo& info : kItems)
        if (info.id == id) return &info;
    return nullptr;
}

// Clamps before narrowing: 300 becomes 99, where a bare cast to uint8_t would give 44.
uint8_t ClampCount(int32_t value) {
    return uint8_t(value < 0 ? 0 : value > kMaxCount ? kMaxCount : value);
}
} // namespace

// ---- entries ----

ItemCarouselEntry::ItemCarouselEntry(EntityEnvironment* env, uint8_t id)
    : HudSprite(env, kSheetAsset, kPaletteAsset), itemId(id) {
    depth = kDepth;
    position = previousPosition = FixedVec2{FixedFromInt(kStartX), FixedFromInt(kStartY)};
    // An id without an icon gives -1 and skips this, keeping the frame the base constructor left.
    if (const int32_t icon = IconFrame(id); icon >= 0) ShowFrame(uint8_t(icon), kIconRow);
    if (id == kItemJams || id == kItemHearts) {
        const GameData& data = GameData::Get();
        // Fewer than 3 holders (a broken save) counts none rather than wrapping.
        count = id == kItemJams ? ClampCount(data.MagicJams()) : ClampCount(int32_t(data.HeartHolders()) - 3);
        SetDigit(units, count % 10);
        if (count >= 10) SetDigit(tens, count / 10);
        PlaceDigits();
    }
}

ItemCarouselEntry::~ItemCarouselEntry() = default;

int32_t ItemCarouselEntry::IconFrame(uint8_t id) {
    const ItemInfo* info = InfoOf(id);
    return info ? info->icon : -1;
}

const char* ItemCarouselEntry::NameKey(uint8_t id) {
    const ItemInfo* info = InfoOf(id);
    return info ? info->key : nullptr;
}

// Makes the digit sprite on first use and shows its value. The new sprite has no place yet, so
// callers follow up with PlaceDigits. The digits start at frame 1 of the sheet: 0 shows frame 1
// and 7 shows frame 8.
void ItemCarouselEntry::SetDigit(std::unique_ptr<HudSprite>& digit, uint32_t value) {
    if (!digit) {
        digit = std::make_unique<HudSprite>(environment, kDigitAsset, kPaletteAsset);
        digit->depth = kDepth;
    }
    digit->ShowFrame(uint8_t(value % 10 + 1), kDigitRow);
}

void ItemCarouselEntry::IncrementCount() {
    // Jams are read afresh from the game data, so the save's count must be raised before this
    // call; other items add one to their own count, up to 99.
    count = itemId == kItemJams ? ClampCount(GameData::Get().MagicJams()) : ClampCount(count + 1);
    SetDigit(units, count % 10);
    if (count >= 10)
        SetDigit(tens, count / 10);
    else
        tens.reset();
    PlaceDigits();
}

void ItemCarouselEntry::DecrementCount() {
    // An empty jam entry stays at 0 rather than wrapping.
    if (count > 0) --count;
    // A shown tens digit goes when the count drops below 10: 10 becomes a lone 9, while 25 becomes
    // 24 with both digits set again.
    if (tens) {
        if (count < 10) {
            tens.reset();
        } else {
            SetDigit(tens, count / 10);
        }
        SetDigit(units, count % 10);
    } else if (count < 2 && itemId != kItemJams) {
        // A single item shows no number.
        units.reset();
    } else {
        SetDigit(units, count % 10);
    }
    PlaceDigits();
}

// With the entry at 128 px, the units digit sits at 132 and the tens digit at 126, on the same
// height.
void ItemCarouselEntry::PlaceDigits() {
    if (units) units->position = FixedVec2{position.x + FixedFromInt(kUnitsDx), position.y};
    if (tens) tens->position = FixedVec2{position.x + FixedFromInt(kTensDx), position.y};
}

void ItemCarouselEntry::Update() {
    // The base moves the entry first, so the digits are placed from its new position.
    HudSprite::Update();
    PlaceDigits();
}

void ItemCarouselEntry::DrawWithDigits() {
    Draw(FixedVec2{});
    if (units) units->Draw(FixedVec2{});
    if (tens) tens->Draw(FixedVec2{});
}

// ---- the row ----

ItemCarousel::ItemCarousel(EntityEnvironment* env) : environment(env) {}

ItemCarousel::~ItemCarousel() {
    Clear();
}

// The list owns the entry from here on. On a duplicate id it is deleted, so the caller must not
// use its pointer afterwards.
void ItemCarousel::Insert(ItemCarouselEntry* entry) {
    if (!entry) return;
    entry->next = entry->prev = nullptr;
    if (!first) {
        // Only the first entry sets current and target; later ones leave the selection alone.
        first = current = target = entry;
        UpdateNameKey();
        return;
    }
    ItemCarouselEntry* s = first;
    while (s->itemId < entry->itemId && s->next) s = s->next;
    // The walk stops at the first id that is not lower, or at the last entry, which leaves three
    // cases. With 14 and 17 in the row, 16 stops at 17 and goes before it, 20 also stops there and
    // goes after it, and another 17 raises the count.
    if (s->itemId == entry->itemId) {
        s->IncrementCount();
        delete entry;
    } else if (s->itemId < entry->itemId) {
        entry->prev = s;
        entry->next = s->next;
        if (s->next) s->next->prev = entry;
        s->next = entry;
    } else {
        entry->next = s;
        entry->prev = s->prev;
        if (s->prev)
            s->prev->next = entry;
        else
            first = entry;
        s->prev = entry;
    }
    UpdateNameKey();
}

// Unlinks the entry only when its count reaches 0. False therefore covers three cases: no such
// entry, some left, or jams, which stay in the row at 0.
bool ItemCarousel::Remove(uint8_t itemId) {
    ItemCarouselEntry* entry = Find(itemId);
    if (!entry) return false;
    entry->DecrementCount();
    if (itemId == ItemCarouselEntry::kItemJams || entry->count > 0) return false;
    if (entry->prev)
        entry->prev->next = entry->next;
    else
        first = entry->next;
    if (entry->next) entry->next->prev = entry->prev;
    // The higher neighbour takes over, or the lower one at the end of the row; removing the sole
    // entry leaves current null.
    if (current == entry) current = entry->next ? entry->next : entry->prev;
    // A scroll aiming at the deleted entry aims at the one that took its place.
    if (target == entry) target = current;
    // The save's bit stands for owning the item at all, so it is cleared only when the last one
    // goes.
    GameData::Get().SetItemBit(itemId, false);
    delete entry;
    UpdateNameKey();
    return true;
}

void ItemCarousel::Clear() {
    for (ItemCarouselEntry* entry = first; entry;) {
        // The link is read before the entry holding it is deleted.
        ItemCarouselEntry* following = entry->next;
        delete entry;
        entry = following;
    }
    first = current = target = nullptr;
    velocity = 0;
}

void ItemCarousel::HandleInput(bool keysEnabled) {
    HandleInput(keysEnabled, GameTick::Get().newlyPressed);
}

void ItemCarousel::HandleInput(bool keysEnabled, uint16_t pressed) {
    qzPrintf("Touch Mode %d\n", 0);
    if (!keysEnabled || !current) return;
    if (pressed & kButtonRight)
        target = current->next;
    else if (pressed & kButtonLeft)
        target = current->prev;
    else
        return;
    // At either end of the row the target becomes null. Settle takes that as no target and only
    // centres the current entry.
    if (!target) {
        PlaySoundEffect(kSoundBlocked);
        return;
    }
    PlaySoundEffect(kSoundScroll);
    if (target->itemId == current->itemId)
        velocity = 0;
    else
        velocity = target->itemId < current->itemId ? kScrollSpeed : -kScrollSpeed;
}

// Friction works on whole pixels of speed. From 0x4000 (4 px) it takes 4 / 12.5 px, or 1311 units,
// leaving 15073; that counts as 3 px, so the next call takes 983. Below 2 px per frame, the
// steering further down takes over.
void ItemCarousel::Settle() {
    const int32_t pixels = velocity / 4096;
    velocity -= Fixed(std::lround(double(pixels) / 12.5 * 4096.0));
    if (!current) return;
    if (velocity > -kSlowest && velocity < kSlowest) {
        const Fixed x = current->position.x;
        // Wrap makes the target current once the row has moved far enough, and from then on the
        // branches below do the centring.
        if (target && target != current) {
            // The friction alone stops the row short of the next entry: a scroll goes on to its target.
            velocity = target->itemId > current->itemId ? -kNudgeSpeed : kNudgeSpeed;
        } else if (x >= kSnapLow && x <= kSnapHigh) {
            current->position.x = kCentreX;
            velocity = 0;
        } else {
            velocity = x > kSnapHigh ? -kNudgeSpeed : kNudgeSpeed;
        }
    }
    // Wrap moves the row through the current entry's own velocity, so the row's value has to be
    // copied there.
    current->velocity.x = velocity;
}

void ItemCarousel::Wrap() {
    if (!current) return;
    if (current->position.x > kWrapRight) {
        if (ItemCarouselEntry* previous = current->prev) {
            // The speed passes to the new current entry and the old one is stopped, since its
            // place now follows from its neighbour.
            previous->velocity.x = current->velocity.x;
            current->velocity.x = 0;
            current = previous;
            UpdateNameKey();
        } else {
            current->position.x = kBounceRight;
            // With no entry to hand over to, the row is put just inside the limit and sent back.
            // Both velocities are set because Settle computes the entry's from the row's.
            velocity = current->velocity.x = -kScrollSpeed;
        }
    }
    if (current->position.x < kWrapLeft) {
        if (ItemCarouselEntry* following = current->next) {
            qzPrintf("Getting Next\n");
            following->velocity.x = current->velocity.x;
            current->velocity.x = 0;
            current = following;
            UpdateNameKey();
        } else {
            current->position.x = kBounceLeft;
            velocity = current->velocity.x = kScrollSpeed;
        }
    }
    const Fixed x = current->position.x;
    current->Update();
    ItemCarouselEntry* after = current->next;
    ItemCarouselEntry* before = current->prev;
    // Up to three entries a side are placed and updated, though Draw shows only one a side. With x
    // at 128 they lie at 178, 228 and 278, and at 78, 28 and -22.
    for (int32_t k = 1; k <= 3; ++k) {
        if (after) {
            after->position.x = x + kSpacing * k;
            after->Update();
            after = after->next;
        }
        if (before) {
            before->position.x = x - kSpacing * k;
            before->Update();
            before = before->prev;
        }
    }
}

void ItemCarousel::Draw() {
    if (!current) return;
    current->DrawWithDigits();
    if (current->next) current->next->DrawWithDigits();
    if (current->prev) current->prev->DrawWithDigits();
}

ItemCarouselEntry* ItemCarousel::Find(uint8_t itemId) const {
    for (ItemCarouselEntry* entry = first; entry; entry = entry->next)
        if (entry->itemId == itemId) return entry;
    return nullptr;
}

uint32_t ItemCarousel::Count() const {
    uint32_t n = 0;
    for (const ItemCarouselEntry* entry = first; entry; entry = entry->next) ++n;
    return n;
}

// An empty row or an id without a key leaves the last nameKey standing.
void ItemCarousel::UpdateNameKey() {
    if (current)
        if (const char* key = ItemCarouselEntry::NameKey(current->itemId)) nameKey = key;
}
