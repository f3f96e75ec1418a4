// Animation instances: frame timing and loops, choosing the animation, page requests with the fallback
// page, the quad's place in its layer and in the world, named-entry lookups over the four levels, and
// what an instance gives back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/qzHash.h"
#include "engine/object/qzAnimInstance.h"
#include "engine/object/qzGameObject.h"
#include "engine/object/qzObjectFactory.h"
#include "engine/render/qzAnimNamedSet.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzTexture.h"
#include "engine/resource/qzLzDecompressor.h"
#include "engine/resource/qzRelocation.h"
#include "tests/engine/render/AnimTestSupport.h"
#include "tests/engine/render/RenderListTestSupport.h"

namespace {

using anim_test::AnimFixture;
using anim_test::PagesOf;

// Tests qzAnimPlayback alone on banks written in memory, then whole instances through Play, Update
// and the page pump. An instance's Update requests the page of the current frame, PumpPageLoads
// completes the load, and a further Update takes the ready page as the fallback, so many tests
// pump between two updates. Use counts of pages and reference counts of banks show who still holds
// what. The transform stack, the layers and the texture decompressor are shared by all tests, so a
// test that changes one puts it back.
uint32_t AnimNameHash(const char* name) {
    return HashString(name, std::strlen(name));
}

// ---- playback ----

// Relocates a written bank in place and views one of its animations.
qzAnimAnimation AnimationOf(std::vector<uint8_t>& file, uint32_t index) {
    // A file that is empty or cannot be relocated gives a default animation, which the table
    // test's ASSERT_TRUE is there to catch. Otherwise the view is made from a pointer into the
    // file's bytes, so the vector must outlive it and keep its size.
    if (file.empty() || !qzAnimBank::Relocate(file.data(), file.size())) return qzAnimAnimation();
    return qzAnimAnimation(qzTableEntry(qzSlotPointer(file.data() + qzAnimBank::kAnimationTableAt), index));
}

// Writes a bank with a single page and a single animation, found at index 0, that has one frame
// per duration. Timing is then the only thing that differs between the cases.
std::vector<uint8_t> BankOfDurations(const std::vector<float>& durations) {
    qzAnimBankSource source = PagesOf({0xFFFFFFFFu}, {});
    qzAnimAnimationSource animation;
    animation.nameHash = AnimNameHash("a");
    for (float duration : durations) animation.frames.push_back({0, duration, {}});
    source.animations.push_back(animation);
    return qzAnimBankWriter::Write(source);
}

// One row of the table: a playback's settings, then the state expected after calling Advance(step)
// the given number of times.
struct AdvanceCase {
    const char* name;
    std::vector<float> durations;
    int32_t loops;
    float speed;
    int steps;
    float step;
    // Afterwards:
    uint32_t frame;
    // Counts wraps back to the loop start. A pass that ends by resting on the last frame adds
    // nothing here.
    uint32_t loopCounter;
    // Counts down for a finite number of passes and stays -1 for an endless loop.
    int32_t loopsLeft;
    // Time spent in the current frame. It keeps growing past the duration while the last frame
    // rests.
    float frameTime;
    float totalTime;
};

// Advance moves at most one frame per call. A step of 1.0 on frames of 0.1 therefore ends on frame
// 1 with 0.9 carried over, not several frames further on.
TEST(qzAnimPlayback, AdvancesByFrameDurationsAndLoops) {
    // In the resting row seven steps of 0.05 make 0.35. Frames 0 and 1 use up 0.2, so the last
    // frame shows 0.15, more than its own 0.1, and no pass is left. In the row with two passes the
    // second step of 0.1 ends frame 1, which wraps to frame 0 and leaves one pass.
    const AdvanceCase cases[] = {
        {"a one-frame loop counts a loop per duration", {0.1f}, -1, 1.0f, 5, 0.1f, 0, 5, -1, 0.0f, 0.5f},
        {"one pass of three frames rests on the last",
         {0.1f, 0.1f, 0.1f},
         1,
         1.0f,
         7,
         0.05f,
         2,
         0,
         0,
         0.15f,
         0.35f},
        {"a long step moves one frame and carries the rest",
         {0.1f, 0.1f, 0.1f},
         -1,
         1.0f,
         1,
         1.0f,
         1,
         0,
         -1,
         0.9f,
         1.0f},
        {"speed 0 freezes everything", {0.1f, 0.1f}, -1, 0.0f, 3, 0.5f, 0, 0, -1, 0.0f, 0.0f},
        {"speed scales the step", {0.1f, 0.1f, 0.1f}, -1, 2.0f, 1, 0.05f, 1, 0, -1, 0.0f, 0.1f},
        {"two passes wrap once, then count down", {0.1f, 0.1f}, 2, 1.0f, 2, 0.1f, 0, 1, 1, 0.0f, 0.2f},
    };
    for (const AdvanceCase& c : cases) {
        // Declared before the playback because the animation is a view into this buffer.
        std::vector<uint8_t> file = BankOfDurations(c.durations);
        qzAnimPlayback playback;
        playback.animation = AnimationOf(file, 0);
        ASSERT_TRUE(playback.animation) << c.name;
        playback.loopsLeft = c.loops;
        playback.speed = c.speed;
        for (int i = 0; i < c.steps; ++i) playback.Advance(c.step);
        EXPECT_EQ(playback.frameIndex, c.frame) << c.name;
        EXPECT_EQ(playback.loopCounter, c.loopCounter) << c.name;
        EXPECT_EQ(playback.loopsLeft, c.loopsLeft) << c.name;
        // The times are sums of rounded floats, so they are compared with a tolerance; the
        // counters must match exactly.
        EXPECT_NEAR(playback.frameTime, c.frameTime, 1e-5f) << c.name;
        EXPECT_NEAR(playback.totalTime, c.totalTime, 1e-5f) << c.name;
    }
}

TEST(qzAnimPlayback, FrameChangedHoldsForTheStepThatChangedTheFrame) {
    std::vector<uint8_t> file = BankOfDurations({0.1f, 0.1f});
    qzAnimPlayback playback;
    playback.animation = AnimationOf(file, 0);
    // Set by hand, so that the first step has a flag to clear: 0.05 is short of the frame's 0.1.
    // The second step reaches 0.1 exactly, which already ends the frame, and the third clears the
    // flag again.
    playback.frameChanged = 1;
    playback.Advance(0.05f);
    EXPECT_EQ(playback.frameChanged, 0);
    playback.Advance(0.05f);
    EXPECT_EQ(playback.frameChanged, 1);
    EXPECT_EQ(playback.frameIndex, 1u);
    playback.Advance(0.05f);
    EXPECT_EQ(playback.frameChanged, 0);
}

TEST(qzAnimPlayback, WithoutAnAnimationOnlyTheTotalTimeRuns) {
    qzAnimPlayback playback;
    playback.Advance(0.25f);
    playback.Advance(0.25f);
    EXPECT_FLOAT_EQ(playback.totalTime, 0.5f);
    EXPECT_EQ(playback.frameTime, 0.0f);
    EXPECT_EQ(playback.frameIndex, 0u);
}

TEST(qzAnimPlayback, ALoopStartPastTheEndRestsInsteadOfReadingPastTheFrames) {
    std::vector<uint8_t> file = BankOfDurations({0.1f, 0.1f});
    qzAnimPlayback playback;
    playback.animation = AnimationOf(file, 0);
    // The bank has only frames 0 and 1. The first step goes to frame 1, the second wraps to frame
    // 5, and the other four find no duration there to run out, so the loop counter stays at 1.
    playback.loopStartFrame = 5;
    for (int i = 0; i < 6; ++i) playback.Advance(0.1f);
    EXPECT_EQ(playback.frameIndex, 5u);
    EXPECT_EQ(playback.loopCounter, 1u);
}

// ---- instances ----

class qzAnimInstanceTest : public AnimFixture {
protected:
    static constexpr const char* kBank = "global:walker.anb";
    static constexpr const char* kOther = "global:other.anb";

