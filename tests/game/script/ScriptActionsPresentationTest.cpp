/*
 * Checks the actions that change what the player sees and hears: camera moves (180), overlay fades
 * (186), music (187), sounds (188) and water (190, 191). A list of short records is written into a
 * playfield's bytes, Start turns them into actions, and each Frame runs the scripts and then the
 * camera. Results are read from the action's status and from the camera, environment or layers it
 * changed. Actors are added before Start, and many cases depend on the exact Update in which an
 * action completes.
 */
#include "game/script/ScriptActionsPresentation.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/game/effects/EffectTestSupport.h"
#include "tests/game/script/ScriptTestSupport.h"

namespace script_actions_presentation_test {

using namespace script_test;

// The defaults let a test write just the leading fields. What p1 to p4 mean depends on the type:
// p4 is a speed for 180, a number of frames for 186 and an end flag for 187.
struct Act {
    uint16_t type;
    uint8_t keyFrame = 0, p1 = 0, p2 = 0, p3 = 0;
    uint16_t p4 = 0;
};

constexpr Fixed Px(int32_t pixels) {
    return FixedFromInt(pixels);
}

// Where a resting camera following p stands after its step: on whole pixels.
FixedVec2 RestOn(const FixedVec2& p) {
    // The expected value comes from the camera's own target function, so the tests hold whatever
    // offsets or limits that function applies.
    const FixedVec2 t = LevelCamera::TargetFor(p);
    return FixedVec2{FixedFloor(t.x), FixedFloor(t.y)};
}

// One playfield holding the actions and, unless told, a fake that keeps key frame 0 running; rects 0
// (0..99, 0..99), 1 (200..210, 50..60) and 2 (10..90, 40..100). A resting camera on the heroine at (50, 50).
class PresentationLevel {
public:
    // With hold set, key frame 0 never finishes, so its actions stay readable after they are done.
    // Tests that need a later key frame or the end of the script pass false.
    explicit PresentationLevel(const std::vector<Act>& acts, bool hold = true) {
        qzLayerWriter main(1, 1);
        for (const Act& a : acts) main.AddActionRecord(a.type, a.keyFrame, a.p1, a.p2, a.p3, a.p4);
        if (hold) AddFake(main, {0, 'a', 1});
        main.AddScriptRect(0, 0, 99, 99);
        main.AddScriptRect(200, 50, 210, 60);
        main.AddScriptRect(10, 40, 90, 100);
        layer = level.AddPlayfield("town_pf_1.lyr", main.Write());
        level.env->layerKinds.push_back(EnvBase::kKind_Playfield);
        level.env->camera = std::make_unique<LevelCamera>();
        camera = level.env->camera.get();
        // The camera reads the heroine's position through this pointer, so updating playerPoint is
        // enough to move what it follows.
        camera->heroine = &level.env->playerPoint;
        MoveHeroine(50, 50);
        // One step settles the camera on the heroine, which gives later comparisons a resting
        // start position.
        camera->Step();
    }
    void MoveHeroine(int32_t x, int32_t y) {
        level.PlacePlayer(layer, x, y);
        // Both positions must move together: the camera follows playerPoint, while the player's
        // own position belongs to her form.
        level.env->playerPoint = level.env->player->form->position;
    }
    // An actor with a script object id on the layer's script object list (before Start).
    GameEntity* AddActor(uint8_t id, int32_t x, int32_t y) {
        auto* actor = new GameEntity(level.env.get(), layer);
        actor->scriptObjectId = id;
        actor->position = FixedVec2{Px(x), Px(y)};
        layer->lists[GameLayer::kList_Scripted].Append(actor);
        return actor;
    }
    void Start() { machine = &level.Start(); }
    ScriptAction* Action(int32_t n) { return ActionAt(*machine, 0, n); }
    // One frame of the world: the scripts, then the camera.
    uint16_t Frame(int32_t n = 0) {
        // Scripts run before the camera, so a pan moves in the frame that starts it, but the
        // action sees the arrival one Update late.
        machine->Update();
        camera->Step();
        ScriptAction* action = Action(n);
        // The value 0xFFFF stands for an action that is no longer there, so Frame can still be
        // called after the script has ended.
        return action ? action->GetStatus() : 0xFFFF;
    }

