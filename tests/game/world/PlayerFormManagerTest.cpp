#include "game/world/PlayerFormManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/core/GameBits.h"
#include "game/core/PlayerGlobals.h"
#include "game/progress/GameData.h"
#include "game/world/LevelOverlays.h"
#include "game/world/PlayerFormTables.h"
#include "game/world/ParticleEmitter.h"
#include "tests/game/world/WorldUnits.h"
#include "tests/support/GameEntityTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/StubSprite.h"

namespace {

using entity_test::TestEnv;

using world_test::kPx;
// The numbers are the type indices written into the layer's cells, so they must follow the order
// in which HazardLayer adds its types: solid first as 1, then pit, then spikes, with 0 left for
// open cells.
enum HazardType : uint8_t { kOpen = 0, kGround = 1, kPit = 2, kSpikes = 3 };

// Ground on tile row 10 (y 160); column 2 is a pit and column 4 spikes at the feet (row 9), column 6
// spikes at head height (row 8).
class HazardLayer : public EntityLayer {
public:
    HazardLayer() {
        qzTypesetWriter types;
        types.Add(qzTypesetWriter::Solid(7, 7));
        types.Add({40, kGroundTile_Pit, {}});
        types.Add({41, kGroundTile_Spikes, {}});
        m_types = types.Write();
        qzLayerWriter writer(1, 1);
        qzLayerWriter::Block block{};
        auto put = [&](int column, int row, uint8_t type) {
            // Cells are stored row by row, 16 to a row: the spikes at column 6, row 8 land at
            // index 8 * 16 + 6 = 134.
            block[size_t(row * 16 + column)] = writer.Word(1, type);
        };
        for (int c = 0; c < 16; ++c) put(c, 10, kGround);
        put(2, 9, kPit);
        put(4, 9, kSpikes);
        put(6, 8, kSpikes);
        writer.AddBlock(block);
        m_layer = writer.Write();
        // Bind comes last because it is given the addresses of the finished byte vectors; writing
        // to either vector afterwards could move its storage.
        collision.Bind(m_layer.data(), uint32_t(m_layer.size()), m_types.data(), uint32_t(m_types.size()),
                       "h.lyr");
    }
    const Zd::CollisionLayer* GetCollisionLayer() const override { return &collision; }
    EntityList2D* GetObjectList() override { return &objects; }
    // The bound matches the size of the lists array; a role of 9 or more gets null instead of an
    // element past the end.
    EntityList2D* GetList(uint32_t role) override { return role < 9 ? &lists[role] : nullptr; }

