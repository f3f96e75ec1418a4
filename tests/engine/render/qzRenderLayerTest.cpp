/*
 * Checks how render layers turn their renderables, flags and cameras into a command stream.
 * Renderables enter a layer through Add or AddPostDraw; qzRenderList::PrepareFrame then culls and
 * sorts them and gives each layer a slice of one shared visible table, and Record or RecordFrame
 * writes the commands that the tests read back. PrepareFrame therefore has to run again after a
 * change before recording shows it. The layers, the list and the default camera are shared state,
 * so stereo is switched by freeing the pools, requesting the mode and running Init, in that order.
 */
#include "engine/render/qzRenderLayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <ostream>
#include <vector>

#include "engine/render/qzStereoEyeCamera.h"
#include "tests/engine/render/CameraTestSupport.h"
#include "tests/engine/render/RenderListTestSupport.h"
#include "tests/support/LogCapture.h"

namespace render_layer_test {

using layer_test::Codes;
using layer_test::DrawnIds;
using layer_test::DrawNote;
using layer_test::NoteRenderable;
using layer_test::Records;
using layer_test::RenderListTest;

constexpr uint32_t kOn = qzRenderLayer::kFlag_Enabled;
constexpr uint32_t kColour = qzRenderLayer::kFlag_ClearColor;
constexpr uint32_t kDepth = qzRenderLayer::kFlag_ClearDepth;
constexpr uint32_t kResolve = qzRenderLayer::kFlag_Resolve;
// Setting this bit adds record 30 to the stream, as the table below shows; it does not leave one
// out.
constexpr uint32_t kSkip30 = qzRenderLayer::kFlag_Skip30;
// Changes only the flag field inside the resolve command. Without kResolve it has no effect on the
// stream.
constexpr uint32_t kResolveFlag = qzRenderLayer::kFlag_ResolveFlag;

// ---- recording per flag combination ------------------------------------------------------------------

struct FlagCase {
    const char* name;
    uint32_t flags;
    // The expected command codes in stream order; empty when the layer must record nothing.
    std::vector<uint32_t> codes; // one visible renderable (id 1), one post-draw renderable (id 2)
};
void PrintTo(const FlagCase& c, std::ostream* os) {
    *os << c.name;
}

// Read each row against EnabledOnly. Clearing colour, depth or both adds a single code 1 right
// after the viewport. The two 23s are the draws of the renderables: resolving (25, 29) and code 30
// come after the visible one and before the post draw, in that order.
const FlagCase kFlagCases[] = {
    {"DisabledRecordsNothing", kColour | kDepth | kResolve | kSkip30, {}},
    {"EnabledOnly", kOn, {28, 25, 2, 20, 21, 22, 23, 23}},
    {"ClearColour", kOn | kColour, {28, 25, 2, 1, 20, 21, 22, 23, 23}},
    {"ClearDepth", kOn | kDepth, {28, 25, 2, 1, 20, 21, 22, 23, 23}},
    {"ClearBoth", kOn | kColour | kDepth, {28, 25, 2, 1, 20, 21, 22, 23, 23}},
    {"Resolve", kOn | kResolve, {28, 25, 2, 20, 21, 22, 23, 25, 29, 23}},
    {"ResolveWithFlag", kOn | kResolve | kResolveFlag, {28, 25, 2, 20, 21, 22, 23, 25, 29, 23}},
    {"FlagWithoutResolve", kOn | kResolveFlag, {28, 25, 2, 20, 21, 22, 23, 23}},
    {"Skip30", kOn | kSkip30, {28, 25, 2, 20, 21, 22, 23, 30, 23}},
    {"SceneLayerFlags", kOn | kSkip30 | kDepth | kColour, {28, 25, 2, 1, 20, 21, 22, 23, 30, 23}},
    {"Everything",
     kOn | kColour | kDepth | kResolve | kResolveFlag | kSkip30,
     {28, 25, 2, 1, 20, 21, 22, 23, 25, 29, 30, 23}},
};

// RenderListTest is already a GoogleTest fixture, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class LayerFlagsTest : public RenderListTest, public ::testing::WithParamInterface<FlagCase> {};

// Records one layer with one visible and one post-draw renderable, checks the sequence of codes
// first and then the fields of the commands that depend on flags.
TEST_P(LayerFlagsTest, RecordsWhatItsFlagsAskFor) {
    const FlagCase& c = GetParam();
    qzRenderLayer& layer = Layer(8);
    layer.flags = c.flags;
    // Fills the second target slot only. The first already holds 2 for this layer and the third
    // stays -1, as the select command shows below.
    layer.renderTargets[1] = 3;
    layer.clearColor = 0x80402010u;
    layer.clearDepth = 0.75f;
    NoteRenderable drawn(1), post(2);
    layer.Add(&drawn);
    layer.AddPostDraw(&post);

    qzRenderList::PrepareFrame();
    // The slice counts visible renderables only, so the post draw does not raise it to 2.
    EXPECT_EQ(layer.SliceCount(), (c.flags & kOn) ? 1u : 0u);
    qzRenderContext context;
    layer.Record(context);

    // Fatal on a mismatch, because the lines below index the records by position.
    ASSERT_EQ(Codes(context), c.codes);
    if (c.codes.empty()) return;
    const std::vector<layer_test::Record> records = Records(context);
    const auto select = records[0].As<qzCmdSelectRenderTargets>();
    EXPECT_EQ(select.indices[0], 2);
    EXPECT_EQ(select.indices[1], 3);
    EXPECT_EQ(select.indices[2], -1);
    // No render target table and no device: the reference screen.
    const auto viewport = records[2].As<qzCmdViewport>();
    EXPECT_EQ(viewport.width, 1920);
    EXPECT_EQ(viewport.height, 1080);
    // The post draw comes last although both were added before the frame was prepared.
    EXPECT_EQ(DrawnIds(context), (std::vector<int>{1, 2}));
    for (const layer_test::Record& r : records) {
        if (r.code == kCmd_Clear) {
            const auto clear = r.As<qzCmdClear>();
            EXPECT_EQ(clear.clearColor, (c.flags & kColour) ? 1 : 0);
            EXPECT_EQ(clear.clearDepthStencil, (c.flags & kDepth) ? 1 : 0);
            // The colour, and likewise the depth below, is compared only when its clear was asked
            // for; otherwise only the zero switch matters.
            if (c.flags & kColour) {
                EXPECT_EQ(clear.color, 0x80402010u);
            }
            if (c.flags & kDepth) {
                EXPECT_EQ(clear.depth, 0.75f);
                EXPECT_EQ(clear.stencil, 0);
            }
        }
        if (r.code == kCmd_ResolveRenderTargets) {
            EXPECT_EQ(r.As<qzCmdResolveRenderTargets>().flag, (c.flags & kResolveFlag) ? 1 : 0);
        }
        if (r.code == kCmd_SetBlendState) {
            const qzBlendBlock* block = r.As<qzCmdBlendState>().block; // packed: no reference into it
            // Compares addresses: the layer must refer to the shared block itself, and a copy with
            // equal contents would fail.
            EXPECT_EQ(block, &kBlendAlpha);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Flags, LayerFlagsTest, ::testing::ValuesIn(kFlagCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderListTest, TheViewportFollowsTheWindowOrTheEyeRectangle) {
    // The window size, 801 x 600, is the one the viewport must follow, not 1280 x 720. Its odd
    // width makes half of it 400.5, so the rounding becomes visible.
    camera_test::SizedDevice sized(1280, 720, 801, 600);
    qzRenderLayer& layer = Layer(0); // draws to the back buffer
    qzRenderContext context;
    // A null eye rectangle means the whole window.
    layer.EmitViewport(nullptr, context);
    layer.EmitViewport(&kViewportRightEye, context);
    layer.EmitViewport(&kViewportLeftEye, context);
    const std::vector<layer_test::Record> records = Records(context);
    ASSERT_EQ(records.size(), 3u);
    auto expect = [&](size_t i, int x, int y, int w, int h) {
        const auto v = records[i].As<qzCmdViewport>();
        EXPECT_EQ(v.x, x);
        EXPECT_EQ(v.y, y);
        EXPECT_EQ(v.width, w);
        EXPECT_EQ(v.height, h);
        EXPECT_EQ(v.minZ, 0.0f);
        EXPECT_EQ(v.maxZ, 1.0f);
    };
    expect(0, 0, 0, 801, 600);
    expect(1, 401, 0, 401, 600); // 400.5 + 0.5, truncated
    expect(2, 0, 0, 401, 600);
}

// ---- sort order ----------------------------------------------------------------------------------

TEST_F(RenderListTest, EqualKeysDrawTheLaterCollectedFirstEveryFrame) {
    qzRenderLayer& layer = Layer(qzRenderLayer::kBit_UserInterface); // minus z
    // The order expected below holds only for this key, so a changed default stops the test here.
    ASSERT_EQ(layer.sortKey, &SortKeyNegZ);
    NoteRenderable a(1), b(2), c(3);
    a.Place({0, 0, -3}); // key 3
    b.Place({0, 0, -1}); // key 1
    c.Place({0, 0, -1}); // key 1
    for (NoteRenderable* r : {&a, &b, &c}) layer.Add(r);
    // The second frame catches a sort that feeds its own result into the next one: b and c have
    // equal keys and would then swap places every frame.
    for (int frame = 0; frame < 2; ++frame) {
        qzRenderList::PrepareFrame();
        qzRenderContext context;
        layer.Record(context);
        // Keys sort upwards, so a with key 3 comes last. Of b and c, both with key 1, the later
        // added c goes first.
        EXPECT_EQ(DrawnIds(context), (std::vector<int>{3, 2, 1})) << "frame " << frame;
    }
}

// Many renderables with few distinct depths: the order of an insertion sort that puts each one before
// the equal keys met so far, whatever the number (a depth that is not a number included).
TEST_F(RenderListTest, ManyKeysSortAsTheInsertionSortDoes) {
    qzRenderLayer& layer = Layer(qzRenderLayer::kBit_UserInterface); // minus z
    for (bool withNan : {false, true}) {
        SCOPED_TRACE(withNan);
        std::vector<std::unique_ptr<NoteRenderable>> items;
        // A straightforward reference order of key and id, built alongside the layer's list. For
        // keys 2, 5, 5 a further 5 lands right after the 2.
        std::vector<std::pair<float, int>> expected;
        // A fixed seed gives the same depths on every run, so a failure can be repeated.
        uint32_t seed = 99;
        for (int id = 0; id < 300; ++id) {
            seed = seed * 214013u + 2531011u;
            // Seven depths, 0 to -6, for 300 renderables, so long runs of equal keys are certain.
            float z = -float((seed >> 16) % 7);
            // Every ordering comparison with NaN is false. The NaN key therefore stays at the end
            // of the list as it stands then, and the 149 keys that follow cannot pass in front of
            // it. A sort that assumes a consistent order could give something else.
            if (withNan && id == 150) z = std::nanf("");
            items.push_back(std::make_unique<NoteRenderable>(id));
            items.back()->Place({0, 0, z});
            layer.Add(items.back().get());
            // The reference: each new key goes before the equal or larger keys at the end of the list.
            auto at = expected.end();
            while (at != expected.begin() && std::prev(at)->first >= -z) --at;
            expected.insert(at, {-z, id});
        }
        qzRenderList::PrepareFrame();
        qzRenderContext context;
        layer.Record(context);
        std::vector<int> ids;
        for (const auto& [key, id] : expected) ids.push_back(id);
        EXPECT_EQ(DrawnIds(context), ids);
        // Both rounds use the same layer, so it is emptied here, while the renderables still
        // exist.
        for (auto& item : items) layer.Remove(item.get());
    }
}

TEST_F(RenderListTest, ALayerWithoutSortKeyDrawsInListOrder) {
    qzRenderLayer& layer = Layer(0);
    // This key is 0 for every renderable. Sorted like the layers above, equal keys would come out
    // as 3, 2, 1; the expected 1, 2, 3 shows that such a layer is not sorted at all.
    ASSERT_EQ(layer.sortKey, &SortKeyNone);
    NoteRenderable a(1), b(2), c(3);
    a.Place({0, 0, 5});
    b.Place({0, 0, -5});
    c.Place({0, 0, 0});
    for (NoteRenderable* r : {&a, &b, &c}) layer.Add(r);
    qzRenderList::PrepareFrame();
    qzRenderContext context;
    layer.Record(context);
    EXPECT_EQ(DrawnIds(context), (std::vector<int>{1, 2, 3}));
}

TEST(qzRenderLayer, SortKeysMeasureTheTranslationAndTheWorldBounds) {
    NoteRenderable r(1);
    Matrix4 m;
    m.SetIdentity();
    // The translation (5) and the centre of the world box (1 + 5 = 6) are made to differ, so each
    // key shows which of the two it measures.
    m.m[2][3] = 5.0f;
    r.SetWorldMatrix(m);
    r.SetLocalBounds({{0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 2.0f}}); // world: centre z 6, half depth 2
    // Has to follow both setters, since two of the keys read the world bounds.
    r.UpdateWorldBounds();
    EXPECT_EQ(SortKeyNone(r), 0.0f);
    EXPECT_EQ(SortKeyByDepth(r), 3.0f);      // 5 - 2
    EXPECT_EQ(SortKeyBackToFront(r), -8.0f); // -(6 + 2)
    EXPECT_EQ(SortKeyNegZ(r), -5.0f);
}

// ---- culling -------------------------------------------------------------------------------------

struct CullCase {
    const char* name;
    Vec3 position; // of a box with half extents 1
    // Flags given to the renderable; without kCull the box is not tested, however far away it is.
    uint32_t flags;
    bool culled;
};
void PrintTo(const CullCase& c, std::ostream* os) {
    *os << c.name;
}

// The default camera spans x -15..15 and y -8.4375..8.4375 (1920 x 1080 at 64 pixels a unit).
constexpr uint32_t kCull = qzRenderable::kFlag_Cull;
// Each side is tested 0.1 on either side of the limit. A box centred at -16.1 with half extent 1
// ends at -15.1, outside the left edge at -15; at -15.9 it reaches -14.9 and stays. For the top,
// 9.5375 - 1 = 8.5375 lies beyond 8.4375 and 9.3375 - 1 = 8.3375 does not.
const CullCase kCullCases[] = {
    {"OutsideLeft", {-16.1f, 0, 0}, kCull, true},
    {"OverlapsLeft", {-15.9f, 0, 0}, kCull, false},
    {"OutsideRight", {16.1f, 0, 0}, kCull, true},
    {"OverlapsRight", {15.9f, 0, 0}, kCull, false},
    {"OutsideTop", {0, 9.5375f, 0}, kCull, true},
    {"OverlapsTop", {0, 9.3375f, 0}, kCull, false},
    {"OutsideBottom", {0, -9.5375f, 0}, kCull, true},
    {"OverlapsBottom", {0, -9.3375f, 0}, kCull, false},
    {"BehindTheEyeIsNotTested", {0, 0, -1000}, kCull, false},
    {"BeyondFarIsNotTested", {0, 0, 1000}, kCull, false},
    {"WithoutTheCullFlag", {-100, 0, 0}, 0, false},
};

class LayerCullTest : public RenderListTest, public ::testing::WithParamInterface<CullCase> {};

// The culled flag and the slice must agree on the outcome.
TEST_P(LayerCullTest, OnlyBoxesWhollyOutsideASidePlaneAreLeftOut) {
    const CullCase& c = GetParam();
    qzRenderLayer& layer = Layer(0);
    NoteRenderable r(1, nullptr, c.flags);
    r.Place(c.position);
    layer.Add(&r);
    qzRenderList::PrepareFrame();
    EXPECT_EQ((r.flags & qzRenderable::kFlag_Culled) != 0, c.culled);
    EXPECT_EQ(layer.SliceCount(), c.culled ? 0u : 1u);
    // Holds for every row: the bounds are computed even when the renderable is culled or is not
    // tested at all.
    EXPECT_NE(r.flags & qzRenderable::kFlag_BoundsValid, 0u);
}

INSTANTIATE_TEST_SUITE_P(Planes, LayerCullTest, ::testing::ValuesIn(kCullCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- what a frame writes ---------------------------------------------------------------------------

TEST_F(RenderListTest, ALayerDrawsNothingOnlyWithoutVisibleRenderablesAndWithNoPostDrawAhead) {
    NoteRenderable seen(1), culled(2, nullptr, kCull), first(3), second(4);
    seen.Place({0, 0, 0});
    culled.Place({-100, 0, 0});
    // Chooses the post draw that is passed to DrawsNothingBefore; kNone passes null, which asks
    // about the whole layer up to its end.
    enum Asked { kNone, kFirst, kSecond };
    const struct {
        const char* name;
        uint32_t flags;
        std::vector<NoteRenderable*> renderables, postDraws;
        Asked asked;
        bool nothing;
    } cases[] = {
        {"empty", kOn, {}, {}, kNone, true},
        {"a visible renderable", kOn, {&seen}, {}, kNone, false},
        {"only a culled one", kOn, {&culled}, {}, kNone, true},
        {"switched off", 0, {&seen}, {&first}, kNone, true},
        {"a post draw before the list's end", kOn, {}, {&first}, kNone, false},
        {"nothing ahead of the first post draw", kOn, {}, {&first, &second}, kFirst, true},
        {"one post draw ahead of the second", kOn, {}, {&first, &second}, kSecond, false},
        {"a visible renderable ahead of the first post draw", kOn, {&seen}, {&first}, kFirst, false},
    };
    qzRenderLayer& layer = Layer(0);
    for (const auto& c : cases) {
        // The cases share one layer, so the renderables of the previous case must be gone before
        // the next ones are added.
        layer.FreeLists();
        layer.flags = c.flags;
        for (NoteRenderable* r : c.renderables) layer.Add(r);
        for (NoteRenderable* r : c.postDraws) layer.AddPostDraw(r);
        qzRenderList::PrepareFrame();
        const qzRenderable* asked = c.asked == kFirst ? &first : c.asked == kSecond ? &second : nullptr;
        // A post draw does not count itself: asked about the first, the layer has nothing ahead,
        // and asked about the second, it has the first. Any visible renderable comes ahead of all
        // post draws.
        EXPECT_EQ(layer.DrawsNothingBefore(asked), c.nothing) << c.name;
    }
    // Empties the layer while the local renderables it lists are still alive.
    layer.FreeLists();
}

TEST_F(RenderListTest, TheColourClearReachesEveryPixelThroughOneCameraOrBothEyes) {
    const struct {
        const char* name;
        bool stereo;
        uint32_t flags;
        bool every;
    } cases[] = {
        {"one camera", false, kOn | kColour, true},
        {"only depth cleared", false, kOn | kDepth, false},
        {"switched off", false, kColour, false},
        {"both eyes' halves", true, kOn | kColour, true},
    };
    for (const auto& c : cases) {
        // The stereo request takes effect at Init, and the old pools must be freed before it. The
        // layer is fetched afterwards for that reason.
        qzRenderList::FreeLayerPools();
        qzRenderList::RequestStereo(c.stereo);
        qzRenderList::Init();
        // The user-interface layer draws through the eyes in stereo.
        qzRenderLayer& layer = Layer(qzRenderLayer::kBit_UserInterface);
        // Confirms the set-up: a second camera slot is filled in stereo only, so each row really
        // tests the path it names.
        ASSERT_EQ(layer.CameraSlot(1) != nullptr, c.stereo) << c.name;
        layer.flags = c.flags;
        EXPECT_EQ(layer.ClearsEveryPixel(), c.every) << c.name;
    }
}

TEST_F(RenderListTest, ABoxTouchingASidePlaneIsKeptAndOneJustBeyondIsCulled) {
    qzRenderList::PrepareFrame();
    // A copy, so the PrepareFrame calls in the loop cannot change the planes being tested.
    const qzFrustum frustum = qzDefaultCamera::Get().frustum;
    qzRenderLayer& layer = Layer(0);
    for (int plane = 0; plane < qzFrustum::kSidePlaneCount; ++plane) {
        const qzPlane& p = frustum.planes[plane];
        // The screen camera's side planes are axis-aligned, so a flat box on the plane is exact.
        const Vec3 normal{p.a, p.b, p.c};
        // A side plane with a non-zero a faces along x; otherwise it faces along y.
        const int axis = p.a != 0.0f ? 0 : 1;
        ASSERT_EQ(std::fabs(normal[axis]), 1.0f) << "plane " << plane;
        // For a unit normal n the point n * -d satisfies n . p + d = 0, so it lies on the plane.
        const Vec3 onPlane = normal * -p.d;
        Vec3 beyond = onPlane;
        // The normals point inwards, so this moves one representable float outwards, the smallest
        // step that can still be told apart.
        beyond[axis] = std::nextafter(onPlane[axis], -normal[axis] * 1e9f);
        NoteRenderable touching(1, nullptr, qzRenderable::kFlag_Cull);
        NoteRenderable outside(2, nullptr, qzRenderable::kFlag_Cull);
        // Zero extents reduce the box to a single point, so its size adds no rounding to the plane
        // test.
        touching.Place(onPlane, {0, 0, 0});
        outside.Place(beyond, {0, 0, 0});
        layer.Add(&touching);
        layer.Add(&outside);
        qzRenderList::PrepareFrame();
        // Distance 0 counts as inside, so the limit itself belongs to the view.
        EXPECT_EQ(touching.flags & qzRenderable::kFlag_Culled, 0u) << "plane " << plane;
        EXPECT_NE(outside.flags & qzRenderable::kFlag_Culled, 0u) << "plane " << plane;
    }
}

// Puts one renderable in two layers with different cameras. The culled flag exists once per
// renderable, so it is the slices that carry each layer's own answer.
TEST_F(RenderListTest, ARenderableInTwoLayersIsCulledAndDrawnPerLayer) {
    std::vector<DrawNote> notes;
    NoteRenderable seen(1, &notes, qzRenderable::kFlag_Cull);
    seen.Place({100, 0, 0});
    qzDefaultCamera aside; // its own camera, moved to x = 100
    aside.position = {100, 0, 0};
    aside.Update(0.0f);
    qzRenderLayer& plain = Layer(0);
    qzRenderLayer& moved = Layer(qzRenderLayer::kBit_UserInterface);
    moved.SetCamera(&aside);
    plain.Add(&seen);
    moved.Add(&seen);

    qzRenderList::PrepareFrame();
    // The default camera ends at x = 15 and misses the box at 100, while the camera moved to 100
    // sees it.
    EXPECT_EQ(plain.SliceCount(), 0u);
    EXPECT_EQ(moved.SliceCount(), 1u);
    qzRenderContext context;
    qzRenderList::RecordFrame(context);
    // A note holds the id, the layer's number and the camera it was drawn with.
    EXPECT_EQ(notes, (std::vector<DrawNote>{{1, qzRenderLayer::kBit_UserInterface, &aside}}));

    seen.Place({0, 0, 0});
    // The renderable and the camera both return to the origin, where the default camera sees them
    // too, so the same renderable is now drawn twice, in layer order.
    aside.position = {0, 0, 0};
    aside.Update(0.0f);
    notes.clear();
    qzRenderList::PrepareFrame();
    qzRenderContext again;
    qzRenderList::RecordFrame(again);
    EXPECT_EQ(notes, (std::vector<DrawNote>{{1, 0, &qzDefaultCamera::Get()},
                                            {1, qzRenderLayer::kBit_UserInterface, &aside}}));
}

TEST_F(RenderListTest, WorldBoundsAreRecomputedOnlyWhenTheOwnerSaysSo) {
    qzRenderLayer& layer = Layer(0);
    NoteRenderable r(1, nullptr, qzRenderable::kFlag_Cull);
    r.Place({0, 0, 0});
    layer.Add(&r);
    qzRenderList::PrepareFrame();
    ASSERT_EQ(layer.SliceCount(), 1u);
    // Moved out of view without clearing the flag: the old bounds still count.
    r.world.m[0][3] = -100.0f;
    qzRenderList::PrepareFrame();
    EXPECT_EQ(layer.SliceCount(), 1u);
    // This is how an owner announces a move: code that writes the world matrix directly has to
    // clear the bit, or culling goes on with the old box.
    r.flags &= ~qzRenderable::kFlag_BoundsValid;
    qzRenderList::PrepareFrame();
    EXPECT_EQ(layer.SliceCount(), 0u);
    EXPECT_EQ(r.worldBounds.centre.x, -100.0f);
}

// ---- the visible tables --------------------------------------------------------------------------

TEST_F(RenderListTest, FullVisibleTablesRefuseWhatDoesNotFitWithALogLine) {
    LogCapture log;
    qzRenderLayer& first = Layer(0);
    qzRenderLayer& later = Layer(qzRenderLayer::kBit_UserInterface);
    std::vector<std::unique_ptr<NoteRenderable>> many;
    // The <= adds one renderable more than the table holds, so exactly one of layer 0 is refused.
    for (uint32_t i = 0; i <= qzRenderList::kMaxVisible; ++i) {
        many.push_back(std::make_unique<NoteRenderable>(int(i)));
        first.Add(many.back().get());
    }
    // Added to a layer prepared after the table is full, so the shared limit leaves it no room
    // even though its own list holds a single entry.
    NoteRenderable last(-1);
    later.Add(&last);

    qzRenderList::PrepareFrame();
    EXPECT_EQ(qzRenderList::VisibleCount(), qzRenderList::kMaxVisible);
    EXPECT_EQ(first.SliceCount(), qzRenderList::kMaxVisible);
    EXPECT_EQ(later.SliceCount(), 0u);
    EXPECT_TRUE(log.Contains("1 renderables of layer 0 are not drawn"));
    EXPECT_TRUE(log.Contains("1 renderables of layer 6 are not drawn"));
    qzRenderContext context(1 << 20);
    qzRenderList::RecordFrame(context);
    EXPECT_EQ(DrawnIds(context).size(), qzRenderList::kMaxVisible);
}

// ---- cameras -------------------------------------------------------------------------------------

TEST_F(RenderListTest, WithoutACameraALayerFallsBackToTheDefaultScreenCamera) {
    qzRenderLayer& layer = Layer(4);
    qzDefaultCamera other;
    layer.SetCamera(&other);
    EXPECT_EQ(layer.GetCamera(), &other);
    layer.SetCamera(nullptr);
    EXPECT_EQ(layer.GetCamera(), &qzDefaultCamera::Get());
    // MonoCamera returns what was set, null included; the fallback is made in GetCamera.
    EXPECT_EQ(layer.MonoCamera(), nullptr);
    // Slot 1 is for the second eye and stays empty outside stereo.
    EXPECT_EQ(layer.CameraSlot(1), nullptr);
}

// Covers both kinds of layer in stereo: the user interface is drawn once per eye and the scene
// once through the default camera.
TEST_F(RenderListTest, InStereoTheLaterLayersDrawOncePerEyeOverHalfTheTarget) {
    qzRenderList::FreeLayerPools();
    qzRenderList::RequestStereo(true);
    qzRenderList::Init();
    qzStereoEyeCamera* left = qzRenderList::EyeCamera(0);
    qzStereoEyeCamera* right = qzRenderList::EyeCamera(1);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    // Setting up stereo also changes the zoom of the default camera.
    EXPECT_EQ(qzDefaultCamera::Get().zoom, 3.0f);

    std::vector<DrawNote> notes;
    NoteRenderable a(1, &notes), b(2, &notes);
    a.Place({0, 0, -1});
    b.Place({0, 0, -1});                                          // equal keys: the same order for both eyes
    qzRenderLayer& ui = Layer(qzRenderLayer::kBit_UserInterface); // draw position 7
    qzRenderLayer& scene = Layer(qzRenderLayer::kBit_Scene);      // draw position 3
    // The mono camera stays the default one although this layer draws through the eyes, so
    // GetCamera does not tell which cameras a stereo layer records with.
    EXPECT_EQ(ui.MonoCamera(), &qzDefaultCamera::Get());
    EXPECT_EQ(ui.GetCamera(), &qzDefaultCamera::Get());
    EXPECT_EQ(scene.CameraSlot(0), &qzDefaultCamera::Get());
    ui.Add(&a);
    ui.Add(&b);
    scene.Add(&a);

    qzRenderList::PrepareFrame();
    qzRenderContext context;
    ui.Record(context);
    // The whole list is drawn for the left eye before the right one starts. Within each eye b
    // precedes a, because equal keys put the later added one first.
    EXPECT_EQ(notes, (std::vector<DrawNote>{{2, 6, left}, {1, 6, left}, {2, 6, right}, {1, 6, right}}));
    std::vector<uint16_t> viewportXs;
    for (const layer_test::Record& r : Records(context))
        if (r.code == kCmd_Viewport) viewportXs.push_back(r.As<qzCmdViewport>().x);
    // 960 is half of the 1920 reference width. The third viewport restores the full target, so
    // whatever is recorded next is not confined to the right half.
    EXPECT_EQ(viewportXs, (std::vector<uint16_t>{0, 960, 0})); // left eye, right eye, whole target

    notes.clear();
    qzRenderContext single;
    scene.Record(single);
    // The layer's number is 2 while its draw position is 3: the note carries the number, and it is
    // the position that decides about drawing per eye.
    EXPECT_EQ(notes, (std::vector<DrawNote>{{1, 2, &qzDefaultCamera::Get()}}));

    // Set up without stereo again, the layers draw through their own cameras.
    qzRenderList::FreeLayerPools();
    // Freeing the pools is enough to drop the eye cameras; ui, fetched before that, is back on the
    // default camera with slot 1 empty.
    EXPECT_EQ(qzRenderList::EyeCamera(0), nullptr);
    EXPECT_EQ(ui.CameraSlot(0), &qzDefaultCamera::Get());
    EXPECT_EQ(ui.CameraSlot(1), nullptr);
}

} // namespace render_layer_test