    ScriptLevel level;
    GameLayer* layer = nullptr;
    LevelCamera* camera = nullptr;
    ScriptMachine* machine = nullptr;
};

TEST(ScriptActionsPresentation, EveryTypeIsMadeFromItsRecord) {
    // Only the 187 is in key frame 1; the other five keep the order of their records in key frame
    // 0.
    PresentationLevel level({{180, 0, 1}, {186}, {187, 1}, {188}, {190, 0, 2}, {191, 0, 2}}, false);
    level.Start();
    ASSERT_NE(level.machine->slots[0], nullptr);
    const ScriptKeyFrame* frame0 = level.machine->slots[0]->keyFrames[0];
    ASSERT_NE(frame0, nullptr);
    ASSERT_EQ(frame0->count, 5);
    EXPECT_NE(dynamic_cast<ScriptActionCameraToActor*>(frame0->actions[0]), nullptr);
    EXPECT_NE(dynamic_cast<ScriptActionFade*>(frame0->actions[1]), nullptr);
    EXPECT_NE(dynamic_cast<ScriptActionSound*>(frame0->actions[2]), nullptr);
    EXPECT_NE(dynamic_cast<ScriptActionWater*>(frame0->actions[3]), nullptr);
    EXPECT_NE(dynamic_cast<ScriptActionWaterLine*>(frame0->actions[4]), nullptr);
    const ScriptKeyFrame* frame1 = level.machine->slots[0]->keyFrames[1];
    ASSERT_NE(frame1, nullptr);
    EXPECT_NE(dynamic_cast<ScriptActionMusic*>(frame1->actions[0]), nullptr);
    for (int32_t n = 0; n < 5; ++n) EXPECT_EQ(frame0->actions[n]->runsEverywhere, 1) << n;
}

// --- 180 ---

TEST(ScriptActionCameraToActor, AccelerationIsRoundedFromTheByteAndSignedByP3) {
    const struct {
        uint8_t p2, p3;
        Fixed expected;
    } cases[] = {{255, 0, 4096}, {191, 0, 3068}, {1, 0, 16}, {2, 1, -32}, {0, 1, 0}, {255, 7, -4096}};
    for (const auto& c : cases) {
        PresentationLevel level({{180, 0, 1, c.p2, c.p3, 100}});
        level.Start();
        auto* action = dynamic_cast<ScriptActionCameraToActor*>(level.Action(0));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->acceleration, c.expected) << int(c.p2) << "/" << int(c.p3);
        // The machine is updated without a camera step, so the increment is read just as the
        // action set it.
        level.machine->Update();
        EXPECT_EQ(level.camera->speedIncrement, c.expected) << int(c.p2) << "/" << int(c.p3);
    }
}

TEST(ScriptActionCameraToActor, ACutFollowsTheActorAndCompletesAtOnce) {
    // A p4 of 0 makes this a cut; a speed there would make it a pan.
    PresentationLevel level({{180, 0, 5}});
    GameEntity* actor = level.AddActor(5, 400, 120);
    level.Start();
    EXPECT_EQ(level.Frame(), ScriptAction::kStatus_Done);
    EXPECT_EQ(level.camera->followed.Get(), actor);
    EXPECT_EQ(level.camera->position, RestOn(actor->position)) << "a resting camera sits on it";
    // The action is already done, yet the camera keeps following: the actor moves 10 px and the
    // camera goes with it.
    actor->position.x += Px(10);
    level.camera->Step();
    EXPECT_EQ(level.camera->position, RestOn(actor->position));
}

TEST(ScriptActionCameraToActor, APanHoldsTheKeyFrameUntilTheCameraArrives) {
    PresentationLevel level({{180, 0, 5, 255, 0, LevelCamera::kStartSpeed}});
    GameEntity* actor = level.AddActor(5, 600, 300);
    level.Start();
    const FixedVec2 start = level.camera->position;
    // Updating the machine alone shows the starting values before the camera's step can change
    // them.
    level.machine->Update();
    EXPECT_EQ(level.Action(0)->GetStatus(), ScriptAction::kStatus_Running);
    EXPECT_EQ(level.camera->arrived, 0);
    EXPECT_EQ(level.camera->speed, LevelCamera::kStartSpeed);
    EXPECT_EQ(level.camera->stepVector, FixedVec2{});
    level.camera->Step();
    EXPECT_NE(level.camera->position, start) << "the camera moves on its own logic";

    // The count starts at 1 for the step taken above, and the limit of 200 ends the loop if the
    // camera never arrives.
    int32_t frames = 1;
    while (!level.camera->arrived && frames < 200) {
        EXPECT_EQ(level.Frame(), ScriptAction::kStatus_Running) << frames;
        ++frames;
    }
    ASSERT_EQ(level.camera->arrived, 1);
    // The heroine at (50, 50) and the actor at (600, 300) are about 604 px apart, which takes at
    // least 40 frames at 15 px.
    EXPECT_GT(frames, 30) << "about 600 px at up to 15 px a frame";
    EXPECT_EQ(level.Frame(), ScriptAction::kStatus_Done) << "done on the Update after arrival";
    EXPECT_EQ(level.camera->position, RestOn(actor->position));
}

