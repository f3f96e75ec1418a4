/*
 * Drives the static qzRenderList through its whole life. Init links the layers in draw order,
 * PrepareFrame runs the pre-draw callback and then culls, and SubmitFrame records the layers,
 * posts a frame to the render thread's queue and runs the end-of-frame callback, until
 * FreeLayerPools undoes Init. The list and the two render contexts outlive a test, so tests that
 * measure Used() rewind both contexts first, and tests that set a callback clear it before its
 * argument goes out of scope. The fixture's tests find the list initialised, while the plain TESTs
 * call Init and FreeLayerPools themselves.
 */
#include "engine/render/qzRenderList.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/qzBlockPool.h"
#include "engine/render/qzRenderThread.h"
#include "tests/engine/render/CameraTestSupport.h"
#include "tests/engine/render/RenderListTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using layer_test::Codes;
using layer_test::DrawnIds;
using layer_test::NoteRenderable;
using layer_test::RenderListTest;

TEST_F(RenderListTest, InitLinksTheLayersInDrawOrder) {
    std::vector<uint32_t> bits;
    for (auto* link = qzRenderList::Layers().head; link; link = link->next) bits.push_back(link->item->Bit());
    // A bit names a layer, not its place in the frame: 11, 12 and 10 are drawn between 6 and 7.
    // Code that depends on draw order has to follow the links instead of counting bits up.
    EXPECT_EQ(bits, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 11, 12, 10, 7, 8, 9, 13, 14, 15}));
    EXPECT_TRUE(qzRenderList::IsInitialised());
}

// What the other parts of the renderer rely on of the layers with a role.
struct RoleCase {
    uint32_t bit;
    int32_t firstTarget;
    // Blend, depth and raster blocks are compared by address, so a layer must point at the shared
    // constant; a copy with equal contents would fail.
    const qzBlendBlock* blend;
    const qzDepthBlock* depth;
    qzSortKeyFunction sortKey;
    uint32_t flags;
};

TEST_F(RenderListTest, TheLayersWithARoleHaveTheirTargetsBlocksAndFlags) {
    const RoleCase cases[] = {
        {qzRenderLayer::kBit_Scene, 1, &kBlendOpaque, &kDepthTestWrite, &SortKeyByDepth, 0x1580},
        {qzRenderLayer::kBit_LitScene, 1, &kBlendAlpha, &kDepthTest, &SortKeyBackToFront, 0x1200},
        {qzRenderLayer::kBit_Particles, 2, &kBlendAlpha, &kDepthTest, &SortKeyBackToFront, 0x1000},
        {qzRenderLayer::kBit_UserInterface, 2, &kBlendAlpha, &kDepthOff, &SortKeyNegZ, 0x1000},
        {qzRenderLayer::kBit_Movie, 2, &kBlendAlpha, &kDepthOff, &SortKeyBackToFront, 0x1000},
        {qzRenderLayer::kBit_Final, -1, &kBlendOpaque, &kDepthOff, &SortKeyNone, 0x1000},
    };
    for (const RoleCase& c : cases) {
        const qzRenderLayer& layer = Layer(c.bit);
        EXPECT_EQ(layer.renderTargets[0], c.firstTarget) << c.bit;
        // Each of these layers draws into one target at most, so the second entry is -1; the final
        // layer has -1 in the first entry as well.
        EXPECT_EQ(layer.renderTargets[1], -1) << c.bit;
        EXPECT_EQ(layer.stateBlock.blend, c.blend) << c.bit;
        EXPECT_EQ(layer.stateBlock.depth, c.depth) << c.bit;
        EXPECT_EQ(layer.stateBlock.raster, &kRasterNoCull) << c.bit;
        EXPECT_EQ(layer.sortKey, c.sortKey) << c.bit;
        EXPECT_EQ(layer.flags, c.flags) << c.bit;
        EXPECT_EQ(layer.clearColor, 0u) << c.bit;
        EXPECT_EQ(layer.clearDepth, 1.0f) << c.bit;
        EXPECT_EQ(layer.GetCamera(), &qzDefaultCamera::Get()) << c.bit;
    }
}

