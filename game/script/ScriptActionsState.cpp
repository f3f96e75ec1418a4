/*
 * Carries out the script steps that read or change game state: flags, level bytes, gems, items,
 * the shop, saving and a set of progress operations. Constructors unpack the record; Update acts
 * and answers with running, done or a jump. The short steps mark themselves done first and so act
 * once, while the shop, the save point and some progress operations stretch over several Updates
 * and keep their place in the state or in a counter that Start rewinds. Flags, gems and the
 * progress block are shared through GameData, level bytes and the shop through env.
 */
#include "game/script/ScriptActionsState.h"

#include "engine/core/qzLog.h"
#include "game/core/GameSoundPlayer.h"
#include "game/effects/SavePointSparkles.h"
#include "game/gfx/ScreenFade.h"
#include "game/progress/GameData.h"
#include "game/progress/SaveGame.h"
#include "game/script/ScriptActionGroups.h"
#include "game/world/EnvBase.h"
#include "game/world/GameEntity.h"
#include "game/world/LevelObjectSpawn.h"
#include "game/world/LevelScreens.h"
#include "game/world/PlayerFormManager.h"
#include "game/world/PlayerFormTables.h"

namespace {

// The low byte comes first: 232 and 3 give 232 + 3 * 256 = 1000.
uint16_t StateP4(const LevelObjectRecord& record) {
    return uint16_t(record.params[4] | record.params[5] << 8);
}

// Null when there is no env, no player or no form, so callers have to test the result before using
// it.
GameEntity* CurrentForm(const EnvBase* env) {
    return env && env->player ? env->player->form : nullptr;
}

} // namespace

// ---- 181 ----

ScriptActionTestFlag::ScriptActionTestFlag(EnvBase* env, LevelScript* script, const LevelObjectRecord& record)
    : ScriptAction(env, script), list(record.params[1]), index(record.params[2]),
      expected(record.params[3] ? 1 : 0), target(record.params[4]) {}

uint16_t ScriptActionTestFlag::Update() {
    if (state == kState_Done) return kStatus_Done;
    state = kState_Done;
    // Jumps when the flag agrees with what the record expects: a set flag with expected 1, or a
    // clear flag with expected 0. Otherwise the script goes on in order.
    status = GameData::Get().TestFlag(list, index) == (expected != 0) ? kStatus_Jump : kStatus_Done;
    return status;
}

// ---- 182 ----

ScriptActionTestLevelByte::ScriptActionTestLevelByte(EnvBase* env, LevelScript* script,
                                                     const LevelObjectRecord& record)
    : ScriptAction(env, script), index(record.params[1]), value(record.params[2]), target(record.params[3]) {}

uint16_t ScriptActionTestLevelByte::Update() {
    if (state == kState_Done) return kStatus_Done;
    state = kState_Done;
    // Reads bank 0, the one ScriptActionSetLevelByte writes. Without an env the test counts as not
    // matching, so there is no jump.
    status = env && env->levelBytes.Get(0, index) == value ? kStatus_Jump : kStatus_Done;
    return status;
}

// ---- 185 ----

ScriptActionSetBankByte::ScriptActionSetBankByte(EnvBase* env, LevelScript* script,
                                                 const LevelObjectRecord& record)
    : ScriptAction(env, script), index(record.params[1]), value(record.params[2]),
      bank(record.params[3] ? record.params[3] : 1) {}

uint16_t ScriptActionSetBankByte::Update() {
    if (state == kState_Done) return kStatus_Done;
    state = kState_Done;
    status = kStatus_Done;
    // The constructor turns bank 0 into 1, so this action never writes bank 0. A bank that is
    // refused is logged and the step still completes, so the script does not hang on it.
    if (env && !env->levelBytes.Set(bank, index, value))
        qzPrintf("ScriptActionSetBankByte(ERROR) : bank %u is not a level byte bank\n", bank);
    return status;
}

// ---- 207 ----

ScriptActionSetFlag::ScriptActionSetFlag(EnvBase* env, LevelScript* script, const LevelObjectRecord& record)
    : ScriptAction(env, script), list(record.params[1]), index(record.params[2]), value(record.params[3]) {}

uint16_t ScriptActionSetFlag::Update() {
    if (state == kState_Done) return kStatus_Done;
    state = kState_Done;
    status = kStatus_Done;
    GameData::Get().SetFlag(list, index, value != 0);
    return status;
}

// ---- 208 ----

ScriptActionSetLevelByte::ScriptActionSetLevelByte(EnvBase* env, LevelScript* script,
                                                   const LevelObjectRecord& record)
    : ScriptAction(env, script), index(record.params[1]), value(record.params[2]) {}

