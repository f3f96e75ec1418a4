/*
 * Drives a boss reward entity frame by frame against a test heroine and checks what touching it
 * changes: music, sound, health, save data, the inventory and the byte a script waits on. A test
 * places the entity and the heroine, then calls Update; the spell-stopping hook fires inside that
 * call, so a probe can split the touch into a before and an after. Negative cases compare against
 * the same starting values. Sound, music and save data are reached through process-wide accessors,
 * so the fixture and the looping tests put back what they changed before going on.
 */
#include "game/level/BossClearItem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/core/GameSoundPlayer.h"
#include "game/core/ScriptEvent.h"
#include "game/level/WarpAltar.h"
#include "game/world/LevelMusic.h"
#include "tests/game/pickups/PickupTestSupport.h"
#include "tests/support/LogCapture.h"

namespace boss_clear_item_test {

using pickup_test::Boxed;
using pickup_test::PickupLevel;
using Seal = Boxed<BossClearItem>;

constexpr int32_t kX = 100, kY = 160;
constexpr uint8_t kId = 7;
// The order test spells this number out in its expected log text "Stopping Music 226", so the two
// must change together.
constexpr int32_t kBossMusic = 226;
constexpr uint8_t kBossArea = 6;
// Health starts below the maximum so that a refill shows: 5 becomes 20 when healed and stays 5
// when not.
constexpr uint16_t kMaxHealth = 20, kHealth = 5;
// Must differ from 2, the state the touch leaves her in, or the state checks could not tell a
// touch from none.
constexpr uint8_t kJumping = 5;

// The test heroine's forms, noting each form whose spells were stopped and running the test's probe then.
class SpellRecorder : public TestHeroineForms {
public:
    // Runs in the middle of the seal's Update. The form is noted before the probe runs, and the
    // probe is tested first because calling an empty std::function throws.
    void StopSpells(GameEntity& form) override {
        stopped.push_back(&form);
        if (onStop) onStop();
    }
    // Grows by one entry per stop, so its size counts touches. A test that expects several touches
    // has to clear it between them.
    std::vector<GameEntity*> stopped;
    std::function<void()> onStop;
};

// What a touch can change, read at one moment.
struct Moment {
    int32_t music;
    bool musicPlaying;
    // The area track requested from the level, which is separate from the track now sounding in
    // music.
    uint8_t areaMusic;
    bool takenSound;
    uint16_t health;
    uint8_t seals;
    bool sealItem;
    size_t inventoryCalls;
    bool removed;
    uint8_t formState;
    // Entry kId of level byte list 0, which goes from 0 to 1 when the seal is taken.
    uint8_t takenByte;
};

class BossClearItemTest : public PickupLevel {
protected:
    void SetUp() override {
        PickupLevel::SetUp();
        PlayerFormManager::InstallFactory(&forms);
        env.subscreen = &subscreen;
        // Kept before the shared player's value is overwritten below, so that TearDown can put it
        // back for other tests.
        savedArea = MusicPlayer::Shared().playingAreaMusic;
        // The boss fight's track plays.
        MusicPlayer::Shared().playingAreaMusic = kBossArea;
        PlayMusic(kBossMusic);
    }
    // The factory points at the member forms, so it is uninstalled before the fixture dies, but
    // only after the base teardown, which still runs with it in place.
    void TearDown() override {
        flags.frozen = 0;
        MusicFadeOutOrStop(0);
        MusicPlayer::Shared().playingAreaMusic = savedArea;
        PickupLevel::TearDown();
        PlayerFormManager::InstallFactory(nullptr);
    }

