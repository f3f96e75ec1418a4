// The actions that read and change the game's state: save flags, the level bytes, gems, the inventory,
// the shop, the save point and the progress table. All run everywhere; unless a class says otherwise
// an Update applies its effect once, completes and returns 0, and later Updates return 0.
#pragma once

#include <cstdint>

#include "game/script/ScriptAction.h"

struct LevelObjectRecord;

// Type 181: jumps when a save flag has the expected value; answers only on its first Update.
class ScriptActionTestFlag : public ScriptAction {
public:
    static constexpr uint16_t kType = 181;
    // p1 flag list, p2 flag index, p3 expected (any non-zero is set), byte 4 jump key frame.
    ScriptActionTestFlag(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);
    uint16_t Update() override;
    int16_t GetJumpTarget() override { return target; }

    uint8_t list, index, expected, target;
};

// Type 182: jumps when a level byte of bank 0 holds a value; answers only on its first Update.
class ScriptActionTestLevelByte : public ScriptAction {
public:
    static constexpr uint16_t kType = 182;
    // p1 index, p2 value, p3 jump key frame.
    ScriptActionTestLevelByte(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);
    uint16_t Update() override;
    int16_t GetJumpTarget() override { return target; }

    uint8_t index, value, target;
};

// Type 185: writes a level byte of bank 1 or 2; a bank past the table writes nothing.
class ScriptActionSetBankByte : public ScriptAction {
public:
    static constexpr uint16_t kType = 185;
    // p1 index, p2 value, p3 bank (0 means 1).
    ScriptActionSetBankByte(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);
    uint16_t Update() override;

    uint8_t index, value, bank;
};

// Type 207: sets or clears a save flag.
class ScriptActionSetFlag : public ScriptAction {
public:
    static constexpr uint16_t kType = 207;
    // p1 flag list, p2 flag index, p3 value (any non-zero sets).
    ScriptActionSetFlag(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);
    uint16_t Update() override;

    uint8_t list, index, value;
};

// Type 208: writes a level byte of bank 0.
class ScriptActionSetLevelByte : public ScriptAction {
public:
    static constexpr uint16_t kType = 208;
    // p1 index, p2 value.
    ScriptActionSetLevelByte(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);
    uint16_t Update() override;

    uint8_t index, value;
};

// Type 189: opens the subscreen's shop panel and waits until it closes.
class ScriptActionShop : public ScriptAction {
public:
    static constexpr uint16_t kType = 189;
    ScriptActionShop(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);
    uint16_t Update() override;
};

// Type 201: pays a price from her gems. Jumps when paid (p3 non-zero) or when short (p3 0); answers
// only on its first Update.
class ScriptActionPayGems : public ScriptAction {
public:
    static constexpr uint16_t kType = 201;
    static constexpr int32_t kSoundPurchase = 211;
    // p1 price, p3 which outcome jumps, byte 4 jump key frame.
    ScriptActionPayGems(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);
    uint16_t Update() override;
    int16_t GetJumpTarget() override { return target; }

    uint8_t price, jumpWhenPaid, target;
};

// Type 204: gives an item to the inventory or takes one (with a banner for the items that have one).
// Either way the subscreen's map view is left first.
class ScriptActionGiveItem : public ScriptAction {
public:
    static constexpr uint16_t kType = 204;
    // p1 item id, p2 1 gives, anything else takes.
    ScriptActionGiveItem(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);
    uint16_t Update() override;
    // What taking the item says; none for an item without a banner.
    static const char* TakeBanner(uint8_t item);

    uint8_t item, give;
};

// Type 198: the save point. Sparkles fly in to her for 90 Updates, then her place is written to the
// slot and the game saved: 91 Updates per run, one save each.
class ScriptActionSavePoint : public ScriptAction {
public:
    static constexpr uint16_t kType = 198;
    static constexpr uint8_t kCounterStart = 90;
    static constexpr uint16_t kSparkleFrames = 30;
    static constexpr int32_t kSoundParticles = 184, kSoundSaved = 185;
    ScriptActionSavePoint(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);
    // A key frame jumped back to runs the whole sequence again.
    uint16_t Start() override;
    uint16_t Update() override;

    uint8_t counter = kCounterStart;
};

// Type 192: one of sixteen progress operations chosen by p1: tests of the shared progress bytes, gem
// awards, a heal, a conversation by the progress counter, the costume swap, the collection panel and
// the warp to its chosen destination.
class ScriptActionProgress : public ScriptAction {
public:
    static constexpr uint16_t kType = 192;
    enum Operation : uint8_t {
        kOp_TestByte501 = 1,
        kOp_TestByte503 = 2,
        kOp_AwardGems = 3,
        kOp_TestByte502 = 4,
        kOp_Heal = 5,
        kOp_TestCounter = 6,
        kOp_AwardByCounter = 7,
        kOp_CounterConversation = 8,
        kOp_TestByte498 = 9,
        kOp_TestByte499 = 10,
        kOp_TestByte500 = 11,
        kOp_Nothing12 = 12,
        kOp_Nothing13 = 13,
        kOp_CostumeSwap = 14,
        kOp_CollectionPanel = 15,
        kOp_Warp = 16,
    };
    static constexpr size_t kCounterByte = 496;
    static constexpr int32_t kSoundChest = 33;
    static constexpr uint8_t kCounterMax = 5;
    static constexpr uint16_t kAwards[kCounterMax + 1] = {0, 25, 50, 75, 100, 150};
    static constexpr uint16_t kConversations[kCounterMax + 1] = {0, 517, 519, 521, 523, 525};
    static constexpr uint16_t kSwapFrame = 30, kSwapEnd = 60, kFadeFrames = 30;

    // p1 the operation; p2, p3 and p4 by operation.
    ScriptActionProgress(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);
    // The conversation's started flag and the swap's counter start afresh.
    uint16_t Start() override;
    uint16_t Update() override;
    // 15: p3 when a destination was chosen, else p4; 16: p3; every other operation p2.
    int16_t GetJumpTarget() override;

    // The shared progress byte at a block offset, the flag tests' 0 when set and 8 when clear.
    static uint16_t TestByte(size_t offset);

    uint8_t operation, p2, p3;
    uint16_t p4;
    uint8_t conversationStarted = 0;
    uint16_t swapCounter = 0;
    uint8_t destinationChosen = 0;

private:
    uint16_t UpdateConversation();
    uint16_t UpdateCostumeSwap();
    uint16_t UpdateCollectionPanel();
    uint16_t UpdateWarp();
};