TEST(ScriptActionCameraToActor, ANegativeAccelerationSlowsThePanToTheMinimumSpeed) {
    // The pan starts at 10 px a frame and loses one each frame, because p2 is 255 and p3 is set: 7
    // px after the third frame, then down to the minimum. The actor is so far off that twelve
    // frames cannot reach it.
    PresentationLevel level({{180, 0, 5, 255, 1, Px(10)}});
    level.AddActor(5, 5000, 50);
    level.Start();
    for (int32_t k = 1; k <= 12; ++k) {
        EXPECT_EQ(level.Frame(), ScriptAction::kStatus_Running) << k;
        EXPECT_EQ(level.camera->speed, std::max<Fixed>(Px(10) - k * kFixedOne, LevelCamera::kMinSpeed)) << k;
    }
}

TEST(ScriptActionCameraToActor, AMissingActorLeavesTheCameraFollowingNothing) {
    // Runs once as a cut and once as a pan. The pan must complete as well, or it would hold its
    // key frame for good waiting for an arrival.
    for (uint16_t p4 : {uint16_t(0), uint16_t(LevelCamera::kStartSpeed)}) {
        PresentationLevel level({{180, 0, 9, 255, 0, p4}});
        level.AddActor(5, 400, 120);
        level.Start();
        const FixedVec2 before = level.camera->position;
        EXPECT_EQ(level.Frame(), ScriptAction::kStatus_Done) << "p4 " << p4 << ": no arrival would come";
        EXPECT_EQ(level.camera->followMode, LevelCamera::kFollow_Nothing) << p4;
        // Moving the heroine proves that the camera has not silently gone back to her.
        level.MoveHeroine(300, 300);
        level.camera->Step();
        EXPECT_EQ(level.camera->position, before) << p4;
    }
}

TEST(ScriptActionCameraToActor, TheHeroineIsFollowedThroughHerCurrentForm) {
    // The second action has p1 = 1, which stands for the heroine, and sits in key frame 1, so
    // there must be no holding action.
    PresentationLevel level({{180, 0, 5}, {180, 1, 1, 128, 0, LevelCamera::kStartSpeed}}, false);
    level.AddActor(5, 400, 120);
    level.Start();
    level.Frame(); // the cut completes and the pan back starts
    ASSERT_EQ(level.camera->followMode, LevelCamera::kFollow_Entity);
    int32_t frames = 0;
    // The slot becomes null when the script ends, which is how the loop learns that the pan back
    // is over.
    while (level.machine->slots[0] && frames < 200) {
        level.Frame();
        ++frames;
    }
    EXPECT_LT(frames, 200) << "the pan back arrives and the script ends";
    EXPECT_EQ(level.camera->followMode, LevelCamera::kFollow_Heroine);
    // The heroine is followed by mode, not by entity, so the entity reference must be empty.
    EXPECT_EQ(level.camera->followed.Get(), nullptr);
    level.MoveHeroine(80, 60); // any form: the level's synced position
    level.camera->Step();
    EXPECT_EQ(level.camera->position, RestOn(FixedVec2{Px(80), Px(60)}));
}

TEST(ScriptActionCameraToActor, DeletingTheFollowedActorHandsTheCameraBackToTheHeroine) {
    PresentationLevel level({{180, 0, 5}});
    GameEntity* actor = level.AddActor(5, 400, 120);
    level.Start();
    level.Frame();
    ASSERT_EQ(level.camera->followed.Get(), actor);
    // The actor leaves the list before it is deleted, so the list keeps no pointer to freed
    // memory.
    level.layer->lists[GameLayer::kList_Scripted].Remove(actor);
    delete actor;
    EXPECT_EQ(level.camera->followed.Get(), nullptr);
    // The reference is empty as soon as the actor is deleted, but the change of mode is checked
    // after the camera's next step.
    level.camera->Step();
    EXPECT_EQ(level.camera->followMode, LevelCamera::kFollow_Heroine);
    EXPECT_EQ(level.camera->position, RestOn(level.level.env->playerPoint));
}