    // Declared before the collision layer that is bound to them, so the bytes are destroyed after
    // it.
    std::vector<uint8_t> m_layer, m_types;
    Zd::CollisionLayer collision;
    EntityList2D objects;
    EntityList2D lists[9];
};

constexpr AnimFrameStep kDeathSteps[] = {{2, 150}, {2, 151}, {2, 159}, {2, 160}, {kAnimStep_End, 0}};
constexpr AnimSequenceDesc kDeathClip = MakeAnimSequence("death.anm", 0, kDeathSteps, 5);
// The summer costume's frames lie 48 further on.
constexpr AnimFrameStep kSummerDeathSteps[] = {{2, 198}, {2, 199}, {2, 207}, {2, 208}, {kAnimStep_End, 0}};
constexpr AnimSequenceDesc kSummerDeathClip = MakeAnimSequence("death.anm", 0, kSummerDeathSteps, 5);
// Read when a form enters state 11, so a test has to set it before it starts the death. It must
// agree with the factory's costume, since the clip follows this flag and the manager learns the
// costume from the factory.
bool g_summerClip = false;

// The effects as the manager sees them: sparkles that count the frames they run, a burst that is only
// written down.
class CountingSparkles : public ParticleEmitter {
public:
    CountingSparkles(EntityEnvironment* env, EntityLayer* layer, const FixedVec2& at)
        : ParticleEmitter(env, "sparkles", 1, 0, layer) {
        SetPosition(at);
        particles->emissionMode = Particles2D::kEmit_Continuous;
        // The emitter must not end itself: the tests check that the manager is the one that drops
        // it and queues it for deletion.
        selfDelete = 0;
        layer->AppendEffect(this);
    }
    // Replaces the emitter's own state step, so the count rises only when the effect list is
    // updated. A manager frame alone leaves it unchanged, which is how the tests tell the two
    // clocks apart.
    void UpdateState() override { ++frames; }
    uint16_t frames = 0;
};

// Her position and shown frame are copied at the moment of the call, because she moves on in her
// clip and her entity may be gone by the time a test looks.
struct BurstCall {
    EntityEnvironment* env;
    EntityLayer* layer;
    FixedVec2 at;
    FixedVec2 her;
    int32_t shownFrame;
};
// Kept at file scope because the burst maker is a free function with no fixture to write to. SetUp
// empties it, and a test that loops over cases has to empty it again for each.
std::vector<BurstCall> g_bursts;

ParticleEmitter* TestSparkles(EntityEnvironment& env, EntityLayer& layer, const FixedVec2& at) {
    return new CountingSparkles(&env, &layer, at);
}
uint16_t TestSparkleFrames(const ParticleEmitter& sparkles) {
    // The cast holds because TestSparkles is the sole maker installed alongside this function, and
    // it builds nothing but CountingSparkles.
    return static_cast<const CountingSparkles&>(sparkles).frames;
}
void TestBurst(EntityEnvironment& env, EntityLayer& layer, const FixedVec2& at) {
    // The maker is not told who dies, so it finds her through the live manager. Without a manager
    // or a form it records a zero position and frame -1, which matches no expected burst frame.
    const GameEntity* her = PlayerFormManager::Live() ? PlayerFormManager::Live()->form : nullptr;
    g_bursts.push_back(BurstCall{&env, &layer, at, her ? her->position : FixedVec2{},
                                 her ? int32_t(her->ShownFrame()) : -1});
}

// Counted in the destructor of FakeForm, so it also rises when a manager is destroyed with its
// form. Tests that check it over several cases set it back to 0 after each reset.
int g_deletedForms = 0;

// A form that stands still with a fixed body box and plays the death clip in state 11.
class FakeForm : public entity_test::BoxEntity {
public:
    using BoxEntity::BoxEntity;
    ~FakeForm() override { ++g_deletedForms; }
    void EnterState() override {
        // State 11 is the death state; the clip's steps give the manager real shown frames to
        // watch for the burst and a real end to wait for.
        if (state == 11) PlayAnimation(g_summerClip ? &kSummerDeathClip : &kDeathClip, true);
    }
    void UpdateState() override { ++stateUpdates; }
    uint8_t controlEnabled = 1;
    uint8_t selectedItem = 0;
    uint32_t stateUpdates = 0;
};

class FakeFactory : public PlayerFormFactory {
public:
    GameEntity* Create(PlayerFormManager& manager, uint8_t form) override {
        // A refusal returns before anything is built or noted, so the built list holds successes
        // only. The default of -1 equals no form number, since form is unsigned.
        if (form == unbuildable) return nullptr;
        auto* e = new FakeForm(manager.host->Environment(), manager.layer);
        e->sprite = std::make_unique<entity_test::StubSprite>();
        e->objectType = kObjectType_Human + form;
        // Place and health come from the manager and the shared global, so both must be up to date
        // before the manager asks for a form. That is how she keeps her position and health across
        // a swap.
        e->position = e->previousPosition = FixedVec2{manager.storedX, manager.storedY};
        e->health = PlayerSharedHealth;
        // Written straight to the field, so it is the state a new form stands in until the manager
        // gives it another. Several expected end states of 2 rest on this.
        e->state = 2;
        built.push_back(form);
        return e;
    }
    bool IsControlEnabled(const GameEntity& form) const override {
        const uint32_t t = form.objectType;
        // Only the human and the mermaid have a control flag to consult. For the monkey and the
        // elephant the first half is already true, so they count as controllable whatever the
        // field holds.
        return !(t == kObjectType_Human || t == kObjectType_Mermaid) ||
               static_cast<const FakeForm&>(form).controlEnabled;
    }
    void SetControlEnabled(GameEntity& form, bool enabled) override {
        static_cast<FakeForm&>(form).controlEnabled = enabled;
    }
    uint8_t Costume(const GameEntity&) const override { return costume; }
    void SetSelectedItem(GameEntity& form, uint8_t item) override {
        static_cast<FakeForm&>(form).selectedItem = item;
    }
    std::vector<uint8_t> built;
    uint8_t costume = 0;
    int unbuildable = -1; // the form it fails to build
};

class FakeHost : public PlayerFormHost {
public:
    EntityEnvironment* Environment() override { return &env; }
    LevelOverlays* Overlays() override { return &overlays; }
    void SetFrozen(bool f) override { frozen = f; }
    bool Frozen() const override { return frozen; }
    void RestartAtCheckpoint() override { ++restarts; }
    void RequestGameOver() override { ++gameOvers; }
    // Strictly greater: a point exactly on the bottom is still in the level. The default bottom of
    // 1000 px lies far below the ground at 160, so it plays no part unless a test moves it.
    bool IsBelowLevel(const FixedVec2& point) const override { return point.y > levelBottom; }
    TestEnv env;
    Fixed levelBottom = FixedFromInt(1000);
    LevelOverlays overlays;
    bool frozen = false;
    int restarts = 0, gameOvers = 0;
};

class PlayerFormManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // These globals and the save slot outlive a test, so each test starts by putting them back
        // to known values; otherwise the form or health left by one test would decide what the
        // next manager builds.
        PlayerLiveForm = PlayerTargetForm = 0;
        PlayerControlByte = 1;
        PlayerSharedHealth = 0;
        PlayerEntryCode = 0;
        g_deletedForms = 0;
        GameData::Get().ClearSlot(0);
        SetSlot(GameData::kHealthOffset, 12);
        SetSlot(GameData::kMagicOffset, 50);
        uint8_t* gem = GameData::Get().Block() + GameData::kGemWordOffset;
        gem[0] = 0, gem[1] = 3 << 2; // three heart holders
        PlayerFormManager::InstallFactory(&factory);
        // Installed before any manager exists. A test that wants no effects overwrites this with
        // an empty set before it calls Make.
        PlayerFormManager::s_effects = FormManagerEffects{&TestSparkles, &TestSparkleFrames, &TestBurst};
        g_bursts.clear();
        g_summerClip = false;
    }
    void TearDown() override {
        PlayerFormManager::InstallFactory(nullptr);
        PlayerFormManager::s_effects = FormManagerEffects{};
    }
    static void SetSlot(size_t offset, uint8_t value) { GameData::Get().Block()[offset] = value; }
    static uint8_t Slot(size_t offset) { return GameData::Get().Block()[offset]; }
    // The manager with the heroine standing on the ground at tile column `column`.
    PlayerFormManager& Make(int column = 8) {
        // The x is the middle of the column, and the y is one fixed-point unit above the ground's
        // top, so her feet fall in row 9, where the pit and the spikes lie. Call manager.reset()
        // before calling this again: the new manager is built before the assignment destroys the
        // old one, and two would exist at once.
        manager = std::make_unique<PlayerFormManager>(&host, &layer, FixedFromInt(column * 16 + 8),
                                                      FixedFromInt(160) - 1);
        return *manager;
    }
    // One frame: the level steps its tint, then the manager runs.
    void Frame() {
        // The tint has to move first, because the manager's phases are timed by the fade. In the
        // other order the exact frame counts expected below would shift.
        host.overlays.UpdateTint();
        manager->Update();
    }
    // The order of these members matters: the manager is declared last and so destroyed first,
    // while the host, layer and factory it points to still exist.
    FakeFactory factory;
    FakeHost host;
    HazardLayer layer;
    std::unique_ptr<PlayerFormManager> manager;
};

