#include "game/script/ScriptActionsStory.h"

#include <gtest/gtest.h>

#include <optional>

#include "game/core/ScriptEvent.h"
#include "game/world/ScriptEventHandler.h"
#include "tests/game/script/ScriptTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tools/qzTypesetWriter.h"

namespace script_actions_story_test {

using namespace script_test;

constexpr uint8_t kFlip = 0x10; // the record's flip X bit

struct Act {
    uint16_t type;
    uint8_t keyFrame = 0, p1 = 0, p2 = 0, p3 = 0;
    uint16_t p4 = 0;
    uint8_t flags = 0;
};

// Ground for the walk's probes, on 16 px tiles of a 256 px block: floor (kind 1) on row 10 (y 160-175),
// and optionally a wall (kind 7) in one column over rows 5-9 and a floor tile of another kind in one
// column of row 10.
struct Ground {
    static constexpr int kNone = -1;
    explicit Ground(int wallColumn = kNone, int floorColumn = kNone, uint32_t floorKind = 0) {
        qzTypesetWriter types;
        const uint32_t floor = types.Add(qzTypesetWriter::Solid(1, 1));
        const uint32_t wall = types.Add(qzTypesetWriter::Solid(7, 7));
        const uint32_t other = types.Add(qzTypesetWriter::Solid(9, floorKind));
        qzLayerWriter writer(1, 1);
        qzLayerWriter::Block block{};
        auto put = [&](int column, int row, uint32_t type) {
            block[size_t(row * 16 + column)] = writer.Word(1, uint8_t(type));
        };
        for (int c = 0; c < 16; ++c) put(c, 10, floor);
        if (wallColumn != kNone)
            for (int r = 5; r < 10; ++r) put(wallColumn, r, wall);
        if (floorColumn != kNone) put(floorColumn, 10, other);
        writer.AddBlock(block);
        layer = writer.Write();
        typeset = types.Write();
        collision.Bind(layer.data(), uint32_t(layer.size()), typeset.data(), uint32_t(typeset.size()),
                       "ground.lyr");
    }
    std::vector<uint8_t> layer, typeset;
    Zd::CollisionLayer collision;
};

// A playfield "town_pf_1.lyr" holding the given actions (and fakes), with rect 0 and doors: 0 a marker, 1
// a room door to door 2, 2 the arrival in room 2; the heroine on it at (40, 159) px.
class StoryLevel {
public:
    explicit StoryLevel(const std::vector<Act>& acts, const std::vector<FakeAct>& fakes = {}) {
        qzLayerWriter writer(1, 1);
        for (const Act& a : acts) writer.AddActionRecord(a.type, a.keyFrame, a.p1, a.p2, a.p3, a.p4, a.flags);
        for (const FakeAct& f : fakes) AddFake(writer, f);
        writer.AddRect8({0, 0, 255, 255});
        writer.AddRect16({10, 150, 20, 159, 1, 0, 0, 0});
        writer.AddRect16({100, 140, 110, 159, 0, 2, 0, 0});
        writer.AddRect16({200, 140, 210, 159, 0, 1, 0, 0});
        layer = level.AddPlayfield("town_pf_1.lyr", writer.Write());
        level.PlacePlayer(layer, 40, 159);
        EXPECT_TRUE(level.BuildRooms());
    }
    ~StoryLevel() { level.machine.reset(); }
    StoryLevel(const StoryLevel&) = delete;
    StoryLevel& operator=(const StoryLevel&) = delete;