    // Two pages (red, green); "idle" on page 0, "walk" on pages 1 and 0.
    void AddWalker(const char* name = kBank) {
        // "walk" starts on page 1 so that a frame index mistaken for a page index shows up: its
        // frame 0 uses page 1 and its frame 1 uses page 0.
        AddBank(name,
                PagesOf({0xFFFF0000u, 0xFF00FF00u}, {qzAnimBankWriter::Animation("idle", {0}, 0.1f),
                                                     qzAnimBankWriter::Animation("walk", {1, 0}, 0.1f)}));
    }
    static qzRenderLayer* Scene() { return qzRenderList::Layer(qzRenderLayer::kBit_Scene); }
};

TEST_F(qzAnimInstanceTest, ConstructedVisibleWithIdentityTransformsAndNoBank) {
    qzAnimInstance instance(Scene());
    EXPECT_EQ(instance.visible, 1);
    EXPECT_EQ(instance.dynamicQuads, 0);
    EXPECT_EQ(instance.Layer(), Scene());
    EXPECT_EQ(instance.local.scale, (Vec3{1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(instance.local.rotation.w, 1.0f);
    EXPECT_EQ(instance.Playback().speed, 1.0f);
    EXPECT_EQ(instance.Quad().color, 0xFFFFFFFFu);
    // The index stays -1 for banks without a quad per frame, even after an update; banks with
    // frame quads give 0, 6, 12 and so on.
    EXPECT_EQ(instance.Quad().firstIndex, -1);
    EXPECT_TRUE(instance.Quad().flags & qzRenderable::kFlag_Cull);
    EXPECT_TRUE(instance.Quad().receiver.IsLinked());
    // Without a bank an update does nothing, not even joining the layer.
    instance.Update(0.1f);
    EXPECT_FALSE(Scene()->Contains(&instance.Quad()));
    EXPECT_EQ(instance.Playback().totalTime, 0.0f);
}

TEST_F(qzAnimInstanceTest, PlayChoosesTheAnimationByNameOrTakesTheFirst) {
    ASSERT_NO_FATAL_FAILURE(AddWalker());
    qzAnimInstance instance(Scene());
    instance.PlayByName(kBank, "walk", 1.5f);
    ASSERT_NE(instance.Bank(), nullptr);
    ASSERT_TRUE(instance.Playback().animation);
    EXPECT_EQ(instance.Playback().animation.NameHash(), AnimNameHash("walk"));
    EXPECT_EQ(instance.AnimationHash(), AnimNameHash("walk"));
    EXPECT_EQ(instance.Playback().speed, 1.5f);
    EXPECT_EQ(instance.Playback().loopsLeft, -1);
    EXPECT_EQ(instance.Playback().frameChanged, 1);
    EXPECT_EQ(instance.Bank()->RefCount(), 2); // the cache's and ours
    EXPECT_TRUE(instance.HasAnimation("idle"));
    EXPECT_FALSE(instance.HasAnimation("run"));

    // The update requests a page, and its load holds a bank reference until the pump. Pumping here
    // keeps that reference out of the count of 3 expected below.
    instance.Update(0.1f);
    qzAnimBank::PumpPageLoads(); // the page load's own reference goes
    // These arguments name no animation, so the bank's first one, "idle", is taken, and the time
    // that the update above added is reset.
    instance.Play(kBank, true, 0, 1.0f);
    EXPECT_EQ(instance.Playback().animation.NameHash(), AnimNameHash("idle"));
    EXPECT_EQ(instance.Playback().frameIndex, 0u);
    EXPECT_EQ(instance.Playback().totalTime, 0.0f);
    // The bank shown before stays referenced as the previous bank.
    EXPECT_EQ(instance.PreviousBank(), instance.Bank());
    EXPECT_EQ(instance.Bank()->RefCount(), 3);

    // A name the bank lacks leaves no animation to play, but its hash is still remembered. The
    // count stays 3 because the current and the previous bank are again the same one.
    instance.PlayByName(kBank, "run", 1.0f);
    EXPECT_FALSE(instance.Playback().animation);
    EXPECT_EQ(instance.AnimationHash(), AnimNameHash("run"));
    EXPECT_EQ(instance.Bank()->RefCount(), 3);
}

TEST_F(qzAnimInstanceTest, AnUnknownAnimationKeepsThePagesAndOnlyRunsTheTotalTime) {
    ASSERT_NO_FATAL_FAILURE(AddWalker());
    qzAnimInstance instance(Scene());
    instance.PlayByName(kBank, "walk", 1.0f);
    instance.Update(0.0f);
    qzAnimPage* shown = instance.CurrentPage();
    ASSERT_NE(shown, nullptr);

    instance.PlayByName(kBank, "run", 1.0f);
    // Without an animation there is no frame to choose a page from, so the page and the quad's
    // place in the layer stay as "walk" left them while the total runs to 0.5 + 0.5 = 1.
    instance.Update(0.5f);
    instance.Update(0.5f);
    EXPECT_EQ(instance.CurrentPage(), shown);
    // One use only: no pump has run, so the page is current but not yet the fallback.
    EXPECT_EQ(shown->useCount, 1);
    EXPECT_FLOAT_EQ(instance.Playback().totalTime, 1.0f);
    EXPECT_EQ(instance.Playback().frameIndex, 0u);
    EXPECT_TRUE(Scene()->Contains(&instance.Quad()));
}

TEST_F(qzAnimInstanceTest, UpdateRequestsTheFramesPageAndPlacesTheQuadUnderStackTwo) {
    ASSERT_NO_FATAL_FAILURE(AddWalker());
    qzAnimInstance instance(Scene());
    instance.PlayByName(kBank, "walk", 1.0f);
    instance.local.position = {1.0f, 2.0f, 0.0f};
    instance.offset.position = {0.5f, 0.0f, 0.0f};
    instance.SetGroupMask(qzTransformStack::kInheritTranslate); // translation only
    qzTransformStack::Push({10.0f, 0.0f, 0.0f}, kIdentityQuat, {1.0f, 1.0f, 1.0f}, 0,
                           qzTransformStack::kSceneStack);

    // A step of 0 places the quad and requests the page without moving the animation on.
    instance.Update(0.0f);
    qzAnimPage* page1 = instance.Bank()->Page(1);
    EXPECT_EQ(instance.CurrentPage(), page1); // "walk" starts on page 1
    EXPECT_EQ(page1->useCount, 1);
    EXPECT_EQ(instance.FallbackPage(), nullptr); // not ready before the pump
    // Depth 0 means that one transform is left, the test's own: the update has taken off whatever
    // it pushed.
    EXPECT_EQ(qzTransformStack::Depth(qzTransformStack::kSceneStack), 0);
    // The pushed 10 plus the local 1 gives x = 11. The offset's 0.5 moves only the quad, to 11.5,
    // and leaves the instance's own world position alone.
    EXPECT_EQ(instance.worldPosition, (Vec3{11.0f, 2.0f, 0.0f}));
    EXPECT_FLOAT_EQ(instance.worldMatrix.m[0][3], 11.0f);
    const qzSpriteQuadRenderable& quad = instance.Quad();
    EXPECT_FLOAT_EQ(quad.world.m[0][3], 11.5f);
    EXPECT_FLOAT_EQ(quad.world.m[1][3], 2.0f);
    // The quad has moved, so world bounds worked out earlier must not count as current.
    EXPECT_FALSE(quad.flags & qzRenderable::kFlag_BoundsValid);
    // The page's bounds (-2..2 pixels each way) around the quad's origin.
    EXPECT_EQ(quad.localBounds.centre, (Vec3{0.0f, 0.0f, 0.0f}));
    // Sixty-four pixels make one world unit, so 2 pixels become 2/64.
    EXPECT_EQ(quad.localBounds.half, (Vec3{2.0f / 64.0f, 2.0f / 64.0f, 0.0f}));
    EXPECT_TRUE(Scene()->Contains(&quad));
    EXPECT_TRUE(quad.IsInLayer(qzRenderLayer::kBit_Scene));
    EXPECT_EQ(quad.firstIndex, -1);

    // Once ready the page becomes the fallback too: a second use.
    qzAnimBank::PumpPageLoads();
    instance.Update(0.1f); // moves on to frame 1 (page 0)
    EXPECT_EQ(instance.FallbackPage(), page1);
    EXPECT_EQ(page1->useCount, 2);
    // The step above chose its page before it moved the time on, so page 0 is requested only now.
    // Until that page is ready page1 stays as the fallback, which is its one remaining use.
    instance.Update(0.0f);
    EXPECT_EQ(instance.CurrentPage(), instance.Bank()->Page(0));
    EXPECT_EQ(page1->useCount, 1);

    // Hiding takes effect in the next update, which takes the quad out of the layer.
    instance.visible = 0;
    instance.Update(0.0f);
    EXPECT_FALSE(Scene()->Contains(&quad));
    EXPECT_FALSE(quad.IsInLayer(qzRenderLayer::kBit_Scene));
    instance.RemoveFromLayer(); // already out: nothing
    EXPECT_FALSE(instance.InLayer());
    qzTransformStack::Pop(qzTransformStack::kSceneStack);
}

TEST_F(qzAnimInstanceTest, ByDefaultTheQuadFollowsItsOwnersTranslationRotationAndScale) {
    ASSERT_NO_FATAL_FAILURE(AddWalker());
    qzAnimInstance instance(Scene());
    // The default mask lets translation, rotation and scale all through, unlike the
    // translation-only mask of the test above.
    EXPECT_EQ(instance.GetGroupMask(), 7u);
    instance.PlayByName(kBank, "idle", 1.0f);
    instance.local.position = {1.0f, 0.0f, 0.0f};
    // The owner: at x = 10, turned a quarter about z, twice the size.
    const float half = std::sqrt(0.5f);
    // The quaternion for 90 degrees about z holds the sine and cosine of 45 degrees, both the
    // square root of 0.5.
    qzTransformStack::Push({10.0f, 0.0f, 0.0f}, {0.0f, 0.0f, half, half}, {2.0f, 2.0f, 2.0f}, 0,
                           qzTransformStack::kSceneStack);
    instance.Update(0.0f);
    qzTransformStack::Pop(qzTransformStack::kSceneStack);
    // (1, 0, 0) scaled to (2, 0, 0), turned to (0, 2, 0), moved to (10, 2, 0).
    EXPECT_NEAR(instance.worldPosition.x, 10.0f, 1e-5f);
    EXPECT_NEAR(instance.worldPosition.y, 2.0f, 1e-5f);
    EXPECT_EQ(instance.worldScale, (Vec3{2.0f, 2.0f, 2.0f}));
    // The instance has no turn of its own, so its world rotation equals the owner's.
    EXPECT_NEAR(instance.worldRotation.z, half, 1e-6f);
    EXPECT_NEAR(instance.Quad().world.m[0][3], 10.0f, 1e-5f);
    EXPECT_NEAR(instance.Quad().world.m[1][3], 2.0f, 1e-5f);
}

TEST_F(qzAnimInstanceTest, FrameQuadBanksDrawTheQuadOfTheCurrentFrame) {
    qzAnimBankSource source = PagesOf({0xFFFFFFFFu}, {qzAnimBankWriter::Animation("run", {0, 0, 0}, 0.1f)});
    source.frameQuads = 1;
    source.pages[0].quads = {qzAnimBankWriter::QuadOfRegion(0, 0, 2, 2, 4, 4),
                             qzAnimBankWriter::QuadOfRegion(2, 0, 2, 2, 4, 4),
                             qzAnimBankWriter::QuadOfRegion(0, 2, 2, 2, 4, 4)};
    ASSERT_NO_FATAL_FAILURE(AddBank(kBank, source));
    qzAnimInstance instance(Scene());
    instance.PlayByName(kBank, "run", 1.0f);
    // Each quad takes six indices, so frame n starts at 6n. The fourth value is 0 because
    // PlayByName loops without end and the animation has wrapped.
    const int32_t expected[] = {0, 6, 12, 0};
    for (int32_t first : expected) {
        // Update picks the quad for the current frame and the step of 0 keeps the time still; the
        // Advance below then ends the frame.
        instance.Update(0.0f);
        EXPECT_EQ(instance.Quad().firstIndex, first);
        instance.Playback().Advance(0.1f);
    }
}

TEST_F(qzAnimInstanceTest, APageStillLoadingIsDrawnFromThePreviousPageUntilReady) {
    AddBank(kBank, PagesOf({0xFFFF0000u}, {qzAnimBankWriter::Animation("show", {0}, 0.1f)}));
    AddBank(kOther, PagesOf({0xFF00FF00u}, {qzAnimBankWriter::Animation("show", {0}, 0.1f)}));
    qzAnimInstance instance(qzRenderList::Layer(qzRenderLayer::kBit_UserInterface));
    instance.PlayByName(kBank, "show", 1.0f);
    instance.Update(0.0f);
    qzAnimBank::PumpPageLoads();
    instance.Update(0.0f);
    qzAnimPage* old = instance.CurrentPage();
    ASSERT_EQ(instance.FallbackPage(), old);

    // Decodes of the new page wait in a manager that has not started.
    qzLzDecompressor held;
    // The decompressor is a shared pointer to an object owned elsewhere, so the old one is
    // remembered for the end of the test.
    qzLzDecompressor* const before = qzTexture::Decompressor();
    qzTexture::SetDecompressor(&held);
    instance.PlayByName(kOther, "show", 1.0f);
    // The first update requests the new page and the second finds it still loading, so the old
    // page has to remain the fallback.
    instance.Update(0.0f);
    instance.Update(0.0f);
    qzAnimPage* fresh = instance.CurrentPage();
    ASSERT_NE(fresh, old);
    EXPECT_EQ(fresh->bank, instance.Bank());
    EXPECT_EQ(instance.FallbackPage(), old);
    EXPECT_EQ(instance.Quad().PageToDraw(), old);
    qzRenderContext context;
    instance.Quad().Draw(*instance.Layer(), context);
    bool drewOld = false;
    // Looks through the recorded commands for the main texture, which is bound at stage 0. The
    // last such command decides the result.
    for (const layer_test::Record& r : layer_test::Records(context))
        if (r.code == kCmd_SetTexture && r.As<qzCmdTexture>().stage == 0)
            drewOld = r.As<qzCmdTexture>().texture == old->mainTexture;
    EXPECT_TRUE(drewOld);

    // Only now can the queued decode run; waiting for the page loads then makes the result
    // independent of the thread's timing.
    ASSERT_TRUE(held.StartDecompressionThread(1));
    qzAnimBank::WaitForPageLoads();
    // The quad switches to the new page as soon as it is ready, with no update in between. Giving
    // up the old page and its bank takes the next update.
    EXPECT_EQ(instance.Quad().PageToDraw(), fresh);
    instance.Update(0.0f);
    EXPECT_EQ(instance.FallbackPage(), fresh);
    EXPECT_EQ(instance.PreviousBank(), instance.Bank());
    EXPECT_EQ(old->useCount, 0);
    // Put back before held goes out of scope, or later tests would decode through a dead object.
    qzTexture::SetDecompressor(before);
    held.StopDecompressionThread();
}

// A quit can stop the decompressor with a page's decode still queued: the decompressor drops it
// without a word, and the end of the page loads settles the page and frees its message.
TEST_F(qzAnimInstanceTest, ADecodeTheStoppedDecompressorAbandonedEndsAsAFailedLoad) {
    AddBank(kBank, PagesOf({0xFFFF0000u}, {qzAnimBankWriter::Animation("show", {0}, 0.1f)}));
    qzLzDecompressor held;
    qzLzDecompressor* const before = qzTexture::Decompressor();
    qzTexture::SetDecompressor(&held);
    const uint32_t loadingBefore = qzAnimPage::LoadingCount();
    {
        qzAnimInstance instance(Scene());
        instance.PlayByName(kBank, "show", 1.0f);
        instance.Update(0.0f);
        qzAnimPage* page = instance.CurrentPage();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->loading);
        // Taken while the load is pending, so the count includes the reference held by the load's
        // message.
        const int32_t refs = page->bank->RefCount();
        EXPECT_EQ(qzAnimPage::LoadingCount(), loadingBefore + 1);

        // The thread was never started, so the decode is still queued at this point.
        held.StopDecompressionThread();
        qzAnimBank::PumpPageLoads();
        EXPECT_TRUE(page->loading) << "nothing came back from the stopped decompressor";
        // The pump handles only decodes that have come back. EndPageLoads also settles the
        // abandoned one: the page stops loading without textures, and both the bank reference and
        // the loading count drop by one.
        qzAnimBank::EndPageLoads();
        EXPECT_FALSE(page->loading);
        EXPECT_FALSE(page->texturesCreated);
        EXPECT_EQ(page->bank->RefCount(), refs - 1) << "the message's reference is given back";
        EXPECT_EQ(qzAnimPage::LoadingCount(), loadingBefore);
    }
    qzTexture::SetDecompressor(before);
}

TEST_F(qzAnimInstanceTest, PlayingAgainBeforeTheNewPageIsReadyLetsGoOfTheOldestBanksPages) {
    ASSERT_NO_FATAL_FAILURE(AddWalker(kBank));
    ASSERT_NO_FATAL_FAILURE(AddWalker(kOther));
    ASSERT_NO_FATAL_FAILURE(AddWalker("global:third.anb"));
    qzAnimInstance instance(Scene());
    instance.PlayByName(kBank, "idle", 1.0f);
    instance.Update(0.0f);
    qzAnimBank::PumpPageLoads();
    instance.Update(0.0f);
    qzAnimPage* first = instance.FallbackPage();
    ASSERT_NE(first, nullptr);
    instance.PlayByName(kOther, "idle", 1.0f);
    instance.Update(0.0f); // the other bank's page requested, not yet ready
    // The first bank now has no reference but the cache's: its pages must not stay in use.
    instance.PlayByName("global:third.anb", "idle", 1.0f);
    // Playing the second bank made the first the previous one; playing the third moves the second
    // into that place and drops the first. A fallback page kept from the first bank would point
    // into a bank that can now be freed.
    EXPECT_EQ(instance.FallbackPage(), nullptr);
    EXPECT_EQ(first->useCount, 0);
    qzAnimBank::PumpPageLoads();
    // With no user left but the cache, the first bank is gone from it after the pump.
    EXPECT_EQ(qzAnimBankCache::Find(kBank), nullptr);
    instance.Update(0.0f);
    qzRenderContext context;
    // Nothing is checked afterwards: the draw just has to get through although the bank that
    // supplied the fallback has left the cache.
    instance.Quad().Draw(*Scene(), context);
}

TEST_F(qzAnimInstanceTest, NamedEntriesAreSearchedInFrameAnimationPageAndBankOrder) {
    qzAnimBankSource source = PagesOf({0xFFFFFFFFu, 0xFF000000u}, {});
    // Each entry's value names the level that holds it: 1 frame, 2 animation, 3 page 0, 4 bank, 5
    // page 1. The value found therefore tells which level answered.
    source.named = {AnimNamedInteger("shared", 4), AnimNamedInteger("bank_only", 4),
                    AnimNamedInteger("page_bank", 4), AnimNamedInteger("anim_page_bank", 4)};
    source.pages[0].named = {AnimNamedInteger("shared", 3), AnimNamedInteger("page_bank", 3),
                             AnimNamedInteger("anim_page_bank", 3), AnimNamedInteger("no_anim_data", 3)};
    source.pages[1].named = {AnimNamedInteger("page_bank", 5)};
    qzAnimAnimationSource animation = qzAnimBankWriter::Animation("a", {0, 1}, 0.1f);
    qzAnimNamedEntrySource absent = AnimNamedInteger("no_anim_data", 0);
    // The animation lists this name twice, first without data and then with the value 2. The first
    // match decides, so the animation level gives nothing and the search goes on: page 0 answers 3
    // on frame 0, and on frame 1 nothing does.
    absent.noData = true;
    animation.named = {AnimNamedInteger("shared", 2), AnimNamedInteger("anim_page_bank", 2), absent,
                       AnimNamedInteger("no_anim_data", 2)};
    animation.frames[0].named = {AnimNamedInteger("shared", 1), AnimNamedInteger("frame_only", 1)};
    source.animations = {animation};
    ASSERT_NO_FATAL_FAILURE(AddBank(kBank, source));

    qzAnimInstance instance;
    EXPECT_EQ(instance.FindNamedEntryByName("shared"), nullptr); // no bank yet
    instance.PlayByName(kBank, "a", 1.0f);
    // Returns 0 when nothing is found, a value that no entry with data uses here.
    auto level = [&](const char* name) -> int {
        const uint8_t* data = instance.FindNamedEntryByName(name);
        if (!data) return 0;
        EXPECT_EQ(qzAnimNamedSet::Type(data), uint32_t(kAnimNamed_Integer)) << name;
        // The integer lies behind the four-byte type word, hence offset 4.
        return int(qzAnimNamedSet::U32(data, 4));
    };
    const struct {
        const char* name;
        int frame0, frame1; // the level that answers on frame 0 and on frame 1 (page 1)
    } cases[] = {
        {"shared", 1, 2},    {"frame_only", 1, 0},   {"anim_page_bank", 2, 2}, {"page_bank", 3, 5},
        {"bank_only", 4, 4}, {"no_anim_data", 3, 0}, {"missing", 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(level(c.name), c.frame0) << c.name;
    // Only the playback moves, with no update or page request. The lookup still follows the frame
    // to page 1, which is why "page_bank" changes from 3 to 5.
    instance.Playback().Advance(0.1f);
    for (const auto& c : cases) EXPECT_EQ(level(c.name), c.frame1) << c.name;
    EXPECT_EQ(instance.FindNamedEntry(AnimNameHash("shared")), instance.FindNamedEntryByName("shared"));
}

TEST_F(qzAnimInstanceTest, ReleasePagesAndTheDestructorGiveEverythingBack) {
    ASSERT_NO_FATAL_FAILURE(AddWalker());
    // Kept outside the block to look at the counts after the instance is destroyed; the cache's
    // own reference keeps the bank, and with it the page, alive.
    qzAnimPage* page = nullptr;
    qzAnimBank* bank = nullptr;
    {
        qzAnimInstance instance(Scene());
        instance.PlayByName(kBank, "idle", 1.0f);
        instance.Update(0.0f);
        qzAnimBank::PumpPageLoads();
        instance.Update(0.0f);
        page = instance.CurrentPage();
        bank = instance.Bank();
        ASSERT_EQ(page->useCount, 2);   // current and fallback
        EXPECT_EQ(bank->RefCount(), 3); // the cache, current and previous

        instance.ReleasePages();
        EXPECT_EQ(page->useCount, 0);
        EXPECT_TRUE(page->IsQueued()); // keeps its textures until evicted
        EXPECT_EQ(bank->RefCount(), 1);
        EXPECT_EQ(instance.CurrentPage(), nullptr);
        EXPECT_EQ(instance.Bank(), nullptr);
        EXPECT_FALSE(instance.Playback().animation);

        // Still holding its textures, the page is current and fallback at once again.
        instance.PlayByName(kBank, "idle", 1.0f);
        // One update is enough here and no pump is needed, because the textures are still there.
        // Using the page again also takes it off the queue.
        instance.Update(0.0f);
        EXPECT_EQ(page->useCount, 2);
        EXPECT_FALSE(page->IsQueued());
        EXPECT_TRUE(Scene()->Contains(&instance.Quad()));
    }
    // The destructor must give back as much as ReleasePages did, and also take the quad out of its
    // layer and its light receiver off the list.
    EXPECT_EQ(page->useCount, 0);
    EXPECT_EQ(bank->RefCount(), 1);
    EXPECT_EQ(Scene()->RenderableCount(), 0u);
    EXPECT_EQ(qzLightReceiver::Receivers().count, 0u);
}

TEST_F(qzAnimInstanceTest, TheFactoryMakesAnInstanceAsAComponentOfItsParent) {
    qzGameObject owner;
    // The factory attaches what it makes: as a component and not a game object, the instance is
    // found through the parent's component lookup.
    qzObject* made = qzCreateObject(qzClassId::qzAnimInstance, &owner, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsA(qzClassId::qzAnimInstance));
    EXPECT_TRUE(made->IsA(qzClassId::qzComponent));
    EXPECT_FALSE(made->IsA(qzClassId::qzGameObject));
    EXPECT_EQ(owner.FindComponent(qzClassId::qzAnimInstance), made);
    auto* instance = static_cast<qzAnimInstance*>(made);
    // No layer is passed to the factory, so the instance starts without one, unlike those built
    // with Scene() above.
    EXPECT_EQ(instance->Layer(), nullptr);
    EXPECT_EQ(instance->visible, 1);
    EXPECT_EQ(instance->GetOwner(), &owner);
}

} // namespace