TEST_F(PlayerFormManagerTest, ConstructionReadsTheSlotAndBuildsHerLastForm) {
    SetSlot(GameData::kKeysOffset, 1);
    SetSlot(GameData::kFormOffset, 2); // pike ball level 2
    PlayerLiveForm = kForm_Elephant;
    PlayerFormManager& m = Make();
    EXPECT_EQ(m.maxHealth, 12);
    EXPECT_EQ(PlayerSharedHealth, 12);
    EXPECT_EQ(m.magic, 50);
    EXPECT_TRUE(m.hasKey);
    EXPECT_EQ(m.selectedItem, 8);
    EXPECT_EQ(factory.built, std::vector<uint8_t>{kForm_Elephant});
    EXPECT_EQ(m.form->objectType, kObjectType_Elephant);
    EXPECT_EQ(m.form->health, 12);
    EXPECT_EQ(PlayerFormManager::Live(), &m);
    manager.reset();
    EXPECT_EQ(PlayerFormManager::Live(), nullptr);
    EXPECT_EQ(g_deletedForms, 1);
}

TEST_F(PlayerFormManagerTest, TransformationFadesBothWaysAndIgnoresASecondRequest) {
    struct Case {
        uint8_t from, to, fade, resume, newState;
    } const cases[] = {
        {kForm_Human, kForm_Monkey, 32, 0, 2},
        {kForm_Monkey, kForm_Human, 8, 80, 2}, // on the ground: 80, then standing
        {kForm_Elephant, kForm_Mermaid, 8, 23, 23},
        {kForm_Mermaid, kForm_Monkey, 8, 22, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.from) * 10 + c.to);
        // The host is shared by all the cases, so the overlay's fade is cleared by hand; a
        // leftover tint would change the length of the next one.
        host.overlays.alpha = 0, host.overlays.step = 0, host.overlays.value = 0;
        PlayerLiveForm = c.from;
        PlayerFormManager& m = Make();
        // No movement runs here to find the ground, so the contact is set by hand. It is what
        // sends monkey to human through state 80, the landed case.
        m.form->tileContacts = kContact_Bottom;
        factory.built.clear();
        ASSERT_TRUE(m.StartTransformation(c.to));
        EXPECT_EQ(m.fadeFrames, c.fade);
        EXPECT_EQ(m.resumeState, c.resume);
        EXPECT_EQ(m.phase, PlayerFormManager::kPhase_FadeOut);
        EXPECT_FALSE(m.doorReady);
        // A refused request must leave the running one alone, which the form type and the built
        // list confirm afterwards. The whole change takes two fades, for example 32 + 32 = 64
        // frames from human to monkey.
        EXPECT_FALSE(m.StartTransformation(kForm_Elephant)); // phase 1
        int frames = 0;
        while (m.phase == PlayerFormManager::kPhase_FadeOut && frames < 100) Frame(), ++frames;
        EXPECT_EQ(frames, c.fade); // the swap comes in the fade's last frame
        EXPECT_TRUE(host.frozen);
        EXPECT_EQ(m.form->objectType, kObjectType_Human + c.to);
        EXPECT_EQ(PlayerLiveForm, c.to);
        EXPECT_FALSE(m.StartTransformation(kForm_Elephant)); // phase 2
        frames = 0;
        while (m.phase == PlayerFormManager::kPhase_FadeIn && frames < 100) Frame(), ++frames;
        EXPECT_EQ(frames, c.fade);
        EXPECT_FALSE(host.frozen);
        EXPECT_EQ(m.form->state, c.newState);
        EXPECT_TRUE(m.doorReady);
        EXPECT_EQ(host.overlays.alpha, 0);
        EXPECT_EQ(factory.built, std::vector<uint8_t>{c.to}); // the refused requests built nothing
        manager.reset();
    }
}