TEST_F(RenderListTest, ASecondInitChangesNothing) {
    // The colour serves as a marker: Init gives this layer a clear colour of 0, so a second Init
    // that rebuilt the layers would wipe it.
    Layer(qzRenderLayer::kBit_Scene).clearColor = 0xFF102030u;
    qzRenderList::Init();
    EXPECT_EQ(Layer(qzRenderLayer::kBit_Scene).clearColor, 0xFF102030u);
}

// Shared by both kinds of callback test. The expected callback adds 1 and the refused ones add
// 100, so the sum tells who ran: 101 would mean both did. Each test resets it before use.
int g_calls = 0;
uint32_t g_visibleAtCall = 0;
void PreDraw(void* argument) {
    ++g_calls;
    // Sampled inside the callback: a renderable is already in layer 0, so a count of 0 here shows
    // that culling has not run yet.
    g_visibleAtCall = qzRenderList::VisibleCount();
    *static_cast<int*>(argument) += 1;
}
void OtherPreDraw(void*) {
    g_calls += 100;
}

TEST_F(RenderListTest, ThePreDrawCallbackRunsOnceBeforeCullingAndKeepsItsSlot) {
    NoteRenderable r(1);
    Layer(0).Add(&r);
    int mine = 0, other = 0;
    g_calls = 0;
    ASSERT_TRUE(qzRenderList::SetPreDrawCallback(&PreDraw, &mine));
    // The slot holds one callback, and the first to take it stays; a later one is refused rather
    // than replacing it.
    EXPECT_FALSE(qzRenderList::SetPreDrawCallback(&OtherPreDraw, &other));
    qzRenderList::PrepareFrame();
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(mine, 1);
    EXPECT_EQ(g_visibleAtCall, 0u);
    EXPECT_EQ(qzRenderList::VisibleCount(), 1u);

    // The argument pointer is the key for clearing, so an owner cannot remove someone else's
    // callback by mistake. The next PrepareFrame therefore still calls PreDraw and g_calls reaches
    // 2.
    qzRenderList::ClearPreDrawCallback(&other); // not the slot's argument
    qzRenderList::PrepareFrame();
    EXPECT_EQ(g_calls, 2);
    qzRenderList::ClearPreDrawCallback(&mine);
    qzRenderList::PrepareFrame();
    EXPECT_EQ(g_calls, 2);
}

// A render-thread object that is never started: SubmitFrame posts into its queue.
class RenderQueue {
public:
    // No thread serves this queue, so popped messages belong to the caller and are deleted here.
    // The body runs before the thread member is destroyed, so the queue still exists.
    ~RenderQueue() {
        while (qzMessage* m = thread.Queue().TryPop()) delete m;
    }
    // The cast lets a const RenderQueue be asked, which is how EndOfFrameNote holds it; only the
    // count is read.
    uint32_t Frames() const { return const_cast<qzRenderThread&>(thread).Queue().Count(); }
    qzRenderThread thread;
};

// Empties both contexts whichever one was recorded into, so that a Used() of 0 in a later check
// means nothing was written since.
void RewindContexts() {
    for (uint32_t i = 0; i < 2; ++i) {
        qzRenderContext::Get(i).Rewind();
        qzRenderContext::Get(i).Reset();
    }
}

TEST_F(RenderListTest, WithoutADeviceEachSubmitPostsAFrameAndRecordsNothing) {
    RewindContexts();
    // Constructing the thread object is enough for SubmitFrame to find a queue; Start is not
    // needed.
    RenderQueue queue;
    NoteRenderable r(1);
    Layer(0).Add(&r);
    for (uint32_t frame = 1; frame <= 2; ++frame) {
        qzRenderList::PrepareFrame();
        EXPECT_TRUE(qzRenderList::SubmitFrame());
        EXPECT_EQ(queue.Frames(), frame);
    }
    EXPECT_EQ(qzRenderContext::Get(0).Used(), 0u);
    EXPECT_EQ(qzRenderContext::Get(1).Used(), 0u);
}