    ScriptMachine& Start() { return level.Start(); }
    // An actor answering its mailbox, in the script object list (which owns it).
    GameEntity* AddActor(uint8_t id, int32_t x, int32_t y) {
        auto* e = new GameEntity(level.env.get(), layer);
        e->scriptObjectId = id;
        e->position = FixedVec2{FixedFromInt(x), FixedFromInt(y)};
        layer->lists[GameLayer::kList_Scripted].Append(e);
        actors.push_back(e);
        return e;
    }
    // It stays in its list but no longer reads its mailbox.
    void Silence(GameEntity* e) { std::erase(actors, e); }
    // She is made the form (3 the mermaid) from the start.
    void MakeForm(uint8_t number) {
        PlayerLiveForm = number;
        level.env->player->CreateForm(int8_t(number));
        level.env->player->PostUpdate();
        level.env->playerEntity = level.env->player->form;
        level.PlacePlayer(layer, 40, 159);
    }
    // One frame: the scripts, the actors' mailboxes and moves, then the sweep. Returns the 0th action's
    // status.
    uint16_t Frame() {
        level.machine->Update();
        for (GameEntity* a : actors) {
            HandleScriptEvent(*a);
            a->position = FixedVec2{a->position.x + a->velocity.x, a->position.y + a->velocity.y};
        }
        level.env->roomFlags.Sweep();
        ScriptAction* first = ActionAt(*level.machine, 0, 0);
        return first ? first->GetStatus() : 0xFFFF;
    }
    // The event posted this frame or visible in a bank's entry.
    std::optional<ScriptEvent> Posted(uint32_t bank, uint8_t id) {
        const RoomFlag* flag = level.env->roomFlags.Entry(bank * RoomFlagTable::kIds + id);
        if (!flag) return std::nullopt;
        return ScriptEvent::From(*flag);
    }
    uint16_t KeyFrame() const {
        LevelScript* s = level.machine->slots[0];
        return s ? s->currentKeyFrame : 999;
    }
    GameEntity& Heroine() { return *level.env->player->form; }