// Writes bank 0, where ScriptActionTestLevelByte looks. Without an env the step simply completes.
uint16_t ScriptActionSetLevelByte::Update() {
    if (state == kState_Done) return kStatus_Done;
    state = kState_Done;
    status = kStatus_Done;
    if (env) env->levelBytes.Set(0, index, value);
    return status;
}

// ---- 189 ----

ScriptActionShop::ScriptActionShop(EnvBase* env, LevelScript* script, const LevelObjectRecord& record)
    : ScriptAction(env, script) {
    (void)record;
    // A level with a shop action is a shop level: its shop lives with the level from the script's build.
    if (env && !env->shop) env->shop = std::make_unique<Shop>();
}

// The first Update opens the panel and moves to the second state; later ones hold the key frame
// until the subscreen reports the shop closed. The shop object is optional here: it mirrors
// whether the panel is open, but the waiting depends on the subscreen alone.
uint16_t ScriptActionShop::Update() {
    if (state == kState_Done) return kStatus_Done;
    Subscreen* subscreen = env ? env->subscreen : nullptr;
    if (!subscreen) {
        // Nothing could open the shop, so nothing would ever close it.
        qzPrintf("ScriptActionShop(ERROR) : no subscreen to open the shop\n");
        state = kState_Done;
        status = kStatus_Done;
        return status;
    }
    if (state != kState_Second) {
        subscreen->OpenShopPanel();
        if (env->shop) {
            env->shop->open = 1;
            // Cleared on opening, so an answer from an earlier visit is not taken for one from
            // this visit.
            env->shop->answer = 0;
        }
        state = kState_Second;
        status = kStatus_Running;
    } else if (subscreen->shopClosed) {
        if (env->shop) env->shop->open = 0;
        state = kState_Done;
        status = kStatus_Done;
    }
    return status;
}

// ---- 201 ----

ScriptActionPayGems::ScriptActionPayGems(EnvBase* env, LevelScript* script, const LevelObjectRecord& record)
    : ScriptAction(env, script), price(record.params[1]), jumpWhenPaid(record.params[3] ? 1 : 0),
      target(record.params[4]) {}

// Tries the purchase once and branches on the result. With price 20 and 50 gems, 30 remain and
// paid is true; with 10 gems nothing is taken and no sound is played. jumpWhenPaid selects which
// of the two outcomes jumps, the other one going on in order. A price of 0 counts as paid.
uint16_t ScriptActionPayGems::Update() {
    if (state == kState_Done) return kStatus_Done;
    state = kState_Done;
    GameData& data = GameData::Get();
    const uint16_t gems = data.Gems();
    const bool paid = gems >= price;
    if (paid) {
        // The subtraction cannot go below zero, because paid requires gems to be at least the
        // price.
        data.SetGems(uint32_t(gems - price));
        PlaySoundEffect(kSoundPurchase);
    }
    status = paid == (jumpWhenPaid != 0) ? kStatus_Jump : kStatus_Done;
    return status;
}

// ---- 204 ----

ScriptActionGiveItem::ScriptActionGiveItem(EnvBase* env, LevelScript* script, const LevelObjectRecord& record)
    : ScriptAction(env, script), item(record.params[1]), give(record.params[2] == 1 ? 1 : 0) {}

// Null means that the item is taken without a banner, so the caller has to test the result.
const char* ScriptActionGiveItem::TakeBanner(uint8_t item) {
    switch (item) {
    case 16:
        return "Gave the WARP SQUIDS!";
    case 24:
        return "Gave the PUPPY!";
    case 25:
        return "Gave the TASTY MEAL!";
    case 26:
        return "Gave the EGG!";
    case 27:
        return "Gave the TOWN DEED!";
    case 28:
        return "Gave the PASSPORT!";
    case 29:
        return "Gave the COFFEE BEANS!";
    case 30:
        return "Gave the GRINDER!";
    case 31:
        return "Gave the LATTE!";
    case 32:
        return "Used the FOREST KEY!";
    case 33:
        return "Used the EXPLOSIVES!";
    case 37:
        return "Used the SKULL KEY!";
    default:
        return nullptr;
    }
}

// The banner belongs to taking an item and comes before the subscreen test, so it is shown even
// when the item list cannot be reached. Giving an item shows no banner from here.
uint16_t ScriptActionGiveItem::Update() {
    if (state == kState_Done) return kStatus_Done;
    state = kState_Done;
    status = kStatus_Done;
    if (!env) return status;
    if (!give)
        if (const char* banner = TakeBanner(item)) env->ShowBanner(banner);
    Subscreen* subscreen = env->subscreen;
    if (!subscreen) {
        qzPrintf("ScriptActionGiveItem(ERROR) : no subscreen for item %u\n", item);
        return status;
    }
    if (subscreen->mapViewUp) subscreen->ShowMap();
    if (give)
        subscreen->AddItem(item);
    else
        subscreen->RemoveItem(item);
    return status;
}

// ---- 198 ----

