#include <gtest/gtest.h>

#include <vector>

#include "game/core/PlayerGlobals.h"
#include "game/player/Fireball.h"
#include "game/player/FlamethrowerFlames.h"
#include "game/player/PlayerAnimCopy.h"
#include "game/world/EntityFactory.h"
#include "tests/game/effects/EffectTestSupport.h"
#include "tests/game/player/HumanStateTestSupport.h"
#include "tests/support/LogCapture.h"

namespace player_human_spells_test {

using namespace human_test;

constexpr Fixed Px(int32_t pixels) {
    return FixedFromInt(pixels);
}

class SpellStateTest : public HumanStateTest {
protected:
    void SetUp() override {
        HumanStateTest::SetUp();
        BossFightRecoveryItemUsed = 0;
    }
    // Entered as her use of the item enters it, from the next frame on.
    static void Start(Heroine& h, uint8_t state, uint8_t variant) {
        h.variant = variant;
        h.state = state;
        h.forceEnter = 1;
    }
    // Her flame emitter, on the layer's effect list as she keeps it; one of her own when she has it.
    FlamethrowerFlames* FlamesFor(Heroine& h) {
        if (!h.flames) {
            h.flames = new FlamethrowerFlames(&env, &layer);
            h.flames->SetUpSpray(h.position, false);
            layer.AppendEffect(h.flames);
            madeFlames.push_back(h.flames);
        }
        return h.flames;
    }
    // Before she goes: the list owns the emitters made here.
    void LetGoOfFlames(Heroine& h) {
        for (FlamethrowerFlames* f : madeFlames)
            if (h.flames == f) h.flames = nullptr;
    }
    std::vector<Fireball*> Shots() {
        std::vector<Fireball*> out;
        for (Entity2D* e = layer.lists[kEntityList_Projectiles].head; e; e = e->next)
            out.push_back(static_cast<Fireball*>(e));
        return out;
    }
    EntityList2D& ItemDisplay() { return layer.lists[kEntityList_ItemGet]; }