    static LevelObjectRecord Record(uint8_t gated, uint8_t id = kId) {
        LevelObjectRecord r;
        // Zeroes the whole record so that fields not set below hold no stray values.
        std::memset(&r, 0, sizeof r);
        r.type = BossClearItem::kType, r.x = kX, r.y = kY;
        r.params[0] = id, r.params[1] = gated;
        return r;
    }
    // In the layer's script object list; armed unless told otherwise.
    Seal& Make(uint8_t gated = 0, bool armed = true) {
        Seal& s = File(new Seal(&env, &layer, Record(gated)), kEntityList_Scripted);
        // Writes the state directly instead of going through a script event; TheScriptArmsIt
        // covers that route.
        if (armed) s.state = BossClearItem::kState_Armed;
        return s;
    }
    // She stands at (x, kY) px, hurt, in mid-jump and pushed.
    GameEntity& Her(uint8_t form, int32_t x = kX, EntityLayer* on = nullptr) {
        // The values set here are ones a touch replaces: health is refilled, the state becomes 2
        // and the acceleration becomes zero.
        GameEntity& her = Heroine(form, x, kY, on);
        her.maxHealth = kMaxHealth;
        her.health = kHealth;
        her.state = kJumping;
        her.acceleration = FixedVec2{4096, 4096};
        return her;
    }
    // Reads health and state through manager->form, so a heroine must have been placed with Her
    // first.
    Moment Now(const GameEntity& seal) {
        GameSoundPlayer* player = GameSoundPlayer::Current();
        return Moment{player->currentMusic,
                      player->music.IsPlaying(player->currentMusic),
                      env.music.requestedAreaMusic,
                      player->effects.IsPlaying(BossClearItem::kSoundTaken),
                      manager->form->health,
                      GameData::Get().MagicSeals(),
                      GameData::Get().TestList6Bit(BossClearItem::kItemSeal),
                      subscreen.calls.size(),
                      Removed(seal),
                      manager->form->state,
                      env.levelBytes.Get(0, kId)};
    }
    // Nothing of the touch happened.
    void ExpectUntouched(const Seal& seal, uint8_t formState) {
        // Checks fixture-wide records that are not cleared here, so it holds only while no seal
        // has been taken earlier in the same test.
        EXPECT_TRUE(forms.stopped.empty());
        EXPECT_FALSE(Removed(seal));
        EXPECT_EQ(GameSoundPlayer::Current()->currentMusic, kBossMusic);
        EXPECT_TRUE(sounds.Take({BossClearItem::kSoundTaken}).empty());
        EXPECT_EQ(manager->form->health, kHealth);
        EXPECT_EQ(manager->form->state, formState);
        EXPECT_EQ(GameData::Get().MagicSeals(), 0);
        EXPECT_TRUE(subscreen.calls.empty());
        EXPECT_EQ(env.levelBytes.Get(0, kId), 0);
    }