ScriptActionSavePoint::ScriptActionSavePoint(EnvBase* env, LevelScript* script,
                                             const LevelObjectRecord& record)
    : ScriptAction(env, script) {
    (void)record;
}

// Rewinds the countdown, because Update recognises its first call by the counter still being at
// kCounterStart.
uint16_t ScriptActionSavePoint::Start() {
    counter = kCounterStart;
    return ScriptAction::Start();
}

// Runs in three phases driven by the counter: the first call plays the sound and spawns the
// sparkles, the next ones count down, and the call that finds 0 saves. With a start value of N the
// save happens on Update N + 1.
uint16_t ScriptActionSavePoint::Update() {
    if (state == kState_Done) return kStatus_Done;
    status = kStatus_Running;
    GameEntity* form = CurrentForm(env);
    if (counter == kCounterStart) {
        PlaySoundEffect(kSoundParticles);
        --counter;
        GameLayer* playfield = env ? env->GetCurrentPlayfield() : nullptr;
        // The layer's effect list owns the sparkles; they end once they have reached her.
        if (form && playfield) new SavePointSparkles(env, playfield, form->position, kSparkleFrames);
        return status;
    }
    if (counter > 0) {
        --counter;
        return status;
    }
    GameData& data = GameData::Get();
    if (form) {
        // The whole location is copied and only x and y are replaced, so its other fields go back
        // as they were.
        GameLocation location = data.Location();
        location.x = form->position.x;
        location.y = form->position.y;
        data.SetLocation(location);
    } else {
        qzPrintf("ScriptActionSavePoint(ERROR) : no player: her place is not saved\n");
    }
    // The order matters: her place is stored first, then the checksum, and the save comes last so
    // that it is made with both up to date.
    data.StoreChecksum();
    SaveGame::Save(false);
    PlaySoundEffect(kSoundSaved);
    state = kState_Done;
    counter = kCounterStart;
    status = kStatus_Done;
    return status;
}

// ---- 192 ----

ScriptActionProgress::ScriptActionProgress(EnvBase* env, LevelScript* script, const LevelObjectRecord& record)
    : ScriptAction(env, script), operation(record.params[1]), p2(record.params[2]), p3(record.params[3]),
      p4(StateP4(record)) {}

// Clears the progress of the operations that take several Updates, so a repeated key frame opens
// its conversation again and does not reuse an earlier panel choice.
uint16_t ScriptActionProgress::Start() {
    conversationStarted = 0;
    swapCounter = 0;
    destinationChosen = 0;
    return ScriptAction::Start();
}

// A byte of 0 jumps to p2 and a non-zero byte lets the script go on. The offset is not checked
// against the block's size, so callers must pass one that lies inside it.
uint16_t ScriptActionProgress::TestByte(size_t offset) {
    return GameData::Get().Block()[offset] ? kStatus_Done : kStatus_Jump;
}

// Which parameter holds the target depends on the operation: the collection panel uses p3 after a
// choice and p4 without one, the warp uses p3, and the byte tests use p2.
int16_t ScriptActionProgress::GetJumpTarget() {
    if (operation == kOp_CollectionPanel) return int16_t(destinationChosen ? p3 : p4);
    if (operation == kOp_Warp) return p3;
    return p2;
}

// Works through two switches with the done test between them. Operations in the first are reached
// even when the state is done; those in the second are not. In the second, an operation that
// breaks out is finished in one Update, while one that returns manages its own state.
uint16_t ScriptActionProgress::Update() {
    // The byte tests answer on every Update; the costume swap runs again while its key frame stays.
    switch (operation) {
    case kOp_TestByte501:
        return status = TestByte(501);
    case kOp_TestByte503:
        return status = TestByte(503);
    case kOp_TestByte502:
        return status = TestByte(502);
    case kOp_TestCounter:
        return status = TestByte(kCounterByte);
    case kOp_TestByte498:
        return status = TestByte(498);
    case kOp_TestByte499:
        return status = TestByte(499);
    case kOp_TestByte500:
        return status = TestByte(500);
    case kOp_CostumeSwap:
        return status = UpdateCostumeSwap();
    default:
        break;
    }
    if (state == kState_Done) return kStatus_Done;
    GameData& data = GameData::Get();
    // This one byte selects both the gem award and the conversation below.
    const uint8_t counter = data.Block()[kCounterByte];
    switch (operation) {
    case kOp_AwardGems:
        PlaySoundEffect(kSoundChest);
        // The sum is formed in 32 bits, so 65000 gems plus 1000 reach SetGems as 66000 and do not
        // wrap at 16 bits.
        data.SetGems(uint32_t(data.Gems()) + p4);
        break;
    case kOp_Heal:
        if (GameEntity* form = CurrentForm(env)) form->Heal(form->maxHealth);
        break;
    case kOp_AwardByCounter:
        PlaySoundEffect(kSoundChest);
        // The limit keeps the index inside the award table. A counter above it still gets the
        // chest sound but no gems.
        if (counter <= kCounterMax) data.SetGems(uint32_t(data.Gems()) + kAwards[counter]);
        break;
    case kOp_CounterConversation:
        return status = UpdateConversation();
    case kOp_CollectionPanel:
        return status = UpdateCollectionPanel();
    case kOp_Warp:
        return status = UpdateWarp();
    default:
        break; // 12, 13 and the operations past the table do nothing
    }
    state = kState_Done;
    return status = kStatus_Done;
}