// Leaving the human form draws sparkles in at her while the screen fades; they follow her stored
// position and go once they have run 120 of their own frames. Leaving an animal form makes none.
TEST_F(PlayerFormManagerTest, TransformationSparklesFollowHerUntilTheirFramesAreSpent) {
    struct Case {
        uint8_t from;
        bool sparkles;
    } const cases[] = {{kForm_Human, true}, {kForm_Monkey, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.from));
        host.overlays.alpha = 0, host.overlays.step = 0, host.overlays.value = 0;
        PlayerLiveForm = c.from;
        PlayerFormManager& m = Make();
        ASSERT_TRUE(m.StartTransformation(kForm_Elephant));
        EXPECT_EQ(m.sparkles, nullptr) << "none before the fade's first frame";
        Frame();
        if (!c.sparkles) {
            EXPECT_EQ(m.sparkles, nullptr);
            EXPECT_EQ(layer.objects.count, 0u);
            manager.reset();
            continue;
        }
        ASSERT_NE(m.sparkles, nullptr);
        auto* sparkles = static_cast<CountingSparkles*>(m.sparkles);
        EXPECT_EQ(layer.objects.head, sparkles) << "in the layer's effect list";
        EXPECT_EQ(sparkles->position, (FixedVec2{m.storedX, m.storedY}));
        Frame();
        EXPECT_EQ(m.sparkles, sparkles) << "one set for the whole fade";
        // The effect list runs the sparkles; the manager moves them to her and ends them after 120.
        int frames = 0;
        while (m.sparkles && frames < 400) {
            // Goes through m.form on every pass instead of a saved pointer, since the form is
            // swapped while this loop runs, once the 32-frame fade-out is over.
            m.form->position.x += kFixedOne;
            layer.objects.UpdateAll();
            Frame();
            if (m.sparkles) {
                EXPECT_EQ(sparkles->position, (FixedVec2{m.storedX, m.storedY}));
            }
            ++frames;
        }
        EXPECT_EQ(m.sparkles, nullptr);
        // The list has not run before the loop, so the count starts at 0. Each pass raises it
        // before the manager looks, and the manager ends the sparkles once it exceeds 120, which
        // is on pass 121.
        EXPECT_EQ(frames, int(PlayerFormManager::kSparkleFrames) + 1);
        EXPECT_EQ(sparkles->frames, PlayerFormManager::kSparkleFrames + 1) << "their own count ends them";
        // The entity is only queued at this point, so its pointer can still be read. After the
        // queue is processed it must not be touched.
        EXPECT_EQ(host.env.deleteQueue.head, sparkles) << "queued for deletion";
        host.env.ProcessDeleteQueue();
        EXPECT_EQ(layer.objects.count, 0u);
        manager.reset();
    }
}

