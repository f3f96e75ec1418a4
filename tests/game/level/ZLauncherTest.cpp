/*
 * Checks a jump pad that sends the heroine between two playfields. The fixture joins a back and a
 * front layer through a small environment, and a form manager supplies the heroine that the
 * environment reports. A test places a pad, then the heroine, sets the jump button in the global
 * tick state and calls the pad's Update, which snaps it to the grid, tests its story flag and may
 * launch her. Results are read from her state number and from the delete queue. Forms, save flags
 * and button state are global, so SetUp puts them back to known values before each test.
 */
#include "game/level/ZLauncher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/qzLog.h"
#include "game/core/PlayerGlobals.h"
#include "game/progress/GameData.h"
#include "game/world/EntityFactory.h"
#include "game/world/GameTick.h"
#include "game/world/PlayerFormManager.h"
#include "game/world/PlayerFormTables.h"
#include "tests/support/GameEntityTestSupport.h"
#include "tools/qzTestHeroine.h"

namespace z_launcher_test {

using entity_test::TestLayer;

// State numbers of the human form. A forward pad puts her in 49 and a back pad in 60; a press
// while she is in 49 or 62 must change nothing.
constexpr uint8_t kHumanJumpForward = 49, kHumanJumpBack = 60, kHumanBetween = 62;

// Filled by the print hook, which takes a plain function and so needs a global. It is cleared
// wherever a test must see just its own lines.
std::vector<std::string> g_log;
void Capture(const char* text) {
    g_log.emplace_back(text);
}

// Two playfields, back then front; the heroine is the form manager's entity.
class TwoPlayfieldEnv : public entity_test::TestEnv {
public:
    // The front layer has no next playfield and the back layer no previous one, which gives the
    // cases where a pad has nowhere to send her.
    EntityLayer* GetNextPlayfield(EntityLayer* l) override { return l == back ? front : nullptr; }
    EntityLayer* GetPreviousPlayfield(EntityLayer* l) override { return l == front ? back : nullptr; }
    // Looks the form up at each call, so a form created later is seen at once. Before Heroine has
    // run there is no manager and the pad gets null.
    GameEntity* GetPlayerEntity() override { return manager ? manager->form : nullptr; }
    EntityLayer* back = nullptr;
    EntityLayer* front = nullptr;
    PlayerFormManager* manager = nullptr;
};

// Hands the form manager its environment; env must be set before a manager is built on it, as
// SetUp does.
class Host : public PlayerFormHost {
public:
    EntityEnvironment* Environment() override { return env; }
    EntityEnvironment* env = nullptr;
};

// The pad's box 2 spans 16 x 4 px above its position; the drawing gives the same box.
class Pad : public ZLauncher {
public:
    using ZLauncher::ZLauncher;
    // The base call fills the box first, and then just the extents of box 2 are replaced; its
    // position and the other boxes stay the pad's own.
    void GetCollisionBox(CollisionBox& out, uint32_t n) override {
        ZLauncher::GetCollisionBox(out, n);
        if (n == 2) out.left = -8, out.right = 7, out.top = -4, out.bottom = 0;
    }
};

class ZLauncherTest : public ::testing::Test {
protected:
    // Declared first, so it is set up before the manager and outlives it: members are destroyed in
    // reverse order.
    TestHeroineScope testForms; // the manager's heroine
    void SetUp() override {
        PlayerLiveForm = PlayerTargetForm = 0;
        PlayerSharedHealth = 12;
        GameData::Get().ClearSlot(0);
        // The pad's story flag is set by default; without it a pad removes itself on its first
        // update, and the launch tests would have nothing to press.
        GameData::Get().SetFlag(ZLauncher::kGateList, ZLauncher::kGateBit, true);
        GameTick::Get().Reset();
        env.back = &back;
        env.front = &front;
        host.env = &env;
        qzSetPrintHook(&Capture);
        g_log.clear();
    }
    void TearDown() override {
        // The hook is global and would otherwise go on catching the output of later tests.
        qzSetPrintHook(nullptr);
        GameTick::Get().Reset();
    }

    // The heroine in form at (x, y) on layer, which the environment reports as hers.
    GameEntity& Heroine(uint8_t form, int32_t x, int32_t y, EntityLayer* on = nullptr) {
        // The form reaches the manager only through this global, so it must be written before the
        // manager is constructed.
        PlayerLiveForm = form;
        manager =
            std::make_unique<PlayerFormManager>(&host, on ? on : &back, FixedFromInt(x), FixedFromInt(y));
        // A test may call this several times, and each call destroys the previous manager, so the
        // environment has to be pointed at the new one.
        env.manager = manager.get();
        // State 2 is the starting point from which the tests expect a launch; a launch shows as a
        // change away from it.
        manager->form->state = 2;
        return *manager->form;
    }
    // A pad of type on layer at (x, y); its list owns it.
    Pad& Launcher(uint16_t type, int16_t x, int16_t y, TestLayer* on = nullptr) {
        LevelObjectRecord record{};
        record.type = type, record.x = x, record.y = y;
        TestLayer& l = on ? *on : back;
        auto* pad = new Pad(&env, &l, record, nullptr);
        l.lists[kEntityList_Enemies].Append(pad);
        return *pad;
    }
    // Sets just the newly pressed buttons, not the held ones. The value stays until the next call,
    // since these tests never advance the tick.
    void Press(bool jump) { GameTick::Get().newlyPressed = jump ? kButton_Jump : 0; }
    // Removal moves the entity to the delete queue without freeing it, so a test can still read
    // its fields afterwards.
    bool Removed(const Entity2D& e) const { return e.ownerList == &env.deleteQueue; }