    ScriptLevel level;
    GameLayer* layer = nullptr;
    std::vector<GameEntity*> actors;
};

TEST(ScriptActionsStoryTest, EndAndJump) {
    const struct {
        Act act;
        uint16_t keyFrame; // 999: the script is gone
    } cases[] = {
        {{ScriptActionEnd::kType}, 999},
        {{ScriptActionJump::kType, 0, 5}, 5},
        {{ScriptActionJump::kType, 0, 0}, 0}, // to itself: restarted
    };
    for (const auto& c : cases) {
        StoryLevel t({c.act}, {{5, 'f', 1}});
        t.Start();
        t.Frame();
        EXPECT_EQ(t.KeyFrame(), c.keyFrame) << c.act.type << " p1 " << int(c.act.p1);
    }
    // Beside a running action the jump keeps asking until the key frame's result is exactly 8.
    StoryLevel t({{ScriptActionJump::kType, 0, 5}}, {{0, 'r', 1, kNoTarget, 2}, {5, 'f', 1}});
    t.Start();
    t.Frame();
    EXPECT_EQ(t.KeyFrame(), 0);
    t.Frame();
    EXPECT_EQ(t.KeyFrame(), 5);
}

TEST(ScriptActionsStoryTest, MoveWithSpeedZeroPlacesTheActorAndIsDoneTwoFramesOn) {
    StoryLevel t({{ScriptActionMoveActor::kType, 0, 5, 6, 21, 0, kFlip}}, {{1, 'n', 1}});
    GameEntity* mover = t.AddActor(5, 10, 20);
    t.AddActor(6, 150, 80);
    t.Start();
    EXPECT_EQ(t.Frame(), ScriptAction::kStatus_Running);
    const std::optional<ScriptEvent> sent = t.Posted(ScriptEvent::kMailboxBank, 5);
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(mover->position, (FixedVec2{FixedFromInt(10), FixedFromInt(20)})) << "read the frame after";
    EXPECT_EQ(t.Frame(), ScriptAction::kStatus_Running);
    EXPECT_EQ(mover->position, (FixedVec2{FixedFromInt(150), FixedFromInt(80)}));
    EXPECT_EQ(mover->state, 21);
    EXPECT_TRUE(mover->flags & Entity2D::kFlag_FlipX) << "the record's flip bit";
    EXPECT_EQ(t.KeyFrame(), 0);
    t.Frame();
    EXPECT_EQ(t.KeyFrame(), 1) << "the reply, visible a frame later, completes it";
}

// The move event: the destination's (or her) position, the record's facing, p3's state and p4's speed,
// re-posted whenever the mailbox is empty, until the mover replies.
TEST(ScriptActionsStoryTest, MoveEventsUntilTheMoverArrives) {
    for (const uint8_t destination : {uint8_t(6), ScriptAction::kPlayerId}) {
        StoryLevel t({{ScriptActionMoveActor::kType, 0, 5, destination, 3, 8192}});
        GameEntity* mover = t.AddActor(5, 30, 159);
        t.AddActor(6, 150, 159);
        const Fixed goal = FixedFromInt(destination == 6 ? 150 : 40);
        if (destination != 6) mover->position.x = FixedFromInt(200);
        t.Start();
        t.level.machine->Update();
        const std::optional<ScriptEvent> e = t.Posted(ScriptEvent::kMailboxBank, 5);
        ASSERT_TRUE(e.has_value()) << int(destination);
        EXPECT_EQ(e->type, kScriptEvent_MoveTo);
        EXPECT_EQ(e->facing, 0);
        EXPECT_EQ(e->state, 3);
        EXPECT_EQ(e->speed, 8192);
        EXPECT_EQ(e->point, (FixedVec2{goal, FixedFromInt(159)}));
        t.level.env->roomFlags.Sweep();
        int frames = 1;
        while (t.KeyFrame() == 0 && t.level.machine->slots[0] && frames < 200) {
            t.Frame();
            ++frames;
        }
        EXPECT_EQ(mover->position.x, goal) << int(destination);
        EXPECT_LT(frames, 200);
        EXPECT_GT(frames, 55) << "2 px a frame over 120 px or more";
    }
}

// The heroine moves as id 1: her mailbox is posted to and her reply ends the move.
TEST(ScriptActionsStoryTest, TheHeroineIsMovedThroughMailboxOne) {
    StoryLevel t({{ScriptActionMoveActor::kType, 0, ScriptAction::kPlayerId, 6, 14, 0}});
    t.AddActor(6, 150, 100);
    t.Start();
    for (int i = 0; i < 2; ++i) t.Frame();
    const std::optional<ScriptEvent> e = t.Posted(ScriptEvent::kMailboxBank, ScriptAction::kPlayerId);
    ASSERT_FALSE(e.has_value()) << "swept; posted again next frame";
    t.level.machine->Update();
    ASSERT_TRUE(t.Posted(ScriptEvent::kMailboxBank, ScriptAction::kPlayerId).has_value());
    EXPECT_EQ(t.Posted(ScriptEvent::kMailboxBank, ScriptAction::kPlayerId)->point.x, FixedFromInt(150));
    t.level.env->roomFlags.Post(ScriptEvent::kReplyBank, ScriptAction::kPlayerId, 1, 0);
    t.level.env->roomFlags.Sweep();
    EXPECT_EQ(t.Frame(), ScriptAction::kStatus_Done);
}

// A mover that does not exist ends the move: done a frame later without a reply, at once with one; a
// destination that was not found gives nothing to move to.
TEST(ScriptActionsStoryTest, MissingMoverOrDestination) {
    {
        StoryLevel t({{ScriptActionMoveActor::kType, 0, 42, 6, 3, 0}});
        t.AddActor(6, 150, 100);
        t.Start();
        EXPECT_EQ(t.Frame(), ScriptAction::kStatus_Running);
        EXPECT_FALSE(t.Posted(ScriptEvent::kMailboxBank, 42).has_value());
        EXPECT_EQ(t.Frame(), ScriptAction::kStatus_Done);
    }
    {
        StoryLevel t({{ScriptActionMoveActor::kType, 0, 42, 6, 3, 0}});
        t.AddActor(6, 150, 100);
        t.Start();
        t.level.env->roomFlags.Post(ScriptEvent::kReplyBank, 42, 1, 0);
        t.level.env->roomFlags.Sweep();
        EXPECT_EQ(t.Frame(), ScriptAction::kStatus_Done);
    }
    {
        LogCapture log;
        StoryLevel t({{ScriptActionMoveActor::kType, 0, 5, 9, 3, 0}});
        t.AddActor(5, 150, 100);
        t.Start();
        EXPECT_EQ(t.Frame(), ScriptAction::kStatus_Done);
        EXPECT_FALSE(t.Posted(ScriptEvent::kMailboxBank, 5).has_value());
        EXPECT_TRUE(log.Contains("no actor 9 to move actor 5 to"));
    }
}

TEST(ScriptActionsStoryTest, SetStateFacing) {
    const struct {
        uint8_t p3, flags, facing;
    } cases[] = {{0, 0, 0}, {0, kFlip, 1}, {1, 0, 2}, {5, kFlip, 2}};
    for (const auto& c : cases) {
        StoryLevel t({{ScriptActionActorState::kType, 0, 7, 33, c.p3, 0, c.flags}}, {{1, 'n', 1}});
        GameEntity* actor = t.AddActor(7, 60, 60);
        t.Start();
        t.level.machine->Update();
        EXPECT_EQ(t.KeyFrame(), 1) << "done on its first Update";
        const std::optional<ScriptEvent> e = t.Posted(ScriptEvent::kMailboxBank, 7);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->type, kScriptEvent_SetState);
        EXPECT_EQ(e->facing, c.facing) << int(c.p3) << "," << int(c.flags);
        EXPECT_EQ(e->state, 33);
        EXPECT_EQ(e->point, FixedVec2{});
        t.level.env->roomFlags.Sweep();
        HandleScriptEvent(*actor);
        EXPECT_EQ(actor->state, 33);
    }
}

