/*
 * Drives a group emitter with hand-built descriptions and fixed steps, then reads its public
 * counters and its children's state. A test fills a plain description, turns it into a group, and
 * hands over point streams or a nested group as pending children with a start delay and a depth
 * bias. Updates then move children from pending to active as their delays pass, and an update of
 * an inactive group moves them back. Particles land in effect instances that the test holds
 * itself, so live counts show which child has emitted. The scene transform stack is shared by all
 * of this and has to be empty again when a test ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "engine/particles/qzEmitterKinds.h"
#include "engine/particles/qzGroupEmitter.h"
#include "engine/render/qzTransformStack.h"
#include "tests/engine/particles/ParticleTestSupport.h"

namespace {

using particle_test::Settings;

// At the streams' rate of 60 a second one step is worth one particle, so a single update is enough
// to tell a started child from a waiting one.
constexpr float kStep = 1.0f / 60.0f;

class qzGroupEmitterTest : public particle_test::SeededTest {
protected:
    // A depth of -1 is the empty stack. The check runs before the base teardown and catches a
    // transform that was pushed during an update and not popped.
    void TearDown() override {
        EXPECT_EQ(qzTransformStack::Depth(qzTransformStack::kSceneStack), -1) << "unbalanced push";
        particle_test::SeededTest::TearDown();
    }

    // A point stream of 60 particles a second that lives for duration seconds (0: for ever).
    static qzParticleEmitterBase* Stream(qzParticleEffect* effect, float duration) {
        // Both spreads are 0, so rate and lifetime are exact. A lifetime of 10 s outlasts the runs
        // below, the longest being little over 100 steps or 1.7 s, so a live count grows only
        // while its stream emits.
        qzPointStreamDescription d;
        d.duration = duration;
        d.rate = 60.0f;
        d.rateSpread = 0.0f;
        d.lifetime = 10.0f;
        d.lifetimeSpread = 0.0f;
        // The pointer comes back without an owner: the caller passes it to a group or holds it
        // itself, as the test of the ninth child does.
        qzParticleEmitterBase* e = qzCreateEmitter(0, effect);
        e->SetDescription(reinterpret_cast<const uint8_t*>(&d), false);
        return e;
    }

    // With childrenByIndex at 1 the entries name effects by index; at 0 they refer to live child
    // emitters, which is the form GetDescription writes.
    static GroupEmitterDesc Plain() {
        GroupEmitterDesc d = {};
        d.kind = 5;
        d.childrenByIndex = 1;
        // Zeroed entries would not be empty, since index 0 with a high word of 0 names effect 0.
        // An unused slot needs all ones in the low word and 0 in the high word.
        for (GroupEmitterChildEntry& e : d.children) e = {0xFFFFFFFFu, 0, 0.0f, 0.0f};
        return d;
    }

    static std::unique_ptr<qzGroupEmitter> Group(const GroupEmitterDesc& d) {
        // The cast relies on kind 5 creating a qzGroupEmitter; the description carries the same
        // kind number.
        std::unique_ptr<qzGroupEmitter> g(static_cast<qzGroupEmitter*>(qzCreateEmitter(5, nullptr)));
        g->SetDescription(reinterpret_cast<const uint8_t*>(&d), false);
        return g;
    }

    // Children join pending, as the manager adds them.
    static void Add(qzGroupEmitter& g, qzParticleEmitterBase* child, float delay, float bias = 0.0f) {
        child->active = 0;
        child->elapsed = 0.0f;
        // A failed ASSERT leaves only this helper, and the calling test runs on.
        ASSERT_TRUE(g.AddChild(child, delay, bias));
    }
};

TEST_F(qzGroupEmitterTest, StoredFormListsCountingEntriesAndNeutralDefaults) {
    GroupEmitterDesc d = Plain();
    d.children[0] = {3, 0, 0.5f, 0.25f};
    d.children[2] = {0xFFFFFFFFu, 1, 1.0f, 0.0f}; // a non-zero high word counts
    d.children[5] = {0, 0, 2.0f, -1.0f};
    auto g = Group(d);
    // Entries that count are packed together: slots 0, 2 and 5 become 0, 1 and 2, so
    // describedDelay[2] is the 2.0 of slot 5. The all-ones low word of slot 2 reads back as -1.
    ASSERT_EQ(g->describedCount, 3);
    EXPECT_EQ(g->describedEffect[0], 3);
    EXPECT_EQ(g->describedEffect[1], -1);
    EXPECT_EQ(g->describedEffect[2], 0);
    EXPECT_FLOAT_EQ(g->describedDelay[2], 2.0f);
    EXPECT_FLOAT_EQ(g->describedBias[0], 0.25f);
    // Indices are only noted down; no child emitter exists until one is added.
    EXPECT_EQ(g->childCount, 0);
    EXPECT_EQ(g->active, 1);
    EXPECT_EQ(g->PropertyCount(), 0u);
    EXPECT_FALSE(g->RemoveProperty(0));
    EXPECT_FALSE(g->MoveProperty(0, 1));
    EXPECT_EQ(g->DescriptionSize(), 216u);

    // A scale of (0, 0, 0) is (1, 1, 1); all ranges 0 draw the identity and no extra scale.
    g->Update(kStep);
    EXPECT_EQ(g->scale.x, 1.0f);
    EXPECT_EQ(g->scale.z, 1.0f);
    EXPECT_FALSE(Quat::NotEqual(g->randomRotation, kIdentityQuat));
    EXPECT_EQ(g->randomScale.x, 0.0f);
    EXPECT_EQ(g->jitter.y, 0.0f);
}

TEST_F(qzGroupEmitterTest, ChildrenStartAfterTheirDelaysAndWaitingOnesFollowTheGroup) {
    GroupEmitterDesc d = Plain();
    d.offset[0] = 10.0f;
    auto g = Group(d);
    g->localPosition = {1.0f, 2.0f, 3.0f};
    g->depthBias = 0.5f;
    auto a = Instance(Settings(500));
    auto b = Instance(Settings(500));
    auto c = Instance(Settings(500));
    // The child's bias adds to the group's: 1.0 + 0.5 gives the 1.5 expected below.
    Add(*g, Stream(a.get(), 0.0f), 0.0f, 1.0f);
    Add(*g, Stream(b.get(), 0.0f), 0.05f);
    Add(*g, Stream(c.get(), 0.0f), 5.0f);

    g->Update(kStep);
    EXPECT_EQ(g->activeCount, 1);
    EXPECT_EQ(g->pendingCount, 2);
    EXPECT_GT(a->LiveCount(), 0u);
    EXPECT_EQ(b->LiveCount(), 0u);
    EXPECT_FLOAT_EQ(g->children[0]->depthBias, 1.5f);
    // The child sits under the group transform: its position plus offset.
    EXPECT_FLOAT_EQ(g->children[0]->worldPosition.x, 11.0f);

    // Four steps in all bring the group to 4/60 = 0.067 s, past the 0.05 s of the second child and
    // far short of the 5 s of the third.
    for (int i = 0; i < 3; ++i) g->Update(kStep);
    EXPECT_EQ(g->activeCount, 2);
    EXPECT_GT(b->LiveCount(), 0u);
    // Still pending: no particles, but the transform follows the group.
    EXPECT_EQ(c->LiveCount(), 0u);
    EXPECT_EQ(g->children[2]->active, 0);
    g->localPosition = {-4.0f, 0.0f, 0.0f};
    g->Update(kStep);
    // The new group position plus the offset: -4 + 10 = 6.
    EXPECT_FLOAT_EQ(g->children[2]->worldPosition.x, 6.0f);
    EXPECT_FLOAT_EQ(g->children[2]->worldPosition.y, 0.0f);
    EXPECT_EQ(g->active, 1);
}

TEST_F(qzGroupEmitterTest, FinishedGroupReturnsChildrenToPendingAndRestartsFromTheirDelays) {
    auto g = Group(Plain());
    auto a = Instance(Settings(500));
    auto b = Instance(Settings(500));
    Add(*g, Stream(a.get(), 0.05f), 0.0f);
    Add(*g, Stream(b.get(), 0.05f), 0.1f);

    int frames = 0;
    // The cap of 100 frames turns a group that never finishes into a failed assertion instead of a
    // hang.
    while (g->active && frames < 100) {
        g->Update(kStep);
        ++frames;
    }
    ASSERT_EQ(g->active, 0) << "a group of finite children finishes";
    EXPECT_GE(frames, 9); // the later child starts at 0.1 s and runs 0.05 s
    // Finished children stay on the active list until the next update finds the group inactive.
    EXPECT_EQ(g->activeCount, 2);

    // The inactive update sends both back to pending and emits nothing more.
    const uint32_t liveA = a->LiveCount();
    g->Update(kStep);
    EXPECT_EQ(g->activeCount, 0);
    EXPECT_EQ(g->pendingCount, 2);
    EXPECT_EQ(g->children[0]->active, 0);
    g->Update(kStep);
    EXPECT_EQ(a->LiveCount(), liveA);

    // Re-activation: the first child starts at once, the second waits for its delay again.
    g->active = 1;
    // The clock goes back together with the flag. One step of 1/60 s later the second child, with
    // its delay of 0.1 s, must still be waiting.
    g->elapsed = 0.0f;
    g->Update(kStep);
    EXPECT_EQ(g->activeCount, 1);
    // activeList holds indices into children, not pointers.
    EXPECT_EQ(g->children[g->activeList[0]], g->children[0]);
    EXPECT_GT(a->LiveCount(), liveA);
    EXPECT_EQ(g->children[1]->active, 0);
}

TEST_F(qzGroupEmitterTest, LiveCountSumsNestedGroupsAndDeactivationReachesThem) {
    auto outer = Group(Plain());
    auto a = Instance(Settings(500));
    auto b = Instance(Settings(500));
    auto c = Instance(Settings(500));
    auto* inner = static_cast<qzGroupEmitter*>(qzCreateEmitter(5, nullptr));
    GroupEmitterDesc d = Plain();
    inner->SetDescription(reinterpret_cast<const uint8_t*>(&d), false);
    // The nested group gets its own children first and then joins the outer one like any other
    // child, pending and with its clock at 0.
    Add(*inner, Stream(b.get(), 0.0f), 0.0f);
    Add(*inner, Stream(c.get(), 0.0f), 0.0f);
    Add(*outer, inner, 0.0f);
    Add(*outer, Stream(a.get(), 0.0f), 0.0f);

    for (int i = 0; i < 10; ++i) outer->Update(kStep);
    ASSERT_GT(b->LiveCount(), 0u);
    EXPECT_EQ(outer->LiveCount(), a->LiveCount() + b->LiveCount() + c->LiveCount());
    EXPECT_EQ(inner->activeCount, 2);

    outer->ReturnChildrenToPending();
    EXPECT_EQ(inner->activeCount, 0);
    EXPECT_EQ(inner->pendingCount, 2);
    EXPECT_EQ(inner->children[0]->active, 0);

    // Visibility reaches the grandchildren.
    outer->visible = 0;
    outer->ApplyVisibility();
    EXPECT_EQ(inner->visible, 0);
    EXPECT_EQ(inner->children[1]->visible, 0);
}

TEST_F(qzGroupEmitterTest, JitterCoversItsRangeInHundredthSteps) {
    for (float w : {1.0f, 8.0f}) {
        std::set<int> steps;
        for (int i = 0; i < 40000; ++i) {
            const float j = GroupJitter(w);
            ASSERT_GE(j, -1.49f * w - 1e-4f);
            ASSERT_LE(j, 0.49f * w + 1e-4f);
            // Solves j = w * (k / 100 - 0.5) for k. The whole numbers -99 to 99 give 199 values
            // from -1.49w to 0.49w, so the range is not centred on 0: for w = 8 it runs from
            // -11.92 to 3.92.
            const float k = (j + 0.5f * w) * 100.0f / w;
            ASSERT_NEAR(k, std::round(k), 1e-2f);
            steps.insert(int(std::lround(k)));
        }
        EXPECT_EQ(steps.size(), 199u) << w;
        EXPECT_EQ(*steps.begin(), -99);
        EXPECT_EQ(*steps.rbegin(), 99);
    }
    EXPECT_EQ(GroupJitter(0.0f), 0.0f);
}

TEST_F(qzGroupEmitterTest, ActivationDrawsLinkedScalesAndRotationsWithinRanges) {
    struct Case {
        uint32_t link;
        int xEqualsY, yEqualsZ, xEqualsZ;
    };
    for (const Case& c :
         {Case{0, 0, 0, 0}, Case{1, 1, 0, 0}, Case{2, 0, 1, 0}, Case{3, 0, 0, 1}, Case{4, 1, 1, 1}}) {
        GroupEmitterDesc d = Plain();
        // Three different ranges, so that axes come out equal through the link and not through
        // equal ranges.
        d.scaleRange[0] = 1.0f;
        d.scaleRange[1] = 2.0f;
        d.scaleRange[2] = 3.0f;
        d.rotationRange[2] = 0.5f;
        d.scaleLink = c.link;
        auto g = Group(d);
        g->Update(kStep);
        const Vec3 s = g->randomScale;
        EXPECT_EQ(s.x == s.y, bool(c.xEqualsY)) << c.link;
        EXPECT_EQ(s.y == s.z, bool(c.yEqualsZ)) << c.link;
        EXPECT_EQ(s.x == s.z, bool(c.xEqualsZ)) << c.link;
        EXPECT_LE(s.x, 1.0f);
        // A turn about Z only, by at most the range.
        EXPECT_NEAR(g->randomRotation.x, 0.0f, 1e-6f);
        // The angle of a unit quaternion is 2 * acos(w). Rounding can lift w just above 1, where
        // acos gives NaN, hence the min.
        EXPECT_LE(2.0f * std::acos(std::min(1.0f, g->randomRotation.w)), 0.5f + 1e-4f);
    }
}

TEST_F(qzGroupEmitterTest, LiveDescriptionCopiesChildrenIntoAnIndependentGroup) {
    GroupEmitterDesc d = Plain();
    d.offset[1] = 2.0f;
    d.rotationAngles[2] = 0.3f;
    d.scale[0] = 2.0f;
    d.reserved = 0xABCD;
    auto g = Group(d);
    auto a = Instance(Settings(500));
    Add(*g, Stream(a.get(), 0.0f), 0.25f, 0.5f);

    // The fill pattern shows which bytes GetDescription leaves alone. The buffer has to hold at
    // least sizeof out bytes for the memcpy below.
    std::vector<uint8_t> bytes(g->DescriptionSize(), 0x5A);
    g->GetDescription(bytes.data());
    GroupEmitterDesc out;
    std::memcpy(&out, bytes.data(), sizeof out);
    EXPECT_EQ(out.childrenByIndex, 0u);
    EXPECT_EQ(out.reserved, 0x5A5A5A5Au) << "the reserved word is not written";
    EXPECT_NEAR(out.rotationAngles[2], 0.3f, 1e-5f);
    EXPECT_EQ(out.children[1].reference, 0u);
    EXPECT_FLOAT_EQ(out.children[0].startDelay, 0.25f);

    // The entries refer to the live child of g, so the copy has to be made before g is reset. The
    // copy gets an emitter of its own that shares the effect instance.
    auto copy = Group(out);
    ASSERT_EQ(copy->childCount, 1);
    EXPECT_NE(copy->children[0], g->children[0]);
    EXPECT_EQ(copy->children[0]->instance, a.get());
    EXPECT_EQ(copy->pendingCount, 1);
    EXPECT_FLOAT_EQ(copy->childDepthBias[0], 0.5f);
    EXPECT_FLOAT_EQ(copy->offset.y, 2.0f);
    EXPECT_FLOAT_EQ(copy->scale.x, 2.0f);

    // The copy outlives the original and still emits on the shared instance.
    g.reset();
    // 20 steps are 0.33 s, enough to pass the copied delay of 0.25 s.
    for (int i = 0; i < 20; ++i) copy->Update(kStep);
    EXPECT_GT(a->LiveCount(), 0u);

    // A description naming the group's own children replaces them safely.
    copy->GetDescription(bytes.data());
    copy->SetDescription(bytes.data(), false);
    EXPECT_EQ(copy->childCount, 1);
}

TEST_F(qzGroupEmitterTest, NinthChildIsRefused) {
    auto g = Group(Plain());
    auto a = Instance(Settings(10));
    for (int i = 0; i < 8; ++i) Add(*g, Stream(a.get(), 0.0f), 0.0f);
    // A refused child stays with the caller, so the test keeps it in a unique_ptr.
    std::unique_ptr<qzParticleEmitterBase> ninth(Stream(a.get(), 0.0f));
    EXPECT_FALSE(g->AddChild(ninth.get(), 0.0f, 0.0f));
    EXPECT_EQ(g->childCount, 8);
}

} // namespace