// The world stands still through the transformation, so the sparkles may run fewer frames than the
// manager: their own count is what ends them.
TEST_F(PlayerFormManagerTest, SparklesEndByTheirOwnCountNotTheManagers) {
    PlayerFormManager& m = Make();
    ASSERT_TRUE(m.StartTransformation(kForm_Elephant));
    Frame();
    auto* sparkles = static_cast<CountingSparkles*>(m.sparkles);
    ASSERT_NE(sparkles, nullptr);
    // 200 frames outlast both the 64-frame transformation and the 120-frame limit, so a manager
    // counting its own frames would have dropped the sparkles by now. Their own count is still 0,
    // hence the full 121 passes below.
    for (int frame = 0; frame < 200; ++frame) Frame(); // the effect list is held
    EXPECT_EQ(m.sparkles, sparkles);
    int frames = 0;
    while (m.sparkles && frames < 400) {
        layer.objects.UpdateAll();
        Frame();
        ++frames;
    }
    EXPECT_EQ(frames, int(PlayerFormManager::kSparkleFrames) + 1);
}

TEST_F(PlayerFormManagerTest, WithoutEffectMakersTheTransformationAndDeathShowNone) {
    PlayerFormManager::s_effects = FormManagerEffects{};
    PlayerFormManager& m = Make();
    ASSERT_TRUE(m.StartTransformation(kForm_Elephant));
    for (int frame = 0; frame < 60; ++frame) Frame();
    EXPECT_EQ(m.sparkles, nullptr);
    EXPECT_EQ(layer.objects.count, 0u);
    while (m.phase != PlayerFormManager::kPhase_None) Frame();
    // The transformation left her an elephant, so she is made human again before the death is
    // started.
    PlayerLiveForm = kForm_Human;
    m.CreateForm(kForm_Human);
    m.StartDeath(false);
    for (int frame = 0; frame < 100; ++frame) Frame();
    EXPECT_EQ(host.gameOvers, 1) << "death runs its course";
    EXPECT_TRUE(g_bursts.empty());
}

// The burst comes once, when she shows the death clip's burst frame, 10 px above her.
TEST_F(PlayerFormManagerTest, TheDeathBurstComesOnceAtItsFrame) {
    struct Case {
        uint8_t costume;
        int32_t frame;
    } const cases[] = {{0, 159}, {SlotBits::kCostumeSummer, 207}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.costume));
        g_bursts.clear();
        host.gameOvers = 0;
        factory.costume = c.costume;
        g_summerClip = c.costume == SlotBits::kCostumeSummer;
        PlayerFormManager& m = Make();
        m.StartDeath(false);
        // Long enough for the whole death, which takes at most 77 frames, so a second burst or a
        // second game over would show up in the counts.
        for (int frame = 0; frame < 120; ++frame) Frame();
        ASSERT_EQ(g_bursts.size(), 1u);
        const BurstCall& burst = g_bursts[0];
        EXPECT_EQ(burst.shownFrame, c.frame);
        EXPECT_EQ(burst.env, &host.env);
        EXPECT_EQ(burst.layer, &layer);
        // Compared with the position recorded during the call, not with where she is now.
        EXPECT_EQ(burst.at, (FixedVec2{burst.her.x, burst.her.y - FixedFromInt(10)}));
        EXPECT_EQ(host.gameOvers, 1);
        manager.reset();
    }
}