    TwoPlayfieldEnv env;
    TestLayer back, front;
    Host host;
    std::unique_ptr<PlayerFormManager> manager;
};

TEST_F(ZLauncherTest, ConstructionLogsItsTypeAndPicksTheSequenceOfTheType) {
    for (uint16_t type : {ZLauncher::kTypeForward, ZLauncher::kTypeBack}) {
        g_log.clear();
        Pad& pad = Launcher(type, 100, 150);
        EXPECT_NE(std::find(g_log.begin(), g_log.end(), "ZLauncher Type:" + std::to_string(type) + "\n"),
                  g_log.end());
        EXPECT_EQ(pad.objectType, type);
        EXPECT_EQ(pad.health, 1);
        EXPECT_EQ(pad.depthBias, 2);
        EXPECT_EQ(pad.paletteRow, ZLauncher::kPaletteRow);
        // The two types share one sheet: the forward pad starts at frame 0, the back pad at frame
        // 3.
        EXPECT_EQ(pad.ShownFrame(), type == ZLauncher::kTypeBack ? 3 : 0);
        // Three frames of 6 ticks, looping.
        for (int i = 0; i < 18; ++i) pad.StepAnimation();
        EXPECT_EQ(pad.ShownFrame(), type == ZLauncher::kTypeBack ? 3 : 0);
    }
}

// x goes to the nearest multiple of 4 and y to the nearest multiple of 8 less one pixel, with ties
// going up. For example x 102 lies halfway and becomes 104, while y 156 goes to 160 and then 159.
// Negative values follow the same rule: x -3 becomes -4, and y -4 goes to 0 and then -1.
TEST_F(ZLauncherTest, FirstUpdateSnapsToTheGridOrRemovesItWithoutTheStoryFlag) {
    struct Case {
        int16_t x, y;
        bool flag;
        int32_t snappedX, snappedY;
    } const cases[] = {
        {100, 152, true, 100, 151}, // on the grid: only the pixel up
        {101, 153, true, 100, 151}, // remainders 1 and 1 round down
        {102, 155, true, 104, 151}, // 2 and 3: x up, y down
        {103, 156, true, 104, 159}, // 3 and 4 round up
        {-3, -4, true, -4, -1},     // left of and above the origin
        {100, 152, false, 100, 151},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + (c.flag ? " flag" : " no flag"));
        GameData::Get().SetFlag(ZLauncher::kGateList, ZLauncher::kGateBit, c.flag);
        Pad& pad = Launcher(ZLauncher::kTypeForward, c.x, c.y);
        pad.Update();
        EXPECT_EQ(FixedToInt(pad.position.x), c.snappedX);
        EXPECT_EQ(FixedToInt(pad.position.y), c.snappedY);
        // The position checks above hold in the closed case too: the pad is snapped even on the
        // update that removes it.
        EXPECT_EQ(Removed(pad), !c.flag);
    }
}