// Hidden, the actor lives on and still reads its mailbox: a later show brings it back.
TEST(ScriptActionsStoryTest, HideThenShow) {
    StoryLevel t({{ScriptActionShowActor::kType, 0, 7, 0}, {ScriptActionShowActor::kType, 2, 7, 9}},
                 {{1, 'w', 1, kNoTarget, 2}, {3, 'n', 1}});
    GameEntity* actor = t.AddActor(7, 60, 60);
    t.Start();
    t.Frame();
    EXPECT_FALSE(actor->flags & Entity2D::kFlag_Hidden);
    t.Frame();
    EXPECT_TRUE(actor->flags & Entity2D::kFlag_Hidden);
    EXPECT_EQ(t.level.env->roomFlags.Entry(ScriptEvent::kMailboxBank * RoomFlagTable::kIds + 7), nullptr);
    while (t.KeyFrame() < 3) t.Frame();
    t.Frame();
    EXPECT_FALSE(actor->flags & Entity2D::kFlag_Hidden);
}

// 13 Updates with no answer at all; 17 after the last answer seen.
TEST(ScriptActionsStoryTest, PingUntilTheActorStopsAnswering) {
    {
        StoryLevel t({{ScriptActionPingActor::kType, 0, 9}});
        t.Start();
        int updates = 0;
        while (t.Frame() != ScriptAction::kStatus_Done && updates < 100) ++updates;
        EXPECT_EQ(updates + 1, 13);
    }
    {
        StoryLevel t({{ScriptActionPingActor::kType, 0, 9}});
        GameEntity* actor = t.AddActor(9, 60, 60);
        auto* ping = static_cast<ScriptActionPingActor*>(nullptr);
        t.Start();
        ping = static_cast<ScriptActionPingActor*>(ActionAt(*t.level.machine, 0, 0));
        int update = 0, lastSeen = 0, answers = 0;
        uint16_t status = ScriptAction::kStatus_Running;
        while (status != ScriptAction::kStatus_Done && update < 200) {
            status = t.Frame();
            ++update;
            if (ping->counter == 0) lastSeen = update, ++answers;
            if (answers == 2 && actor) {
                t.Silence(actor);
                actor = nullptr;
            }
        }
        EXPECT_EQ(answers, 2);
        EXPECT_EQ(update - lastSeen, 17);
    }
}

// The test heroine's forms, counting stopped spells.
class SpellCounter : public TestHeroineForms {
public:
    void StopSpells(GameEntity& form) override {
        (void)form;
        ++stops;
    }
    int stops = 0;
};