    std::vector<FlamethrowerFlames*> madeFlames;
};

// Frame 15 throws by the cast item and what magic is left then: one shot for more than 7, three for more
// than 15 (the costs halved in summer), none when short or when the item changed under her.
TEST_F(SpellStateTest, CastThrowsAtFrame15ByItemAndMagic) {
    struct Case {
        uint8_t item;
        uint16_t magic;
        bool left, summer;
        size_t shots;
        uint16_t magicLeft;
    } const cases[] = {
        {4, 8, false, false, 1, 1}, {4, 8, true, false, 1, 1},    {4, 7, false, false, 0, 7},
        {5, 16, true, false, 3, 1}, {5, 15, false, false, 0, 15}, {4, 4, false, true, 1, 1},
        {5, 8, false, true, 3, 1},  {6, 50, false, false, 0, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "item " << int(c.item) << " magic " << c.magic << " summer " << c.summer);
        LogCapture log;
        effects_test::SoundRecorder sounds;
        auto h = Make();
        h->SetFlipX(c.left);
        host.summer = c.summer;
        host.magic = 100;
        h->castItem = 4;
        Start(*h, 37, 7);
        h->Frames(10, 0);
        // What she has, and what is selected, by the time her hands come up.
        host.magic = c.magic;
        h->castItem = c.item;
        h->Frames(5, 0);
        EXPECT_TRUE(Shots().empty()) << "nothing before frame 15";
        h->Frame(0);
        const std::vector<Fireball*> shots = Shots();
        ASSERT_EQ(shots.size(), c.shots);
        EXPECT_EQ(host.magic, c.magicLeft);
        EXPECT_EQ(sounds.Take({172}).size(), c.shots ? 1u : 0u);
        EXPECT_EQ(log.Contains("Switching powers after a fireball, foolish, but accepted"), c.item == 6);
        const Fixed vys[] = {0, -Px(2), Px(2)};
        for (size_t i = 0; i < shots.size(); ++i) {
            EXPECT_EQ(shots[i]->position.x, h->position.x + (c.left ? -Px(5) : Px(5)));
            EXPECT_EQ(shots[i]->position.y, h->position.y - Px(18));
            EXPECT_EQ(shots[i]->velocity.x, c.left ? -16384 : 16384);
            EXPECT_EQ(shots[i]->velocity.y, vys[i]);
            EXPECT_EQ(shots[i]->depth, h->depth + 1);
        }
        h->Frames(30, 0);
        EXPECT_EQ(Shots().size(), c.shots) << "one throw a cast";
        layer.lists[kEntityList_Projectiles].DeleteAll();
    }
}

// In the air she settles, holds the pose from frame 24 to 30 while sinking toward 0.5 px a frame, then
// finishes the clip under light gravity; her voice comes as she starts.
TEST_F(SpellStateTest, CastHoldsItsPoseFromFrame24To30) {
    effects_test::SoundRecorder sounds;
    GameTick::Get().frameCounter = 4;
    auto air = Make();
    air->Place(100, 60);
    air->tileContacts = air->previousTileContact = 0;
    air->velocity = FixedVec2{Px(2), -Px(3)};
    air->castItem = 4;
    Start(*air, 37, 6);
    air->Frame(0);
    EXPECT_EQ(sounds.Take({190, 191}), std::vector<int32_t>{191});
    EXPECT_EQ(air->velocity, FixedVec2{}) << "stopped as she casts from the air";
    air->Frames(24, 0); // frames 1-24
    EXPECT_EQ(air->playing, 0);
    EXPECT_EQ(air->velocity.y, 304);
    const int16_t held = air->StepIndex();
    air->Frames(6, 0); // to frame 30
    EXPECT_EQ(air->StepIndex(), held);
    EXPECT_EQ(air->velocity.y, 2048) << "the sink is capped at 0.5 px";
    air->Frame(0); // frame 31
    EXPECT_EQ(air->playing, 1);
    EXPECT_EQ(sounds.Take({190, 191}), std::vector<int32_t>{});
}

// From frame 31 her clip and gravity follow where she is: the steep foot tiles, the air, the ground; in
// water she floats at once. The clip's end leaves by the variant: 7 stands, 6 falls.
TEST_F(SpellStateTest, CastFinishesByWhereSheIs) {
    struct Case {
        int32_t x, y;
        uint8_t variant;
        Fixed vx;
        Fixed gravity;
        HumanClip clip;
        uint8_t exit;
        uint32_t exitFrame;
    } const cases[] = {
        {100, 159, 7, Px(2), 4096, HumanClip::kCastStand, 2, 43},
        // Cast from the air and landed: the switch to the standing clip takes its step at once.
        {100, 159, 6, 0, 4096, HumanClip::kCastStand, 6, 42},
        {100, 60, 6, 0, 819, HumanClip::kCastAir, 6, 43},
        {170, 111, 7, 0, 16384, HumanClip::kCastStand, 2, 43},
        {40, 140, 7, 0, 0, HumanClip::kCastStand, 31, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " variant " << int(c.variant));
        auto h = Make();
        h->Place(c.x, c.y);
        if (c.y != 159 && c.y != 111) h->tileContacts = h->previousTileContact = 0;
        h->castItem = 4;
        h->velocity.x = c.vx;
        Start(*h, 37, c.variant);
        h->Frame(0);
        if (c.vx) {
            EXPECT_EQ(h->velocity.x, c.vx - 2048) << "0.5 px slower a frame";
        }
        uint32_t frame = 0;
        while (h->state == 37 && frame < 100) {
            h->Frame(0);
            ++frame;
            if (frame == 31 && c.exit != 31) {
                EXPECT_EQ(h->acceleration.y, c.gravity);
                EXPECT_EQ(h->Sequence(), &h->ClipOf(c.clip));
            }
        }
        EXPECT_EQ(h->state, c.exit);
        EXPECT_EQ(frame, c.exitFrame);
    }
}

// Frame 15 opens the spray when the emitter exists and magic is above the cost taken: 5, or 2 in summer.
// Switching away from the flamethrower only draws a sigh in the log.
TEST_F(SpellStateTest, FlamesOpenAtFrame15AboveTheirCost) {
    struct Case {
        bool summer, withFlames;
        uint16_t magic;
        uint8_t selected;
        bool sprays;
        uint16_t magicLeft;
    } const cases[] = {
        {false, true, 6, 6, true, 1}, {false, true, 5, 6, false, 5},    {true, true, 3, 6, true, 1},
        {true, true, 2, 6, false, 2}, {false, false, 50, 6, false, 50}, {false, true, 50, 4, true, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "summer " << c.summer << " magic " << c.magic << " flames "
                                        << c.withFlames << " item " << int(c.selected));
        LogCapture log;
        auto h = Make();
        FlamethrowerFlames* flames = FlamesFor(*h);
        if (!c.withFlames) h->flames = nullptr;
        host.summer = c.summer;
        host.magic = c.magic;
        host.drain = 0;
        host.sounds.clear();
        h->selectedItem = c.selected;
        Start(*h, 62, 7);
        h->Frames(15, kButton_Magic);
        EXPECT_FALSE(flames->IsSpraying());
        h->Frame(kButton_Magic);
        EXPECT_EQ(flames->IsSpraying(), c.sprays);
        EXPECT_EQ(host.drain, c.sprays ? 3 : 0);
        EXPECT_EQ(host.magic, c.magicLeft);
        EXPECT_EQ(host.sounds, c.sprays ? std::vector<int32_t>{164} : std::vector<int32_t>{});
        EXPECT_EQ(log.Contains("You foolishly switched powers within 15 ticks of flamethrower, sigh"),
                  c.selected != 6);
        h->flames = flames;
        flames->SetSpawnRate(0);
        LetGoOfFlames(*h);
    }
}

// Held, the spray goes on with its loop sound every 41 frames from frame 29 and its drain; it stops after
// frame 32 once use is let go or magic has run out, and she finishes the clip.
TEST_F(SpellStateTest, FlamesReleaseAfterFrame32) {
    struct Case {
        int useFrames;  // frames use is held
        int magicOutAt; // frame magic drops to 0, -1 never
        int releasedAt; // the frame the pose is let go
    } const cases[] = {{5, -1, 33}, {40, -1, 40}, {200, 20, 33}, {200, 50, 50}, {200, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "use " << c.useFrames << " magic out " << c.magicOutAt);
        effects_test::SoundRecorder sounds;
        auto h = Make();
        FlamesFor(*h);
        host.magic = 50;
        h->selectedItem = 6;
        Start(*h, 62, 7);
        int released = -1, loops = 0;
        for (int frame = 0; frame < 120 && released < 0; ++frame) {
            if (frame == c.magicOutAt) host.magic = 0;
            h->Frame(frame < c.useFrames ? kButton_Magic : 0);
            loops += int(sounds.Take({165}).size());
            if (frame >= 27 && h->playing) released = frame;
            if (frame > 27 && !h->playing) {
                EXPECT_EQ(h->velocity, FixedVec2{});
            }
        }
        EXPECT_EQ(released, c.releasedAt);
        const bool held = released < 0;
        EXPECT_EQ(sounds.Take({166}).size(), held ? 0u : 1u);
        EXPECT_EQ(host.drain, held ? 3 : 0) << "the drain stops with the spray";
        // Frames 29, 70 and 111 of a spray held on.
        EXPECT_EQ(loops, 1 + ((held ? 119 : released) - 29) / 41);
        if (!held) {
            EXPECT_GT(h->FramesUntil(2, 0), 0);
        }
        LetGoOfFlames(*h);
    }
}

// While spraying she turns to the held direction.
TEST_F(SpellStateTest, FlamesTurnToTheHeldDirection) {
    auto h = Make();
    host.magic = 50;
    h->selectedItem = 6;
    Start(*h, 62, 7);
    h->Frames(20, kButton_Magic | kButton_Left);
    EXPECT_TRUE(h->flags & Entity2D::kFlag_FlipX);
    h->Frames(3, kButton_Magic | kButton_Right);
    EXPECT_FALSE(h->flags & Entity2D::kFlag_FlipX);
}

// A drink freezes the world and marks the recovery byte at once; its bottle plays over her on the item
// display list; frame 45 heals her to the maximum or gives 100 magic and takes one from the slot; the
// end of the clip lets the world go.
TEST_F(SpellStateTest, DrinksTakeEffectAtFrame45) {
    struct Case {
        uint8_t state;
        uint16_t health, magic;
        uint16_t healthAfter, magicAfter;
        uint8_t potionsAfter, vialsAfter;
        uint8_t row;
    } const cases[] = {
        {42, 3, 0, 12, 0, 1, 2, 9},
        {77, 3, 0, 3, 100, 2, 1, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        effects_test::SoundRecorder sounds;
        BossFightRecoveryItemUsed = 0;
        auto h = Make(100, 0, c.health);
        host.magic = c.magic;
        host.potions = 2, host.vials = 2;
        host.recoveryUses.clear();
        host.sounds.clear();
        h->velocity.x = Px(1);
        Start(*h, c.state, 7);
        h->Frame(0);
        EXPECT_TRUE(host.frozen);
        EXPECT_EQ(BossFightRecoveryItemUsed, 1);
        EXPECT_EQ(h->velocity.x, 0);
        EXPECT_EQ(sounds.Take({109}).size(), 1u);
        ASSERT_EQ(ItemDisplay().count, 1);
        auto* copy = static_cast<PlayerAnimCopy*>(ItemDisplay().head);
        EXPECT_EQ(copy->paletteRow, c.row);
        EXPECT_EQ(copy->position, h->position);
        h->Frames(44, 0); // frames 1-44
        EXPECT_EQ(h->health, c.health);
        EXPECT_EQ(host.magic, c.magic);
        EXPECT_TRUE(host.recoveryUses.empty());
        const uint16_t effectsBefore = layer.objects.count;
        h->Frame(0); // frame 45
        EXPECT_EQ(h->health, c.healthAfter);
        EXPECT_EQ(host.magic, c.magicAfter);
        EXPECT_EQ(host.potions, c.potionsAfter);
        EXPECT_EQ(host.vials, c.vialsAfter);
        EXPECT_EQ(host.recoveryUses.size(), 1u);
        EXPECT_EQ(host.sounds, c.state == 42 ? std::vector<int32_t>{2} : std::vector<int32_t>{});
        EXPECT_EQ(sounds.Take({1}).size(), c.state == 77 ? 1u : 0u);
        EXPECT_EQ(layer.objects.count, effectsBefore + 1) << "the sparkle";
        EXPECT_TRUE(host.frozen);
        EXPECT_GT(h->FramesUntil(2, 0), 0);
        h->Frame(0); // entering 2
        EXPECT_FALSE(host.frozen);
        // She goes first, as in a level: her flames and pike ball are on these lists.
        h.reset();
        for (EntityList2D& list : layer.lists) list.DeleteAll();
        layer.objects.DeleteAll();
    }
}

// The bottle faces her way, draws in its row above her, and goes once its clip has played.
TEST_F(SpellStateTest, AnimCopyEndsItselfWithItsClip) {
    auto* copy = new PlayerAnimCopy(&env, &layer, true, FixedVec2{Px(50), Px(159)}, true);
    ASSERT_EQ(copy->ownerList, &ItemDisplay());
    EXPECT_EQ(copy->state, PlayerAnimCopy::kState);
    EXPECT_TRUE(copy->flags & Entity2D::kFlag_FlipX);
    EXPECT_EQ(copy->paletteRow, 8);
    EXPECT_EQ(copy->paletteRowOverride, 8);
    EXPECT_EQ(copy->depthBias, 97);
    EXPECT_EQ(copy->tileProbe.filter.value, 448u);
    EXPECT_EQ(copy->Sequence(), &PlayerHumanClips::DrinkCopy());
    int frames = 0;
    while (copy->ownerList == &ItemDisplay() && frames < 200) {
        ItemDisplay().UpdateAll();
        ++frames;
    }
    EXPECT_EQ(copy->ownerList, &env.deleteQueue);
    // 21 pictures of 4 ticks each.
    EXPECT_EQ(frames, 85);
}

} // namespace player_human_spells_test