// Where before and after are equal, the case expects no launch. The pad has had no earlier update,
// so this also shows that one Update both snaps it from 152 to 151 and launches her there.
TEST_F(ZLauncherTest, JumpPressedOnThePadStartsTheHumanDepthJumpOnce) {
    struct Case {
        const char* name;
        uint16_t type;
        TestLayer* layer;
        uint8_t before;
        bool pressed;
        uint8_t after;
    } const cases[] = {
        {"front pad", ZLauncher::kTypeForward, &back, 2, true, kHumanJumpForward},
        {"back pad", ZLauncher::kTypeBack, &front, 2, true, kHumanJumpBack},
        {"held, not pressed", ZLauncher::kTypeForward, &back, 2, false, 2},
        {"again in 49", ZLauncher::kTypeForward, &back, kHumanJumpForward, true, kHumanJumpForward},
        {"again in 62", ZLauncher::kTypeForward, &back, kHumanBetween, true, kHumanBetween},
        {"back pad in 62", ZLauncher::kTypeBack, &front, kHumanBetween, true, kHumanBetween},
        {"no playfield in front", ZLauncher::kTypeForward, &front, 2, true, 2},
        {"no playfield behind", ZLauncher::kTypeBack, &back, 2, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pad& pad = Launcher(c.type, 100, 152, c.layer);
        GameEntity& her = Heroine(kForm_Human, 100, 151, c.layer);
        her.state = c.before;
        her.framesInState = 5;
        // Jump is held in each case, so the case without a new press proves that holding the
        // button is not enough.
        GameTick::Get().held = kButton_Jump;
        Press(c.pressed);
        pad.Update();
        EXPECT_EQ(her.state, c.after);
        // A launch must also ask for the new state to be entered, and a refused press must leave
        // that request unset.
        EXPECT_EQ(her.forceEnter != 0, c.after != c.before);
        // She is human already, so no change of form may start.
        EXPECT_FALSE(manager->Transforming());
    }
}

// The snap, the flag test and the launch fall in the same update. With the flag clear, the press
// on that very frame must not get through although she stands on the pad.
TEST_F(ZLauncherTest, AClosedPadDoesNotLaunchHerOnTheFrameItIsRemoved) {
    for (bool open : {true, false}) {
        SCOPED_TRACE(open ? "open" : "closed");
        GameData::Get().SetFlag(ZLauncher::kGateList, ZLauncher::kGateBit, open);
        Pad& pad = Launcher(ZLauncher::kTypeForward, 100, 152);
        GameEntity& her = Heroine(kForm_Human, 100, 151);
        Press(true);
        pad.Update();
        EXPECT_EQ(Removed(pad), !open);
        EXPECT_EQ(her.state == kHumanJumpForward, open);
    }
}

TEST_F(ZLauncherTest, OnlyAHeroineStandingOnThePadOnItsLayerIsLaunched) {
    struct Case {
        const char* name;
        int32_t x, y;
        bool sameLayer;
        bool launched;
    } const cases[] = {
        {"feet on the pad", 100, 151, true, true},   {"one pixel below its top", 100, 152, true, true},
        {"two pixels below", 100, 153, true, false}, {"beside it", 140, 151, true, false},
        {"high above", 100, 100, true, false},       {"on the other playfield", 100, 151, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // On later rounds the environment still reports the previous heroine, so the button is
        // released before the update that only snaps the new pad.
        Press(false);
        Pad& pad = Launcher(ZLauncher::kTypeForward, 100, 152);
        pad.Update(); // snapped to y 151
        GameEntity& her = Heroine(kForm_Human, c.x, c.y, c.sameLayer ? &back : &front);
        // A marker value: the pad clears it when she is not on it and leaves it alone on the frame
        // that launches her, so the check below can tell the two paths apart.
        pad.acceleration = FixedVec2{1, 1};
        Press(true);
        pad.Update();
        EXPECT_EQ(her.state == kHumanJumpForward, c.launched);
        // Away from her the pad keeps still.
        EXPECT_EQ(pad.acceleration == FixedVec2{}, !c.launched);
    }
}

// For another form the first press only starts the change to human; the launch needs a press once
// the change is over.
TEST_F(ZLauncherTest, AnotherFormTurnsBackIntoTheHumanAndTheNextPressLaunches) {
    for (uint8_t form : {kForm_Monkey, kForm_Elephant, kForm_Mermaid}) {
        SCOPED_TRACE(int(form));
        Pad& pad = Launcher(ZLauncher::kTypeForward, 100, 152);
        GameEntity& animal = Heroine(form, 100, 151);
        Press(true);
        pad.Update();
        EXPECT_NE(animal.state, kHumanJumpForward);
        EXPECT_TRUE(manager->Transforming());
        EXPECT_EQ(PlayerTargetForm, kForm_Human);
        // Once she is human again, a second press launches her.
        manager->phase = PlayerFormManager::kPhase_None;
        // The change is cut short by hand instead of being run through its phases. This replaces
        // the manager's form, so from here on she is read through the manager and not through the
        // earlier reference.
        manager->CreateForm(kForm_Human);
        manager->form->state = 2;
        // The button state was never cleared, so this update sees jump as newly pressed again.
        pad.Update();
        EXPECT_EQ(manager->form->state, kHumanJumpForward);
    }
}

TEST_F(ZLauncherTest, TheFactoryBuildsBothTypesOnceInstalled) {
    // The registry is global: emptied here, it can build these types only through the Install
    // below, and emptied again at the end it leaves nothing to later tests.
    EntityFactory::ClearRegistry();
    ZLauncher::Install();
    for (uint16_t type : {ZLauncher::kTypeForward, ZLauncher::kTypeBack}) {
        LevelObjectRecord record{};
        record.type = type, record.x = 64, record.y = 64;
        GameEntity* e = EntityFactory::CreateAtOnce(record, &env, &back, kEntityList_Enemies);
        ASSERT_NE(e, nullptr);
        EXPECT_NE(dynamic_cast<ZLauncher*>(e), nullptr);
        EXPECT_EQ(e->objectType, type);
    }
    EntityFactory::ClearRegistry();
}

} // namespace z_launcher_test