    SpellRecorder forms;
    Subscreen subscreen;
    uint8_t savedArea = 0;
};

TEST_F(BossClearItemTest, StartsInertAndAnimated) {
    // 200 shows that any nonzero parameter is stored as exactly 1, not copied.
    for (uint8_t gated : {0, 1, 200}) {
        SCOPED_TRACE(int(gated));
        Seal& s = Make(gated, false);
        EXPECT_EQ(s.state, BossClearItem::kState_Inert);
        EXPECT_EQ(s.flagGated, gated ? 1 : 0);
        EXPECT_EQ(s.scriptObjectId, kId);
        EXPECT_EQ(s.depthBias, 3);
        EXPECT_EQ(s.gravity, 0);
        EXPECT_EQ(s.velocity, FixedVec2{});
        EXPECT_EQ(s.acceleration, FixedVec2{});
        EXPECT_EQ(s.tileProbe.filter.mode, 1u);
        EXPECT_EQ(s.tileProbe.filter.value, 0u);
        EXPECT_EQ(s.spawn, nullptr);
        EXPECT_FALSE(Hidden(s));
        EXPECT_EQ(s.Sequence(), &BossClearItem::Clip());
        EXPECT_EQ(s.position, (FixedVec2{FixedFromInt(kX), FixedFromInt(kY)}));
        s.Destroy();
        env.ProcessDeleteQueue();
    }
}

// Music stop and fanfare, the area track, the sound, then her spells; only after them the gifts, the
// removal, her idle state and the byte the script waits for.
TEST_F(BossClearItemTest, TheHumanTakesItInOrder) {
    LogCapture log;
    // Seals and jams share a word, so a nonzero jam count is set to show that adding a seal leaves
    // it at 5.
    GameData::Get().SetMagicJams(5);
    Seal& seal = Make();
    GameEntity& her = Her(kForm_Human);
    Moment atSpells{};
    // Snapshots the world from inside Update. What has changed by then comes before the spells
    // stop; what still has its old value must come after.
    forms.onStop = [&] { atSpells = Now(seal); };
    seal.Update();

    ASSERT_EQ(forms.stopped, std::vector<GameEntity*>{&her});
    EXPECT_EQ(atSpells.music, BossClearItem::kMusicFanfare);
    EXPECT_TRUE(atSpells.musicPlaying);
    EXPECT_EQ(atSpells.areaMusic, BossClearItem::kAreaMusicAfter);
    EXPECT_TRUE(atSpells.takenSound);
    EXPECT_EQ(atSpells.health, kHealth);
    EXPECT_EQ(atSpells.seals, 0);
    EXPECT_FALSE(atSpells.sealItem);
    EXPECT_EQ(atSpells.inventoryCalls, 0u);
    EXPECT_FALSE(atSpells.removed);
    EXPECT_EQ(atSpells.formState, kJumping);
    EXPECT_EQ(atSpells.takenByte, 0);

    const Moment after = Now(seal);
    EXPECT_EQ(after.music, BossClearItem::kMusicFanfare);
    EXPECT_EQ(after.health, kMaxHealth);
    EXPECT_EQ(after.seals, 1);
    EXPECT_TRUE(after.sealItem);
    EXPECT_EQ(subscreen.calls, (std::vector<Subscreen::Call>{{Subscreen::kCall_AddItem, 39}}));
    EXPECT_TRUE(after.removed);
    EXPECT_EQ(after.formState, 2);
    EXPECT_EQ(her.acceleration, FixedVec2{});
    EXPECT_EQ(after.takenByte, 1);
    // With id 7 the byte belongs at entry 7; entry 77 must stay 0.
    EXPECT_EQ(env.levelBytes.Get(0, 70 + kId), 0) << "the script reads the entry of the id itself";
    EXPECT_EQ(GameData::Get().MagicJams(), 5) << "the seals share the word with the jams";
    EXPECT_EQ(sounds.Take({BossClearItem::kSoundTaken}).size(), 1u);

    const std::vector<std::string> lines = log.Lines();
    const std::vector<std::string> wanted = {"Stopping Music 226", "Playing Music 235", "magic seals: 1"};
    // The cursor only moves forward, so each text must be found at or after the line of the one
    // before, with other lines allowed between. If one is missing, the cursor reaches the end and
    // the later ones fail too.
    size_t at = 0;
    for (const std::string& w : wanted) {
        while (at < lines.size() && lines[at].find(w) == std::string::npos) ++at;
        EXPECT_LT(at, lines.size()) << w << " missing or out of order";
    }
}

// Only the human form on its layer with her body in its touch box takes it, and only once armed.
TEST_F(BossClearItemTest, NothingElseTakesIt) {
    // Each row breaks one condition and meets the rest, so a failure points at the condition named
    // in it.
    struct Case {
        const char* what;
        uint8_t form;
        int32_t x;
        bool otherLayer, armed;
    } const cases[] = {
        {"monkey", kForm_Monkey, kX, false, true},        {"elephant", kForm_Elephant, kX, false, true},
        {"mermaid", kForm_Mermaid, kX, false, true},      {"another layer", kForm_Human, kX, true, true},
        {"beside it", kForm_Human, kX + 20, false, true}, {"not armed", kForm_Human, kX, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Seal& seal = Make(0, c.armed);
        Her(c.form, c.x, c.otherLayer ? &other : nullptr);
        for (int i = 0; i < 10; ++i) seal.Update();
        ExpectUntouched(seal, kJumping);
        EXPECT_EQ(seal.state, c.armed ? BossClearItem::kState_Armed : BossClearItem::kState_Inert);
        // Removes the untaken seal so that the next case has just its own.
        seal.Destroy();
        env.ProcessDeleteQueue();
    }
}

TEST_F(BossClearItemTest, IsTakenOnTheFirstFrameTheBoxesMeet) {
    Seal& seal = Make();
    // At 20 px to the left the boxes are apart; at 6 px they meet, and a single Update is enough
    // to take it.
    GameEntity& her = Her(kForm_Human, kX - 20);
    for (int i = 0; i < 5; ++i) seal.Update();
    EXPECT_TRUE(forms.stopped.empty());
    her.position = her.previousPosition = FixedVec2{FixedFromInt(kX - 6), FixedFromInt(kY)};
    seal.Update();
    EXPECT_EQ(forms.stopped.size(), 1u);
    EXPECT_TRUE(Removed(seal));
}

TEST_F(BossClearItemTest, TheScriptArmsIt) {
    Seal& seal = Make(0, false);
    Her(kForm_Human);
    // She stands in the touch box all along, so being unarmed is what holds the seal back.
    for (int i = 0; i < 30; ++i) seal.Update();
    ExpectUntouched(seal, kJumping);
    ScriptEvent arm;
    arm.type = kScriptEvent_SetState, arm.state = BossClearItem::kState_Armed;
    ASSERT_TRUE(arm.PostTo(*env.GetRoomFlagTable(), kId));
    env.GetRoomFlagTable()->Sweep();
    // One Update both arms and takes it: the posted state is applied before the touch is tested,
    // so no frame is lost.
    seal.Update();
    EXPECT_EQ(forms.stopped.size(), 1u);
    EXPECT_TRUE(Removed(seal));
    EXPECT_EQ(env.levelBytes.Get(0, kId), 1);
}

// The gate (list 1, bit 0) matters only to a gated seal, which then gives nothing; an ungated seal
// always gives the item, and its two-bit count wraps.
TEST_F(BossClearItemTest, GivesByItsGate) {
    // The count has two bits, so 3 + 1 wraps to 0. A gated seal with its gate clear still heals
    // and counts, as in 1 to 2, but gives no item, inventory call or log line.
    struct Case {
        uint8_t gated;
        bool gateSet;
        uint8_t sealsBefore, sealsAfter;
        bool healed, item;
    } const cases[] = {
        {0, false, 0, 1, true, true},  {0, false, 2, 3, true, true},  {0, false, 3, 0, true, true},
        {0, true, 1, 2, true, true},   {1, false, 1, 2, true, false}, {1, false, 3, 0, true, false},
        {1, true, 1, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "gated " << int(c.gated) << " gate " << c.gateSet << " seals " << int(c.sealsBefore));
        LogCapture log;
        // Clears the item left by earlier cases, which the rows expecting none depend on. It comes
        // before the gate and count are set so that it cannot wipe them.
        GameData::Get().ClearSlot(0);
        GameData::Get().SetFlag(1, 0, c.gateSet);
        GameData::Get().SetMagicSeals(c.sealsBefore);
        subscreen.calls.clear();
        forms.stopped.clear();
        Seal& seal = Make(c.gated);
        GameEntity& her = Her(kForm_Human);
        seal.Update();
        EXPECT_EQ(her.health, c.healed ? kMaxHealth : kHealth);
        EXPECT_EQ(GameData::Get().MagicSeals(), c.sealsAfter);
        EXPECT_EQ(GameData::Get().TestList6Bit(BossClearItem::kItemSeal), c.item);
        EXPECT_EQ(subscreen.calls.size(), c.item ? 1u : 0u);
        const std::string line = "magic seals: " + std::to_string(c.sealsAfter);
        EXPECT_EQ(log.Contains(line), c.item);
        // Whatever it gives, the rest of the touch runs.
        EXPECT_EQ(forms.stopped.size(), 1u);
        EXPECT_EQ(GameSoundPlayer::Current()->currentMusic, BossClearItem::kMusicFanfare);
        EXPECT_EQ(sounds.Take({BossClearItem::kSoundTaken}).size(), 1u);
        EXPECT_TRUE(Removed(seal));
        EXPECT_EQ(her.state, 2);
        EXPECT_EQ(env.levelBytes.Get(0, kId), 1);
        env.ProcessDeleteQueue();
        // The taken byte and the boss track are reset so that the next case's checks cannot pass
        // on leftovers from this one.
        env.levelBytes.Clear();
        PlayMusic(kBossMusic);
    }
}

// While a conversation freezes the world it neither moves, animates nor is taken.
TEST_F(BossClearItemTest, StandsStillWhileTheWorldIsFrozen) {
    Seal& seal = Make();
    seal.Update();
    Her(kForm_Human, kX + 40);
    // A nonzero velocity makes the later position check mean something: a resting seal would stay
    // put even if the freeze were ignored.
    seal.velocity = FixedVec2{FixedFromInt(2), 0};
    seal.Update();
    const FixedVec2 position = seal.position, velocity = seal.velocity;
    const int16_t step = seal.StepIndex(), countdown = seal.StepCountdown();
    // Puts her onto the seal before the freeze. The first Update after it takes the seal, which
    // shows that the freeze alone held it back.
    manager->form->position = FixedVec2{FixedFromInt(kX), FixedFromInt(kY)};
    flags.frozen = 1;
    for (int i = 0; i < 20; ++i) seal.Update();
    EXPECT_EQ(seal.position, position);
    EXPECT_EQ(seal.velocity, velocity);
    EXPECT_EQ(seal.StepIndex(), step);
    EXPECT_EQ(seal.StepCountdown(), countdown);
    ExpectUntouched(seal, kJumping);
    flags.frozen = 0;
    seal.Update();
    EXPECT_TRUE(Removed(seal));
}

// It binds its clip only when another one is bound, which restarts the clip: the frame's step has run by
// then, so the clip starts stepping in the next frame.
TEST_F(BossClearItemTest, KeepsItsClipRunning) {
    Seal& fresh = Make(0, false);
    // Read before any Update, these are the values of a newly bound clip. fresh then advances
    // exactly one frame and serves as the reference for one step after binding.
    const int16_t boundStep = fresh.StepIndex(), boundCountdown = fresh.StepCountdown();
    fresh.Update();
    Seal& s = Make(0, false);
    for (int i = 0; i < 13; ++i) s.Update();
    EXPECT_NE(s.StepIndex(), fresh.StepIndex()) << "the clip runs on from frame to frame";
    // Binds a foreign clip. The next Update swaps the seal's own back in at its starting step, and
    // the one after that must match fresh.
    s.SetAnimation(&WarpAltar::Clip(), true);
    s.Update();
    EXPECT_EQ(s.Sequence(), &BossClearItem::Clip());
    EXPECT_EQ(s.StepIndex(), boundStep);
    EXPECT_EQ(s.StepCountdown(), boundCountdown);
    s.Update();
    EXPECT_EQ(s.StepIndex(), fresh.StepIndex());
    EXPECT_EQ(s.StepCountdown(), fresh.StepCountdown());
}

TEST_F(BossClearItemTest, InstallRegistersTheSealAndTheAltar) {
    BossClearItem::Install();
    LevelObjectRecord r = Record(0);
    const uint8_t sealList = EntityFactory::Row(BossClearItem::kType).list;
    EXPECT_EQ(sealList, kEntityList_Scripted);
    GameEntity* seal = EntityFactory::CreateAtOnce(r, &env, &layer, sealList);
    EXPECT_NE(dynamic_cast<BossClearItem*>(seal), nullptr);
    r.type = WarpAltar::kType;
    GameEntity* altar = EntityFactory::CreateAtOnce(r, &env, &layer, EntityFactory::Row(r.type).list);
    EXPECT_NE(dynamic_cast<WarpAltar*>(altar), nullptr);
    // The registry is static and outlives the test, so both entries are set back to null.
    EntityFactory::Register("BossClearItem", nullptr);
    EntityFactory::Register("WarpAltar", nullptr);
}

} // namespace boss_clear_item_test
