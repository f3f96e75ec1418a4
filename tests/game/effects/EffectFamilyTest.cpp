/*
 * Runs ten particle emitters update by update to see which of them put themselves on the
 * environment's delete queue, then checks the player lookup and the list a new emitter is filed
 * in. The fixture supplies the environment, the layer and its lists, and the test calls Update on
 * the emitters itself. An emitter that has ended is only queued, so its pointer stays readable
 * until TearDown empties the queue.
 */
#include "game/effects/EffectFamily.h"

#include <gtest/gtest.h>

#include <functional>

#include "game/effects/AirBubbles.h"
#include "game/effects/LandingDust.h"
#include "game/effects/MagicParticle.h"
#include "game/effects/MagicSparkleBurst.h"
#include "game/effects/PickupSparkle.h"
#include "game/effects/PopcornExplosion.h"
#include "game/effects/PropMagicSparkles.h"
#include "game/effects/SavePointSparkles.h"
#include "game/effects/SkullBurst.h"
#include "game/effects/TransformSparkles.h"
#include "tests/game/effects/EffectTestSupport.h"

namespace {

using effects_test::EffectTest;

class EffectFamilyTest : public EffectTest {};

// Count and timed members end themselves once their last particle has ended; continuous ones wait for
// their owner. Where the end is exact, one frame earlier it is still running.
TEST_F(EffectFamilyTest, CountMembersEndThemselvesContinuousOnesDoNot) {
    const FixedVec2 at{FixedFromInt(128), FixedFromInt(100)};
    // With exact set, frames is the very update that must queue the emitter. Otherwise it is an
    // upper limit for those that end, and the length of the trial for those that must not.
    struct Case {
        const char* name;
        std::function<ParticleEmitter*()> make;
        int frames;
        bool ends, exact;
    } const cases[] = {
        {"bubbles", [&] { return new AirBubbles(&env, &layer, 2); }, 600, true, false},
        {"ring", [&] { return new MagicParticle(&env, &layer); }, 120, true, true},
        {"dust", [&] { return new LandingDust(&env, &layer, "landing_dust.anm", 3, true, 5, 1); }, 30, true,
         true},
        {"popcorn", [&] { return new PopcornExplosion(&env, &layer, CollisionBox{}); }, 400, false, false},
        {"prop", [&] { return new PropMagicSparkles(&env, &layer); }, 1000, true, false},
        {"transform", [&] { return new TransformSparkles(&env, &layer, at); }, 400, false, false},
        {"skulls", [&] { return new SkullBurst(&env, &layer, 0); }, 400, false, false},
        {"fountain", [&] { return new MagicSparkleBurst(&env, &layer); }, 400, false, false},
        {"pickup", [&] { return new PickupSparkle(&env, &layer, "health_pickup.anm", 2, 5); }, 50, true,
         true},
        {"save point", [&] { return new SavePointSparkles(&env, &layer, at, 30); }, 600, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleEmitter* e = c.make();
        // An x of 0 is taken to mean that the constructor set no position; emitters already placed
        // keep theirs.
        if (e->position.x == 0) e->SetPosition(at);
        int frame = 1;
        // However the loop stops, frame - 1 is the number of updates made. The ring is queued by
        // update 120, so frame leaves the loop at 121.
        for (; frame <= c.frames && !Queued(e); ++frame) {
            if (c.exact && frame == c.frames) {
                EXPECT_FALSE(Queued(e));
                EXPECT_GT(e->particles->LiveCount(), 0);
            }
            e->Update();
        }
        EXPECT_EQ(Queued(e), c.ends) << "after " << frame - 1 << " frames";
        // Catches an early end, which skips the check inside the loop: queued after 119 updates,
        // the ring would stop at frame 120 and give 119.
        if (c.exact) {
            EXPECT_EQ(frame - 1, c.frames);
        }
    }
}

// The fixture's player stands at (48, 150), away from the fallback, so the two answers cannot be
// confused. A null environment counts as having no player.
TEST_F(EffectFamilyTest, ThePlayerOrTheFallback) {
    const FixedVec2 fallback{FixedFromInt(3), FixedFromInt(4)};
    EXPECT_EQ(EffectFamily::Player(&env), &env.hero);
    EXPECT_EQ(EffectFamily::PlayerPosition(&env, fallback), env.hero.position);
    env.hasPlayer = false;
    EXPECT_EQ(EffectFamily::Player(&env), nullptr);
    EXPECT_EQ(EffectFamily::PlayerPosition(&env, fallback), fallback);
    EXPECT_EQ(EffectFamily::Player(nullptr), nullptr);
    EXPECT_EQ(EffectFamily::PlayerPosition(nullptr, fallback), fallback);
}

// A layer without an item display list keeps the emitter in its effects.
class OneListLayer : public EntityLayer {
public:
    EntityList2D* GetObjectList() override { return &objects; }
    // Only the item display role is missing; every other role shares the one list.
    EntityList2D* GetList(uint32_t role) override { return role == kEntityList_ItemGet ? nullptr : &objects; }
    EntityList2D objects;
};

TEST_F(EffectFamilyTest, TheItemDisplayListOrTheEffectsWithout) {
    auto* ring = new MagicParticle(&env, &layer);
    EXPECT_EQ(ItemDisplay().head, ring);
    EXPECT_EQ(Effects().count, 0u);
    OneListLayer plain;
    auto* other = new MagicParticle(&env, &plain);
    EXPECT_EQ(plain.objects.head, other);
}

} // namespace