TEST_F(PlayerFormManagerTest, ReplacedFormsAreDeletedOnceEachAtTheEndOfTheFrame) {
    PlayerFormManager& m = Make();
    m.CreateForm(kForm_Monkey);
    m.CreateForm(kForm_Mermaid);
    // Both replaced forms are still alive here: deletion waits for PostUpdate, so pointers taken
    // earlier in the frame stay valid. Two swaps in one frame also show that more than one form
    // can be waiting.
    EXPECT_EQ(g_deletedForms, 0);
    m.PostUpdate();
    EXPECT_EQ(g_deletedForms, 2);
    m.PostUpdate();
    EXPECT_EQ(g_deletedForms, 2);
    EXPECT_EQ(m.form->objectType, kObjectType_Mermaid);
}

TEST_F(PlayerFormManagerTest, PitAndSpikes) {
    struct Case {
        uint8_t form;
        int column;
        uint8_t health, state, phase;
        uint8_t healthAfter;
        int stateAfter, hits;
    } const cases[] = {
        {kForm_Human, 2, 3, 2, 0, 1, 10, 0},   // a pit with health to spare: fall and respawn
        {kForm_Human, 2, 2, 2, 0, 0, 11, 0},   // with two or less: death
        {kForm_Human, 2, 3, 14, 0, 3, 14, 0},  // scripted hold: no check
        {kForm_Human, 2, 3, 2, 3, 3, 2, 0},    // dying already: no check
        {kForm_Human, 6, 12, 2, 0, 12, 2, 1},  // spikes at head height hurt her
        {kForm_Monkey, 6, 12, 2, 0, 12, 2, 0}, // but not the monkey
        {kForm_Monkey, 4, 12, 2, 0, 12, 2, 1}, // spikes at the feet hurt the monkey
        {kForm_Elephant, 6, 12, 2, 0, 12, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.form) * 100 + c.column * 10 + c.health);
        PlayerLiveForm = c.form;
        PlayerFormManager& m = Make(c.column);
        // Set after Make, so the manager was built with 12 and the check has to read the slot
        // itself: a pit takes 2, giving 3 - 2 = 1 and a fall, while 2 - 2 = 0 means death.
        SetSlot(GameData::kHealthOffset, c.health);
        m.form->state = c.state;
        m.phase = c.phase;
        m.CheckTileHazards();
        EXPECT_EQ(Slot(GameData::kHealthOffset), c.healthAfter);
        EXPECT_EQ(m.form->state, c.stateAfter);
        // Spikes leave the slot's health as it was; the hit is delivered to the form, and this
        // counter is where it shows.
        EXPECT_EQ(m.form->receivedCount, c.hits);
        manager.reset();
    }
}

// Below the level's bottom she is taken as in a pit, whatever tile lies there; on it, not yet.
TEST_F(PlayerFormManagerTest, BelowTheLevelCountsAsAPit) {
    const struct {
        int32_t feetBelowBottom; // pixels
        uint8_t health, healthAfter;
        int stateAfter;
    } cases[] = {{0, 12, 12, 2}, {1, 12, 10, 10}, {1, 2, 0, 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.feetBelowBottom * 100 + c.health);
        PlayerFormManager& m = Make();
        // The bottom is moved to her instead of moving her, so she stays over the open cells of
        // column 8 and nothing but the level check can act. At 0 she is exactly on the bottom and
        // nothing happens.
        host.levelBottom = m.form->position.y - FixedFromInt(c.feetBelowBottom);
        SetSlot(GameData::kHealthOffset, c.health);
        m.CheckTileHazards();
        EXPECT_EQ(Slot(GameData::kHealthOffset), c.healthAfter);
        EXPECT_EQ(m.form->state, c.stateAfter);
        manager.reset();
    }
}