TEST(ScriptActionsStoryTest, ControlLockTable) {
    const struct {
        uint8_t p1, p2, p3, target;
        bool control;
        uint8_t shown; // the letterbox after
        int stops;
    } cases[] = {
        {0, 0, 0, 0, false, 1, 1}, // lock: the bars slide in
        {0, 1, 0, 0, false, 0, 1}, // lock with the bars out
        {1, 0, 0, 0, true, 0, 1},  // unlock: bars out
        {1, 1, 1, 0, true, 0, 1},  // keep her form, human: spells stop
        {0, 0, 1, 3, false, 1, 0}, // keep her form as the mermaid: no spells to stop, no change
    };
    for (const auto& c : cases) {
        SpellCounter forms;
        PlayerFormManager::InstallFactory(&forms);
        {
            StoryLevel t({{ScriptActionControlLock::kType, 0, c.p1, c.p2, c.p3}}, {{1, 'n', 1}});
            t.MakeForm(c.target);
            t.level.env->letterbox.shown = uint8_t(1 - c.shown);
            t.level.env->player->SetControlEnabled(!c.control);
            ASSERT_EQ(t.level.env->player->IsControlEnabled(), !c.control);
            t.Start();
            t.Frame();
            EXPECT_EQ(t.KeyFrame(), 1) << "done at once";
            EXPECT_EQ(t.level.env->player->IsControlEnabled(), c.control)
                << int(c.p1) << int(c.p2) << int(c.p3);
            EXPECT_EQ(t.level.env->letterbox.shown, c.shown) << int(c.p1) << int(c.p2) << int(c.p3);
            EXPECT_EQ(forms.stops, c.stops) << int(c.p1) << int(c.p2) << int(c.p3);
            EXPECT_EQ(PlayerTargetForm, c.target);
        }
        PlayerFormManager::InstallFactory(nullptr);
        PlayerLiveForm = PlayerTargetForm = 0;
    }
}

// As the mermaid she turns human first; the bars slide in only once she is.
TEST(ScriptActionsStoryTest, ControlLockTurnsTheMermaidHumanFirst) {
    {
        StoryLevel t({{ScriptActionControlLock::kType, 0, 0, 0, 0}}, {{1, 'n', 1}});
        t.MakeForm(3);
        t.Start();
        // Her change waits for her own update: meanwhile the action asks again and waits.
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(t.Frame(), ScriptAction::kStatus_Running) << i;
            EXPECT_EQ(PlayerTargetForm, 0);
            EXPECT_EQ(PlayerLiveForm, 3);
            EXPECT_TRUE(t.level.env->player->Transforming());
            EXPECT_EQ(t.level.env->letterbox.shows, 0u) << i;
        }
        EXPECT_FALSE(t.level.env->player->IsControlEnabled());
        int frames = 0;
        while (t.KeyFrame() == 0 && frames < 100) {
            t.level.env->UpdateTint();
            t.level.env->player->Update();
            t.level.env->player->PostUpdate();
            t.Frame();
            ++frames;
        }
        EXPECT_EQ(PlayerLiveForm, 0);
        EXPECT_EQ(t.KeyFrame(), 1);
        EXPECT_EQ(t.level.env->letterbox.shows, 1u);
        EXPECT_FALSE(t.level.env->player->IsControlEnabled()) << "the human form's control is taken too";
    }
    PlayerLiveForm = PlayerTargetForm = 0;
}

// Actor at x 128 px on the floor (feet at y 159), 30 px away: left target 98 (column 6), right 158
// (column 9; 8 px on is column 10).
TEST(ScriptActionsStoryTest, WalkSideTable) {
    const struct {
        uint8_t mode;
        int32_t playerX;
        bool flipped;
        int wall, gap;
        uint32_t gapKind;
        int32_t actorX;
        uint8_t side;
    } cases[] = {
        {0, 200, false, Ground::kNone, Ground::kNone, 0, 128, 1}, // actor left of her: right
        {0, 128, false, Ground::kNone, Ground::kNone, 0, 128, 1}, // level: right
        {0, 50, true, Ground::kNone, Ground::kNone, 0, 128, 0},
        {1, 50, false, Ground::kNone, Ground::kNone, 0, 128, 1},
        {1, 50, true, Ground::kNone, Ground::kNone, 0, 128, 0},
        {2, 50, true, Ground::kNone, Ground::kNone, 0, 128, 1},
        {2, 50, false, Ground::kNone, Ground::kNone, 0, 128, 0},
        {9, 50, true, Ground::kNone, Ground::kNone, 0, 128, 1},  // other modes as 2
        {3, 50, false, Ground::kNone, Ground::kNone, 0, 128, 1}, // actor right of her: right
        {3, 128, false, Ground::kNone, Ground::kNone, 0, 128, 0},
        {3, 200, false, Ground::kNone, Ground::kNone, 0, 128, 0},
        {1, 50, false, 9, Ground::kNone, 0, 128, 0},            // a wall at the target
        {1, 50, false, 10, Ground::kNone, 0, 128, 0},           // a wall 8 px beyond it
        {1, 50, false, 11, Ground::kNone, 0, 128, 1},           // a wall further off: no matter
        {2, 50, false, 6, Ground::kNone, 0, 128, 1},            // a wall on the left
        {1, 50, false, Ground::kNone, 9, 0, 128, 0},            // no floor under the target
        {1, 50, false, Ground::kNone, 9, 2, 128, 0},            // floor kind 2 counts as none
        {1, 50, false, Ground::kNone, 9, 3, 128, 1},            // other floor kinds hold her
        {2, 50, false, Ground::kNone, Ground::kNone, 0, 20, 1}, // left of the layer: type 0, no floor
    };
    for (const auto& c : cases) {
        StoryLevel t({});
        Ground ground(c.wall, c.gap, c.gapKind);
        GameEntity* actor = t.AddActor(5, c.actorX, 159);
        actor->tileProbe.layer = &ground.collision;
        actor->SetFlipX(c.flipped);
        t.Heroine().position.x = FixedFromInt(c.playerX);
        EXPECT_EQ(ScriptActionWalkToActor::ChooseSide(*actor, &t.Heroine(), c.mode,
                                                      ScriptActionWalkToActor::kDefaultDistance),
                  c.side)
            << "mode " << int(c.mode) << " player " << c.playerX << " flip " << c.flipped << " wall "
            << c.wall << " gap " << c.gap << "/" << c.gapKind << " actor " << c.actorX;
    }
}