TEST(ScriptActionCameraToActor, AnActorDeletedBeforeTheFirstUpdateCountsAsMissing) {
    PresentationLevel level({{180, 0, 5, 255, 0, LevelCamera::kStartSpeed}});
    GameEntity* actor = level.AddActor(5, 400, 120);
    level.Start();
    // The actor exists while the script is loaded and is gone by the first Update, so a pointer
    // kept from loading would dangle.
    level.layer->lists[GameLayer::kList_Scripted].Remove(actor);
    delete actor;
    EXPECT_EQ(level.Frame(), ScriptAction::kStatus_Done);
    EXPECT_EQ(level.camera->followMode, LevelCamera::kFollow_Nothing);
}

// --- 186 ---

TEST(ScriptActionFade, TheOverlayStepsToItsTargetAndCompletesOneUpdateLater) {
    // Each level is from + (to - from) * n / frames with the fraction dropped: 31 to 0 in 4 frames
    // gives 23.25, 15.5, 7.75 and 0, shown as 23, 15, 7 and 0. The cap of 31 applies to the
    // result, not the target: 5 to 200 in 3 frames is already 70 after the first. Colour index 20
    // is past the table and gives white.
    const struct {
        uint8_t from, colourIndex, to;
        uint16_t frames;
        uint32_t colour;
        std::vector<int32_t> levels; // after each Update that changes the overlay
    } cases[] = {
        {0, 0, 31, 31, 0x000000, {}},
        {31, 2, 0, 4, 0xFF0000, {23, 15, 7, 0}},
        {10, 20, 13, 2, 0xFFFFFF, {11, 13}},
        {5, 1, 200, 3, 0xFFFFFF, {31, 31, 31}},
    };
    for (const auto& c : cases) {
        PresentationLevel level({{186, 0, c.colourIndex, c.to, 0, c.frames}});
        // The record carries only the target, so the fade starts from whatever level the overlay
        // has.
        level.level.env->screenEffects.alpha = c.from;
        level.Start();
        std::vector<int32_t> expected = c.levels;
        // An empty list stands for the first case, which rises by one a frame from 1 to 31.
        if (expected.empty())
            for (int32_t n = 1; n <= 31; ++n) expected.push_back(n);
        ASSERT_EQ(expected.size(), c.frames);
        for (uint16_t n = 0; n < c.frames; ++n) {
            EXPECT_EQ(level.Frame(), ScriptAction::kStatus_Running) << int(c.from) << " update " << n;
            EXPECT_EQ(level.level.env->screenEffects.alpha, expected[n]) << int(c.from) << " update " << n;
            EXPECT_EQ(level.level.env->screenEffects.drawnColour, c.colour) << int(c.from);
        }
        // Reaching the target does not complete the action; it takes one more Update, so 4 frames
        // need 5 Updates.
        EXPECT_EQ(level.Frame(), ScriptAction::kStatus_Done) << int(c.from);
        EXPECT_EQ(level.level.env->screenEffects.alpha, expected.back()) << int(c.from);
    }
}

TEST(ScriptActionFade, NoFramesAppliesTheLevelAtOnce) {
    // With p4 at 0 there are no steps to divide the fade into, so the target is set in the first
    // Update.
    PresentationLevel level({{186, 0, 4, 20, 0, 0}});
    level.Start();
    EXPECT_EQ(level.Frame(), ScriptAction::kStatus_Done);
    EXPECT_EQ(level.level.env->screenEffects.alpha, 20);
    EXPECT_EQ(level.level.env->screenEffects.drawnColour, 0x0000FFu);
}

// --- 187 ---

TEST(ScriptActionMusic, InKeyFrameZeroItActsOnItsSecondUpdate) {
    PresentationLevel level({{187, 0, 7}});
    level.Start();
    EXPECT_EQ(level.Frame(), ScriptAction::kStatus_Running);
    EXPECT_EQ(level.level.env->music.requestedAreaMusic, 0);
    EXPECT_EQ(level.Frame(), ScriptAction::kStatus_Done);
    EXPECT_EQ(level.level.env->music.requestedAreaMusic, 7);
}