TEST_F(PlayerFormManagerTest, FallIntoPitRestartsAtTheCheckpointWhenTheFadeEnds) {
    PlayerFormManager& m = Make();
    m.StartDeath(true);
    m.StartDeath(false); // ignored while dying
    EXPECT_EQ(m.phase, PlayerFormManager::kPhase_Death);
    EXPECT_TRUE(m.respawning);
    // Still the one form built at the start: a fall into a pit keeps her entity, unlike a death,
    // which may have to build the human.
    EXPECT_EQ(factory.built.size(), 1u);
    Frame();
    EXPECT_EQ(host.restarts, 1);
    EXPECT_EQ(host.gameOvers, 0);
    // The fake host only counts the restart, so the test places her itself; that placement is what
    // ends the death phase.
    m.PlacePlayer(FixedFromInt(40), FixedFromInt(160) - 1);
    EXPECT_EQ(m.phase, PlayerFormManager::kPhase_None);
}

TEST_F(PlayerFormManagerTest, DeathRequestsGameOverOnceAfterFadeClipAndAMinute) {
    PlayerLiveForm = kForm_Monkey;
    PlayerFormManager& m = Make();
    m.StartDeath(false);
    EXPECT_EQ(m.form->objectType, kObjectType_Human); // always the human
    EXPECT_EQ(m.form->state, PlayerFormManager::kStateDead);
    int requestFrame = -1;
    // Runs far past the expected request, so a request repeated on later frames would raise the
    // count above 1.
    for (int frame = 1; frame <= 400; ++frame) {
        Frame();
        if (host.gameOvers == 1 && requestFrame < 0) requestFrame = frame;
        if (frame < 7) {
            EXPECT_EQ(host.gameOvers, 0);
        }
    }
    EXPECT_EQ(host.gameOvers, 1);
    // Seven fade frames, the clip's end (four steps of two), then sixty frames.
    EXPECT_GE(requestFrame, 7 + 60);
    // The upper bound is 7 + 8 + 60 = 75 with two frames of slack for the handovers between the
    // stages.
    EXPECT_LE(requestFrame, 7 + 8 + 60 + 2);
    EXPECT_EQ(m.form->alpha, 0);
    EXPECT_EQ(host.restarts, 0);
}

TEST_F(PlayerFormManagerTest, MagicDrainAndRegenerationCadences) {
    PlayerFormManager& m = Make();
    m.SetMagicDrain(3);
    std::vector<int> drops;
    for (int frame = 1; frame <= 9; ++frame) {
        const uint16_t before = m.magic;
        m.UpdateMagic();
        if (m.magic != before) drops.push_back(frame);
    }
    // With a drain of 3 the points go 4 frames apart, so nine calls take three points and leave 47
    // of the 50.
    EXPECT_EQ(drops, (std::vector<int>{1, 5, 9})); // one point every drain + 1 frames, the first at once
    EXPECT_EQ(Slot(GameData::kMagicOffset), m.magic);

    factory.costume = 1; // summer: the drain frames double
    m.SetMagicDrain(3);
    EXPECT_EQ(m.magicDrain, 6);

    // Without a drain, only the regeneration item brings magic back: a point every 121 frames.
    m.SetMagicDrain(0);
    const uint16_t start = m.magic;
    for (int i = 0; i < 300; ++i) m.UpdateMagic();
    EXPECT_EQ(m.magic, start);
    GameData::Get().SetItemBit(uint8_t(SlotBits::kItemMagicRegeneration), true);
    // The first point comes on the first call and the others 121 apart, on calls 1, 122 and 243.
    // One call fewer would give only two.
    for (int i = 0; i < 243; ++i) m.UpdateMagic();
    EXPECT_EQ(m.magic, start + 3);
    m.AddMagic(500);
    EXPECT_EQ(m.magic, 100);
    // At the cap of 100 a further update must not add a point, even with the regeneration item
    // held.
    m.UpdateMagic();
    EXPECT_EQ(m.magic, 100);
}

TEST_F(PlayerFormManagerTest, KeysOpenUntilTheLastIsUsed) {
    SetSlot(GameData::kKeysOffset, 2);
    PlayerFormManager& m = Make();
    EXPECT_TRUE(m.UseKey());
    EXPECT_TRUE(m.hasKey);
    EXPECT_TRUE(m.UseKey());
    // Using the last key still succeeds; it is hasKey that changes. The next call must be refused
    // without touching the slot, since taking 1 from an unsigned byte of 0 would give 255.
    EXPECT_FALSE(m.hasKey);
    EXPECT_EQ(Slot(GameData::kKeysOffset), 0);
    EXPECT_FALSE(m.UseKey());
    EXPECT_EQ(Slot(GameData::kKeysOffset), 0);
}