// Opens the conversation on the first call and returns at once, so Finished is first asked one
// Update later, about the new conversation and not an earlier one.
uint16_t ScriptActionProgress::UpdateConversation() {
    DialogueManager* dialogue = env ? env->dialogue.get() : nullptr;
    if (!conversationStarted) {
        conversationStarted = 1;
        const uint8_t counter = GameData::Get().Block()[kCounterByte];
        // Outside 1-5 it starts nothing but still waits for a conversation to close.
        if (dialogue && counter >= 1 && counter <= kCounterMax)
            dialogue->StartConversation(kConversations[counter]);
        return kStatus_Running;
    }
    if (!dialogue || !dialogue->Finished()) return kStatus_Running;
    state = kState_Done;
    return kStatus_Done;
}

// Counts its own Updates: the first starts the fade to black, number kSwapFrame changes the
// costume and starts the fade back, and the first one past kSwapEnd reports done. The counter is
// then 0 again, so another Update begins a new swap.
uint16_t ScriptActionProgress::UpdateCostumeSwap() {
    ScreenFade& fade = ScreenFade::Get();
    if (swapCounter == 0) fade.Start(0, ScreenFade::kMode_ToBlack, kFadeFrames, 0);
    ++swapCounter;
    if (swapCounter == kSwapFrame) {
        if (env && env->player) {
            PlayerFormManager& player = *env->player;
            // In another form the manager's kept choice is what the human form will wear.
            const uint8_t worn = player.form && PlayerLiveForm == kForm_Human
                                     ? PlayerFormManager::Factory().Costume(*player.form)
                                     : player.costume;
            // Toggles between two costumes: 0 becomes 1, and any other value becomes 0.
            player.SetCostume(worn ? 0 : 1);
        }
        fade.Start(0, ScreenFade::kMode_FromBlack, kFadeFrames, ScreenFade::kBlack);
    }
    if (swapCounter <= kSwapEnd) return kStatus_Running;
    swapCounter = 0;
    return kStatus_Done;
}

// Opens the panel on the first call and waits for it to close. Closing leads to a jump whether or
// not something was chosen; destinationChosen is stored first because GetJumpTarget uses it to
// pick between p3 and p4.
uint16_t ScriptActionProgress::UpdateCollectionPanel() {
    Subscreen* subscreen = env ? env->subscreen : nullptr;
    if (!subscreen) {
        qzPrintf("ScriptActionProgress(ERROR) : no subscreen for the collection panel\n");
        state = kState_Done;
        return kStatus_Done;
    }
    if (state != kState_Second) {
        subscreen->OpenCollectionPanel(p2);
        state = kState_Second;
        return kStatus_Running;
    }
    if (!subscreen->collectionClosed) return kStatus_Running;
    destinationChosen = subscreen->collectionChosen ? 1 : 0;
    return kStatus_Jump;
}

// Sends the player through the door chosen in the panel. p3 has two uses: 0 sets the second
// argument of UseDoor, and with p4 non-zero it is also the key frame jumped to. With p4 at 0 the
// step returns running once, and the next Update reports done.
uint16_t ScriptActionProgress::UpdateWarp() {
    const uint8_t entry = GameData::Get().result; // the warp panel's choice
    if (env) env->UseDoor(entry, p3 == 0, true);
    if (p4) return kStatus_Jump;
    state = kState_Done;
    return kStatus_Running;
}

// An action class of this group can be built from a record only if it is entered here. Each one
// needs its own kType, since a second class with the same type would replace the first in the
// table.
void AddStateActions(ScriptActionTable& table) {
    AddScriptAction<ScriptActionTestFlag>(table);
    AddScriptAction<ScriptActionTestLevelByte>(table);
    AddScriptAction<ScriptActionSetBankByte>(table);
    AddScriptAction<ScriptActionSetFlag>(table);
    AddScriptAction<ScriptActionSetLevelByte>(table);
    AddScriptAction<ScriptActionShop>(table);
    AddScriptAction<ScriptActionPayGems>(table);
    AddScriptAction<ScriptActionGiveItem>(table);
    AddScriptAction<ScriptActionSavePoint>(table);
    AddScriptAction<ScriptActionProgress>(table);
}