// In key frame 1 there is no wait.
TEST(ScriptActionMusic, TheRectIsTestedOnceAndTheEndFlagEndsTheScript) {
    // Rect 0 means no test at all: (500, 500) is outside the layer's rect 0 and the music still
    // plays. Rect 1 includes y = 60 but not 61, and an index past the table counts as outside.
    // Status 2, which ends the script, comes only with a hit and the flag.
    const struct {
        const char* name;
        uint8_t jingle, rect;
        uint16_t endScript;
        int32_t x, y;
        uint16_t status;
        uint8_t area, jingleTrack;
    } cases[] = {
        {"anywhere", 0, 0, 0, 500, 500, 0, 9, 0},   {"jingle", 1, 0, 0, 500, 500, 0, 0, 9},
        {"inside, end", 0, 1, 1, 205, 60, 2, 9, 0}, {"outside, end", 0, 1, 1, 205, 61, 0, 0, 0},
        {"outside", 1, 1, 0, 199, 55, 0, 0, 0},     {"rect past the table", 0, 3, 1, 205, 55, 0, 0, 0},
    };
    for (const auto& c : cases) {
        PresentationLevel level({{187, 1, 9, c.jingle, c.rect, c.endScript}}, false);
        level.MoveHeroine(c.x, c.y);
        level.Start();
        ASSERT_NE(level.machine->slots[0]->keyFrames[1], nullptr) << c.name;
        ScriptAction* action = level.machine->slots[0]->keyFrames[1]->actions[0];
        // The action is started and updated by hand, without the machine, so its return value can
        // be checked directly.
        action->Start();
        const uint16_t status = action->Update();
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(action->state, ScriptAction::kState_Done) << c.name;
        EXPECT_EQ(level.level.env->music.requestedAreaMusic, c.area) << c.name;
        EXPECT_EQ(level.level.env->music.requestedJingle, c.jingleTrack) << c.name;
        // A second Update returns done even in the case that returned 2 before, so the end is
        // reported once.
        EXPECT_EQ(action->Update(), ScriptAction::kStatus_Done) << c.name << ": once only";
    }
}

TEST(ScriptActionMusic, TheEndFlagEndsTheScriptInTheMachine) {
    PresentationLevel level({{187, 0, 9, 0, 0, 1}}, false);
    level.Start();
    level.machine->Update();
    // In key frame 0 the action waits one Update, so the script must still be there after the
    // first and gone after the second.
    ASSERT_NE(level.machine->slots[0], nullptr) << "the first frame waits";
    level.machine->Update();
    EXPECT_EQ(level.machine->slots[0], nullptr);
    EXPECT_EQ(level.level.env->music.requestedAreaMusic, 9);
}

// --- 188 ---

TEST(ScriptActionSound, CodesMapToTheirSounds) {
    const struct {
        uint8_t code;
        // Codes 93 to 100 have a sound of their own; 92 and 101, just outside that range, give 0.
        int32_t sound;
    } cases[] = {{93, 18}, {94, 122}, {95, 202}, {96, 218}, {97, 179}, {98, 33},
                 {99, 19}, {100, 21}, {101, 0},  {92, 0},   {0, 0},    {255, 0}};
    for (const auto& c : cases) EXPECT_EQ(ScriptActionSound::SoundFor(c.code), c.sound) << int(c.code);
}

TEST(ScriptActionSound, PlaysOnceAndCompletesInItsFirstUpdate) {
    effects_test::SoundRecorder sounds;
    // Both actions are in key frame 0 and play in the same Update. Code 101 has no sound of its
    // own, but sound 0 is still played.
    PresentationLevel level({{188, 0, 96}, {188, 0, 101}});
    level.Start();
    EXPECT_EQ(level.Frame(0), ScriptAction::kStatus_Done);
    EXPECT_EQ(level.Action(1)->GetStatus(), ScriptAction::kStatus_Done);
    EXPECT_EQ(sounds.Take({218, 0}), (std::vector<int32_t>{218, 0}));
    level.Frame();
    // The first Take removed what it returned, so an empty result means that nothing was played
    // again.
    EXPECT_TRUE(sounds.Take({218, 0}).empty());
}

// --- 190, 191 ---

class WaterLevel : public PresentationLevel {
public:
    explicit WaterLevel(const std::vector<Act>& acts, bool hold = true) : PresentationLevel(acts, hold) {
        qzLayerWriter back(1, 1);
        background = level.AddPlayfield("town_bg_1.lyr", back.Write());
        level.env->layerKinds.push_back(EnvBase::kKind_Background);
        // Distance fading makes the playfield the translucent layer. Its alpha starts at 3, away
        // from the target of 20, so a change can be seen; the background keeps its defaults.
        layer->distanceFade = 1;
        layer->fadeTarget = 20;
        layer->alpha = 3;
    }
    GameLayer* background = nullptr;
};