// Three phases: walk (posted while her mailbox is empty, from the 4th Update until she replies),
// turn to the actor and stand (4 Updates on), then 7 Updates more.
TEST(ScriptActionsStoryTest, WalkPhases) {
    SpellCounter forms;
    PlayerFormManager::InstallFactory(&forms);
    {
        StoryLevel t({{ScriptActionWalkToActor::kType, 0, 5, 1, 1, 40}}, {{1, 'n', 1}});
        Ground ground;
        GameEntity* actor = t.AddActor(5, 128, 159);
        actor->tileProbe.layer = &ground.collision;
        t.level.env->player->returnControlAfterTalk = 0;
        t.Start();
        auto* walk = static_cast<ScriptActionWalkToActor*>(ActionAt(*t.level.machine, 0, 0));
        EXPECT_FALSE(t.level.env->player->IsControlEnabled());
        EXPECT_EQ(t.level.env->player->returnControlAfterTalk, 1);
        EXPECT_EQ(forms.stops, 1);
        EXPECT_EQ(walk->side, ScriptActionWalkToActor::kSide_Right);
        EXPECT_EQ(walk->distance, FixedFromInt(40));
        for (int i = 0; i < 3; ++i) {
            t.level.machine->Update();
            EXPECT_FALSE(t.Posted(ScriptEvent::kMailboxBank, 1).has_value()) << i;
            t.level.env->roomFlags.Sweep();
        }
        t.level.machine->Update();
        std::optional<ScriptEvent> e = t.Posted(ScriptEvent::kMailboxBank, 1);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->type, kScriptEvent_MoveTo);
        EXPECT_EQ(e->state, ScriptActionWalkToActor::kWalkState);
        EXPECT_EQ(e->speed, ScriptActionWalkToActor::kWalkSpeed);
        EXPECT_EQ(e->facing, 0);
        EXPECT_EQ(e->point, (FixedVec2{FixedFromInt(168), t.Heroine().position.y}));
        // She arrives right of the actor and replies.
        t.Heroine().position.x = FixedFromInt(168);
        t.level.env->roomFlags.Post(ScriptEvent::kReplyBank, 1, e->EventWord(), e->PointWord());
        t.level.env->roomFlags.Sweep();
        t.level.machine->Update();
        EXPECT_EQ(walk->phase, 1);
        t.level.env->roomFlags.Sweep();
        for (int i = 0; i < 3; ++i) {
            t.Frame();
            EXPECT_EQ(walk->phase, 1);
        }
        t.level.machine->Update();
        EXPECT_EQ(walk->phase, 2);
        EXPECT_TRUE(t.Heroine().flags & Entity2D::kFlag_FlipX) << "she faces the actor on her left";
        e = t.Posted(ScriptEvent::kMailboxBank, 1);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->type, kScriptEvent_SetState);
        EXPECT_EQ(e->facing, 1);
        EXPECT_EQ(e->state, ScriptActionWalkToActor::kStandState);
        t.level.env->roomFlags.Sweep();
        for (int i = 0; i < 6; ++i) EXPECT_EQ(t.Frame(), ScriptAction::kStatus_Running) << i;
        EXPECT_EQ(t.KeyFrame(), 0);
        t.Frame();
        EXPECT_EQ(t.KeyFrame(), 1);
        EXPECT_FALSE(t.level.env->player->IsControlEnabled()) << "the walk leaves her control off";
    }
    PlayerFormManager::InstallFactory(nullptr);
}