TEST_F(RenderListTest, SubmitRecordsEveryLayerIntoTheUpdateSideContextThenPosts) {
    RewindContexts();
    camera_test::SizedDevice sized(1920, 1080, 1920, 1080);
    // Selects context 1 as the update side, so context 0 must stay empty; a submit that ignored
    // the index would show up there.
    sized.device.updateFrameIndex = 1;
    RenderQueue queue;
    NoteRenderable scene(1), ui(2), blit(3);
    Layer(qzRenderLayer::kBit_Scene).Add(&scene);
    Layer(qzRenderLayer::kBit_UserInterface).Add(&ui);
    Layer(qzRenderLayer::kBit_Final).AddPostDraw(&blit);

    qzRenderList::PrepareFrame();
    // Only the two renderables in the layers' main lists count as visible. The post-draw entry is
    // recorded too, but is not part of this number.
    EXPECT_EQ(qzRenderList::VisibleCount(), 2u);
    EXPECT_TRUE(qzRenderList::SubmitFrame());
    EXPECT_EQ(queue.Frames(), 1u);
    EXPECT_EQ(qzRenderContext::Get(0).Used(), 0u);
    const qzRenderContext& context = qzRenderContext::Get(1);
    // The ids come out in layer order, with the post-draw blit of the final layer last.
    EXPECT_EQ(DrawnIds(context), (std::vector<int>{1, 2, 3}));
    // Every enabled layer selects its targets: sixteen of them.
    uint32_t selects = 0;
    // The comparison adds 1 for a match and 0 otherwise. Layers with nothing to draw select their
    // targets too, hence sixteen for three drawn objects.
    for (uint32_t code : Codes(context)) selects += code == kCmd_SelectRenderTargets;
    EXPECT_EQ(selects, 16u);
    // The tables are spent once the frame is handed over.
    EXPECT_EQ(qzRenderList::VisibleCount(), 0u);
    EXPECT_EQ(Layer(qzRenderLayer::kBit_Scene).SliceCount(), 0u);
    RewindContexts();
}

// What the end-of-frame callback saw: frames posted so far and what the update-side context held.
struct EndOfFrameNote {
    // Stays null in the test that has no render thread; framesPosted is then left at 0.
    const RenderQueue* queue = nullptr;
    int calls = 0;
    uint32_t framesPosted = 0;
    uint32_t recorded = 0;
};
void NoteEndOfFrame(void* argument) {
    auto* note = static_cast<EndOfFrameNote*>(argument);
    ++note->calls;
    if (note->queue) note->framesPosted = note->queue->Frames();
    // Reads context 1 by number, so a test that checks this value has to set updateFrameIndex to
    // 1.
    note->recorded = qzRenderContext::Get(1).Used();
}
void OtherEndOfFrame(void*) {
    g_calls += 100;
}