TEST_F(PlayerFormManagerTest, ControlInteractionAndRoomHandOver) {
    PlayerFormManager& m = Make();
    m.form->state = 27; // whip
    EXPECT_FALSE(m.CanInteract(false));
    // The argument lifts the objection to her being in the middle of a whip, but not the need for
    // control, as the check after control is taken away shows.
    EXPECT_TRUE(m.CanInteract(true));
    m.SetControlEnabled(false);
    EXPECT_FALSE(m.IsControlEnabled());
    EXPECT_FALSE(m.CanInteract(true));
    m.SetSelectedItem(12);
    EXPECT_EQ(static_cast<FakeForm*>(m.form)->selectedItem, 12);

    m.form->state = 3; // walking: she walks into the next room
    m.BeginRoomTransition();
    EXPECT_EQ(m.form->state, PlayerFormManager::kStateRoomTransition);
    EXPECT_EQ(PlayerEntryCode, 3);
    m.form->state = 72; // back-dash: walks in facing the other way
    // Cleared first so that finding the flag set afterwards proves that the transition turned her.
    m.form->flags &= ~kEntityFlag_FlipX;
    m.BeginRoomTransition();
    EXPECT_TRUE(m.form->flags & kEntityFlag_FlipX);

    m.CreateForm(kForm_Monkey);
    EXPECT_TRUE(m.IsControlEnabled()); // the monkey has no control flag
    // Having control is not enough here: the monkey is refused even with the argument that lets
    // the human interact during a whip.
    EXPECT_FALSE(m.CanInteract(true));
    m.BeginRoomTransition();
    EXPECT_EQ(m.form->state, 28);
    m.RequestPlayfieldChange(1);
    EXPECT_FALSE(m.playfieldChangePending); // only the human changes playfields
}

TEST_F(PlayerFormManagerTest, SolidGroundIsTileGroundNotAnEntity) {
    PlayerFormManager& m = Make();
    m.form->tileContacts = kContact_Bottom;
    m.form->solidContacts = 0;
    EXPECT_TRUE(m.IsOnSolidGround());
    // Both contacts are now set, and the entity under her feet decides: ground counts as solid
    // only when the tiles alone carry her.
    m.form->solidContacts = kContact_Bottom;
    EXPECT_FALSE(m.IsOnSolidGround());
}

// A form the factory cannot build: at the start she is not there; later she stays in the form she
// had, the same entity, and the request falls back to it. Either way the failure is logged.
TEST_F(PlayerFormManagerTest, AFormThatCannotBeBuiltLeavesHerAsSheWas) {
    const struct {
        const char* what;
        int startForm;  // built by the manager; -1: none (the start itself fails)
        uint8_t target; // then asked for
    } cases[] = {
        {"at the start", -1, kForm_Monkey},
        {"human to monkey", kForm_Human, kForm_Monkey},
        {"elephant to mermaid", kForm_Elephant, kForm_Mermaid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        factory.unbuildable = c.target;
        // For the failing start the live form is the unbuildable one, so the constructor itself
        // meets the refusal. In the other cases the start form differs from the target and Make
        // succeeds.
        PlayerLiveForm = PlayerTargetForm = c.startForm < 0 ? c.target : uint8_t(c.startForm);
        PlayerFormManager& m = Make();
        if (c.startForm < 0) {
            EXPECT_EQ(m.form, nullptr);
            // Both must cope with having no form, since the manager lives on after a failed start.
            m.Update();
            m.PostUpdate();
            EXPECT_FALSE(m.StartTransformation(kForm_Human)) << "no one to transform";
        } else {
            GameEntity* before = m.form;
            ASSERT_NE(before, nullptr);
            m.CreateForm(int8_t(c.target));
            EXPECT_EQ(m.form, before);
            EXPECT_EQ(PlayerLiveForm, c.startForm);
            // The target falls back along with the live form; if it kept the refused form, the two
            // globals would disagree about who she is.
            EXPECT_EQ(PlayerTargetForm, c.startForm);
            m.PostUpdate();
            EXPECT_EQ(g_deletedForms, 0) << "her entity is not thrown away";
        }
        EXPECT_TRUE(log.Contains("form " + std::to_string(c.target) + " could not be built"));
        manager.reset();
        // Destroying the manager has just deleted her form and raised the count, which would spoil
        // the next case's check for 0.
        g_deletedForms = 0;
    }
}

} // namespace