// Without its actor the walk changes nothing, her control included, and is done at once.
TEST(ScriptActionsStoryTest, WalkWithoutItsActor) {
    LogCapture log;
    StoryLevel t({{ScriptActionWalkToActor::kType, 0, 5, 1, 0, 0}}, {{1, 'n', 1}});
    t.level.env->player->returnControlAfterTalk = 7;
    t.Start();
    t.Frame();
    EXPECT_EQ(t.KeyFrame(), 1);
    EXPECT_TRUE(t.level.env->player->IsControlEnabled());
    EXPECT_EQ(t.level.env->player->returnControlAfterTalk, 7);
    EXPECT_FALSE(t.Posted(ScriptEvent::kMailboxBank, 1).has_value());
    EXPECT_TRUE(log.Contains("no actor 5 to walk to"));
}

// Through door rect p1 (p2 0: at once) or to room p3 (at once behind a dark overlay).
TEST(ScriptActionsStoryTest, TransitionTable) {
    const struct {
        uint8_t p1, p2, p3, overlay;
        uint8_t fade;
        const char* log;
    } cases[] = {
        {1, 0, 0, 0, EnvBase::kFade_RoomToWhite, " Transporting Player based on data from rectID:1"},
        {1, 3, 0, 0, EnvBase::kFade_RoomToBlack, " Transporting Player based on data from rectID:1"},
        {0, 0, 2, 27, EnvBase::kFade_RoomToWhite, "Switching to room: 1"},
        {0, 0, 2, 26, EnvBase::kFade_RoomToBlack, "Switching to room: 1"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        StoryLevel t({{ScriptActionPlayerTransition::kType, 4, c.p1, c.p2, c.p3}}, {{5, 'n', 1}});
        t.level.env->screenEffects.alpha = c.overlay;
        t.Start();
        EXPECT_TRUE(
            log.Contains("*ScriptAction Player Transition ctor -KeyFrame:4  rectID:" + std::to_string(c.p1) +
                         "  (optional)TransportToRect:" + std::to_string(c.p3)));
        EXPECT_EQ(CountLines(log.Lines(), "*ScriptAction Player Transition ctor"), 1u);
        EXPECT_EQ(t.Frame(), ScriptAction::kStatus_Running);
        EXPECT_EQ(t.level.env->fadeState, c.fade) << int(c.p1) << "," << int(c.p2) << "," << int(c.p3);
        EXPECT_TRUE(log.Contains(c.log));
        EXPECT_EQ(t.KeyFrame(), 4) << "done a frame later";
        t.Frame();
        EXPECT_EQ(t.KeyFrame(), 5);
        EXPECT_EQ(CountLines(log.Lines(), "Switching to room"), 1u);
    }
}

// With the jump flag it asks on every Update until its key frame jumps to p2; the level takes the first.
TEST(ScriptActionsStoryTest, TransitionRepeatsWithTheJump) {
    LogCapture log;
    StoryLevel t({{ScriptActionPlayerTransition::kType, 0, 1, 6, 0, 1}},
                 {{0, 'w', 1, kNoTarget, 3}, {6, 'n', 1}});
    t.Start();
    EXPECT_EQ(CountLines(log.Lines(), "*ScriptAction Player Transition ctor"), 2u) << "twice with the jump";
    for (int i = 0; i < 3; ++i) t.Frame();
    EXPECT_EQ(t.KeyFrame(), 6);
    EXPECT_EQ(CountLines(log.Lines(), " Transporting Player based on data from rectID:1"), 3u);
    EXPECT_EQ(CountLines(log.Lines(), "Switching to room: 2"), 1u);
    EXPECT_EQ(t.level.env->fadeState, EnvBase::kFade_RoomToBlack);
}

} // namespace script_actions_story_test