TEST_F(RenderListTest, TheEndOfFrameCallbackRunsOnceAfterTheFrameIsRecordedAndPosted) {
    RewindContexts();
    camera_test::SizedDevice sized(1920, 1080, 1920, 1080);
    sized.device.updateFrameIndex = 1;
    RenderQueue queue;
    NoteRenderable ui(2);
    Layer(qzRenderLayer::kBit_UserInterface).Add(&ui);
    EndOfFrameNote mine{&queue}, other;
    g_calls = 0;
    ASSERT_TRUE(qzRenderList::SetEndOfFrameCallback(&NoteEndOfFrame, &mine));
    EXPECT_FALSE(qzRenderList::SetEndOfFrameCallback(&OtherEndOfFrame, &other));

    qzRenderList::PrepareFrame();
    EXPECT_EQ(mine.calls, 0);
    EXPECT_TRUE(qzRenderList::SubmitFrame());
    EXPECT_EQ(mine.calls, 1);
    // The values were noted inside the callback, so one posted frame and a non-empty context prove
    // that recording and posting both came before it.
    EXPECT_EQ(mine.framesPosted, 1u);
    EXPECT_GT(mine.recorded, 0u);
    EXPECT_EQ(g_calls, 0);

    qzRenderList::ClearEndOfFrameCallback(&other); // not the slot's argument
    qzRenderList::PrepareFrame();
    EXPECT_TRUE(qzRenderList::SubmitFrame());
    EXPECT_EQ(mine.calls, 2);
    // The third submit still posts its frame but leaves calls at 2. The three posted frames are
    // deleted by the queue's destructor.
    qzRenderList::ClearEndOfFrameCallback(&mine);
    qzRenderList::PrepareFrame();
    EXPECT_TRUE(qzRenderList::SubmitFrame());
    EXPECT_EQ(mine.calls, 2);
    RewindContexts();
}

TEST(qzRenderList, WithoutARenderThreadTheFrameStillEndsWithTheCallback) {
    LogCapture log;
    qzRenderList::Init();
    EndOfFrameNote note;
    ASSERT_TRUE(qzRenderList::SetEndOfFrameCallback(&NoteEndOfFrame, &note));
    // False reports that no frame was posted, yet the callback runs all the same, so code waiting
    // for the end of a frame is not left hanging.
    EXPECT_FALSE(qzRenderList::SubmitFrame());
    EXPECT_EQ(note.calls, 1);
    // The slot points at a local note, so it has to be emptied before the test returns.
    qzRenderList::ClearEndOfFrameCallback(&note);
    qzRenderList::FreeLayerPools();
}

TEST(qzRenderList, WithoutARenderThreadSubmitRecordsNothingAndSaysSo) {
    LogCapture log;
    RewindContexts();
    // A device is present here, so the missing render thread alone is what keeps the contexts
    // empty.
    camera_test::SizedDevice sized(1920, 1080, 1920, 1080);
    qzRenderList::Init();
    EXPECT_FALSE(qzRenderList::SubmitFrame());
    EXPECT_TRUE(log.Contains("no render thread"));
    EXPECT_EQ(qzRenderContext::Get(0).Used(), 0u);
    qzRenderList::FreeLayerPools();
}

TEST_F(RenderListTest, FreeingThePoolsEmptiesEveryListAndUndoesInit) {
    const int32_t before = qzRenderList::LayerChunkPool().LiveCount();
    NoteRenderable r(1), post(2);
    for (uint32_t bit = 0; bit < qzRenderList::kLayerCount; ++bit) Layer(bit).Add(&r);
    // The lit-scene layer's post-draw list already has a chunk (Init put the post pass there).
    Layer(qzRenderLayer::kBit_LitScene).AddPostDraw(&post);
    // The one renderable takes a first chunk in each of the sixteen layers. The post-draw entry
    // adds none, because it fits in the chunk that list already had.
    EXPECT_EQ(qzRenderList::LayerChunkPool().LiveCount(), before + 16);

    qzRenderList::FreeLayerPools();
    // Compared with 0 and not with the earlier count: the chunks Init took are given back as well.
    EXPECT_EQ(qzRenderList::LayerChunkPool().LiveCount(), 0);
    // The renderables outlive the pools, so their masks must be cleared too, or they would still
    // claim to be in layers that no longer list them.
    EXPECT_EQ(r.layerMask, 0u);
    EXPECT_EQ(post.layerMask, 0u);
    EXPECT_FALSE(Layer(qzRenderLayer::kBit_LitScene).PostDrawContains(&post));
    EXPECT_EQ(qzRenderList::Layers().count, 0u);
    EXPECT_FALSE(qzRenderList::IsInitialised());
}

} // namespace