TEST(ScriptActionWater, TheRectsRowsRippleInTheLayersOfTheMask) {
    // A mask of 0 selects both layers; otherwise each bit selects the layers of one kind, as the
    // shifted background kind shows.
    const struct {
        uint8_t mask;
        bool playfield, background;
    } cases[] = {{0, true, true}, {1, true, false}, {1u << EnvBase::kKind_Background, false, true}};
    for (const auto& c : cases) {
        WaterLevel level({{190, 0, 2, 1, c.mask}});
        level.Start();
        EXPECT_EQ(level.Frame(), ScriptAction::kStatus_Running) << int(c.mask) << ": advances a frame later";
        EXPECT_EQ(level.Frame(), ScriptAction::kStatus_Done) << int(c.mask);
        for (auto [layer, on] :
             {std::pair{level.layer, c.playfield}, std::pair{level.background, c.background}}) {
            if (!on) {
                // A layer outside the mask may have no ripple at all or one with amount 0; both
                // count as still.
                EXPECT_TRUE(!layer->ripple || !layer->ripple->amount) << int(c.mask);
                continue;
            }
            ASSERT_NE(layer->ripple, nullptr) << int(c.mask);
            EXPECT_EQ(layer->ripple->amount, 1) << int(c.mask);
            EXPECT_EQ(layer->ripple->wave.start, Px(41)) << "the line 1 px below the top";
            // Rect 2 runs from 40 to 100, a height of 60, so the wave goes from 41 to 101.
            EXPECT_EQ(layer->ripple->wave.end, Px(41 + 60));
        }
        // This holds for all three masks, even the one that leaves the playfield out: the mask
        // limits the ripple, not the line.
        EXPECT_EQ(level.layer->fadeThreshold, Px(41)) << "the translucent layer takes the line";
        EXPECT_EQ(level.layer->alpha, 20u);
    }
}

TEST(ScriptActionWater, OffStopsEveryLayersRipple) {
    // The second action has p2 = 0, which turns the ripple off. Its rect 77 is past the table and
    // its mask names the playfield alone, yet both layers must stop.
    WaterLevel level({{190, 0, 2, 1, 0}, {190, 1, 77, 0, 1}}, false);
    level.Start();
    level.Frame();
    // The first action completes in this second frame, so the one in key frame 1 gets its first
    // Update in the third.
    level.Frame();
    level.Frame(); // the off action's first Update
    for (GameLayer* layer : {level.layer, level.background}) {
        ASSERT_NE(layer->ripple, nullptr);
        EXPECT_EQ(layer->ripple->amount, 0);
        EXPECT_EQ(layer->ripple->wave.enabled, 0);
    }
    EXPECT_EQ(level.layer->fadeThreshold, Px(41)) << "a line of 0 leaves the translucent layers alone";
}

TEST(ScriptActionWaterLine, TheTranslucentLayersTakeTheRectsTop) {
    WaterLevel level({{191, 0, 1}});
    level.Start();
    EXPECT_EQ(level.Frame(), ScriptAction::kStatus_Running);
    // Type 191 uses the rect's top itself, 50, whereas type 190 sets its line one pixel lower.
    EXPECT_EQ(level.layer->fadeThreshold, Px(50));
    EXPECT_EQ(level.layer->alpha, 20u);
    EXPECT_EQ(level.background->fadeThreshold, GameLayer::kDefaultFadeThreshold) << "not translucent";
    EXPECT_EQ(level.Frame(), ScriptAction::kStatus_Done);
}

TEST(ScriptActionWater, ARectPastTheTableIsRefused) {
    for (uint16_t type : {uint16_t(190), uint16_t(191)}) {
        WaterLevel level({{type, 0, 3, 1, 0}});
        level.Start();
        // The refusal shows in the timing too: the action is done in its first frame, where a
        // valid one would still be running.
        EXPECT_EQ(level.Frame(), ScriptAction::kStatus_Done) << type;
        EXPECT_EQ(level.layer->ripple, nullptr) << type;
        EXPECT_EQ(level.layer->fadeThreshold, GameLayer::kDefaultFadeThreshold) << type;
    }
}

} // namespace script_actions_presentation_test
