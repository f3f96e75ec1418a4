/*
 * Checks a layer's entity handling and camera effects, mostly against hand-worked numbers: list
 * order, solids, wobble, tweens, scrolling, fades and ripple. Probe entities write what happens to
 * them into a trace, so that a test can compare whole sequences of calls. The pushing of solids
 * also gets a randomised check, in which two Rooms grow from one seed, one ticked by
 * GameLayer::Update and the other by TickEveryPair, a plain reference. After each tick the solids'
 * order, the pushes and the final states of both must agree exactly.
 */
#include "game/world/GameLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/gfx/Camera2D.h"
#include "game/gfx/Entity2D.h"
#include "game/world/GameEntity.h"
#include "tests/support/LogCapture.h"

namespace {

// Records updates, draws and the solid collisions it takes part in, into one shared trace.
class Probe : public GameEntity {
public:
    // The base gets no layer here, so a probe that stands for the player has to be given one by
    // the test.
    Probe(std::vector<std::string>& trace, std::string name, Fixed y = 0)
        : GameEntity(nullptr, nullptr), m_trace(trace), m_name(std::move(name)) {
        position.y = y;
    }
    void Update() override { m_trace.push_back("u:" + m_name); }
    void Draw(const FixedVec2&) override { m_trace.push_back("d:" + m_name); }
    // The box ignores position, so in the draw tests it is the camera that decides whether a probe
    // is on screen.
    void GetBounds(Rect& out) override { out = Rect{0, 0, 4 * kFixedOne, 4 * kFixedOne}; }
    // Does not call the base, so a collision is recorded but moves nothing and the heights a test
    // set up stay put. The cast holds because the entities in these tests are all probes.
    void CollideAsSolid(GameEntity& other) override {
        m_trace.push_back("c:" + m_name + ">" + static_cast<Probe&>(other).m_name);
    }

private:
    std::vector<std::string>& m_trace;
    std::string m_name;
};

// A room's worth of boxes that move each tick and push one another: solids of both modes among every
// list, piles that overlap, boxes wider than a screen and boxes at the 16-bit edge of the layer.
class RoomBox : public GameEntity {
public:
    RoomBox(std::vector<std::string>& trace, int index, EntityLayer* on)
        : GameEntity(nullptr, on), m_trace(trace), m_index(index) {}
    // The old position must be saved before the step, since GetCollisionBox reports both ends of
    // the tick's movement.
    void Update() override {
        previousPosition = position;
        position.x = FixedWrapAdd(position.x, step.x);
        position.y = FixedWrapAdd(position.y, step.y);
    }
    // Positions are cut to whole pixels and then to 16 bits. A box that starts at x 32767 and
    // steps right therefore wraps to -32768, which is the edge case the room wants to exercise.
    void GetCollisionBox(CollisionBox& out, uint32_t) override {
        out = CollisionBox{};
        out.x = int16_t(position.x / kFixedOne), out.y = int16_t(position.y / kFixedOne);
        out.prevX = int16_t(previousPosition.x / kFixedOne),
        out.prevY = int16_t(previousPosition.y / kFixedOne);
        out.left = box.left, out.right = box.right, out.top = box.top, out.bottom = box.bottom;
    }
    // Records every push that changed the other.
    void CollideAsSolid(GameEntity& other) override {
        const FixedVec2 at = other.position, speed = other.velocity;
        const uint8_t contacts = other.solidContacts;
        // The real push runs between the snapshot above and the comparison below.
        GameEntity::CollideAsSolid(other);
        if (at != other.position || speed != other.velocity || contacts != other.solidContacts)
            m_trace.push_back(std::to_string(m_index) + ">" +
                              std::to_string(static_cast<RoomBox&>(other).m_index));
    }
    // One line of text per box, so that a failed comparison of States shows which box differs and
    // in what.
    std::string State() const {
        return std::to_string(m_index) + "@" + std::to_string(position.x) + "," + std::to_string(position.y) +
               " v" + std::to_string(velocity.y) + " c" + std::to_string(solidContacts);
    }
    int Index() const { return m_index; }
    FixedVec2 step;
    TileBody box;

private:
    std::vector<std::string>& m_trace;
    int m_index;
};

// The same room, built from one seed, on its own layer.
struct Room {
    // Declared before the layer and the player so that it outlives them; the boxes and the player
    // hold a reference to it.
    std::vector<std::string> trace;
    GameLayer layer{"room_pf0.lyr", nullptr, false};
    std::vector<GameEntity*> order; // the solids' order of the tick that tests every pair
    std::vector<RoomBox*> boxes;
    std::unique_ptr<RoomBox> player;
    LayerPlayerInfo info;

    explicit Room(uint32_t seed) {
        // A linear congruential generator working on the constructor's own copy of the seed, with
        // unsigned wrap-around. The low 8 bits are dropped because they repeat after short
        // periods. With seed 1 the first state is 1103527590, shifted to 4310654, so next(10)
        // gives 4 and box 0 is an ordinary one.
        auto next = [&seed](uint32_t n) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) % n;
        };
        for (int i = 0; i < 400; ++i) {
            auto* b = new RoomBox(trace, i, &layer);
            const uint32_t kind = next(10);
            // Drawn for every kind, even when the lines below replace them. The number and order
            // of draws decide the whole room, so adding or moving a call to next changes every box
            // after it.
            int32_t x = int32_t(next(3000)), y = int32_t(next(400));
            if (kind == 0) x = int32_t(next(120)), y = 200 + int32_t(next(40)); // a pile
            if (kind == 1) x = 32767 - int32_t(next(40)); // at the edge, where the sums wrap
            // Kind 2 reaches 700 to 1299 pixels to each side, the others 2 to 21.
            const int16_t half = int16_t(kind == 2 ? 700 + next(600) : 2 + next(20));
            b->box.left = int16_t(-half), b->box.right = half;
            b->box.top = int16_t(-4 - int32_t(next(30))), b->box.bottom = int16_t(next(8));
            b->position = FixedVec2{FixedFromInt(x), FixedFromInt(y)};
            b->previousPosition = b->position;
            // A step is at most 6000 units across and 3300 down, about 1.5 and 0.8 pixels at 4096
            // units to the pixel. The braces evaluate their draws left to right, which keeps the
            // sequence fixed.
            b->step = FixedVec2{Fixed(int32_t(next(9)) - 4) * 1500, Fixed(int32_t(next(7)) - 3) * 1100};
            b->ignoresSolids = next(15) == 0;
            // All the lists are used, including those whose entities solids do not push, so a
            // solid may sit in any of them.
            layer.lists[next(GameLayer::kListCount)].Append(b);
            boxes.push_back(b);
        }
        // Every sixth a solid, by turns a box and a floor; some at one height with others.
        for (size_t i = 0; i < boxes.size(); i += 6) {
            if (i % 36 == 0) boxes[i]->position.y = boxes[0]->position.y;
            layer.AddSolid(boxes[i], i % 12 ? GameLayer::kSolid_Box : GameLayer::kSolid_Floor);
        }
        // Taken from the layer's own list, so both ways of ticking start from the same order. Ties
        // keep their earlier order, so a different start would show up as a mismatch.
        order = Solids();
        // The player is in no list, so nothing updates it and only pushes can move it. Its index
        // -1 marks it in the trace.
        player = std::make_unique<RoomBox>(trace, -1, &layer);
        player->box = TileBody{0, 0, 0, 0, -40, 40, -30, 0};
        player->position = boxes[0]->position; // against a solid
        info = LayerPlayerInfo{player.get(), &player->position, 0};
        layer.playerInfo = &info;
    }

    std::vector<std::string> States() const {
        std::vector<std::string> out{player->State()};
        for (const RoomBox* b : boxes) out.push_back(b->State());
        return out;
    }
    static std::vector<int> Indices(const std::vector<GameEntity*>& solids) {
        std::vector<int> out;
        for (GameEntity* s : solids) out.push_back(static_cast<RoomBox*>(s)->Index());
        return out;
    }
    // Walks the list from the head, so the result is the order in which the layer holds its solids
    // at that moment.
    std::vector<GameEntity*> Solids() const {
        std::vector<GameEntity*> out;
        for (GameEntity* s = layer.solidHead; s; s = s->solidNext) out.push_back(s);
        return out;
    }
};

// The layer's tick as it was first written: the solids lowest first by a selection that keeps the
// order of equals, and each solid against the player and then every entity of the three lists in order.
void TickEveryPair(Room& room) {
    GameLayer& layer = room.layer;
    // This is the order GameLayer::Update uses, which ListsUpdateAndDrawInTheirOwnOrders pins
    // down. All movement is done before the first push.
    for (GameLayer::List l : {GameLayer::kList_Projectiles, GameLayer::kList_Enemies,
                              GameLayer::kList_ItemGet, GameLayer::kList_Effects, GameLayer::kList_Pickups,
                              GameLayer::kList_Background, GameLayer::kList_Scripted, GameLayer::kList_Npcs})
        layer.lists[l].UpdateAll();
    // A reference, so the sorted order carries over to the next tick and ties are settled by it,
    // as in the layer's list.
    std::vector<GameEntity*>& solids = room.order;
    for (size_t at = 0; at < solids.size(); ++at) {
        // A larger y is lower. The strict comparison picks the first of equals, and the rotation
        // shifts the passed-over solids by one instead of swapping. For a at 10, b at 10 and c at
        // 30 it gives c, a, b; a swap would give c, b, a and break the tie order.
        size_t best = at;
        for (size_t i = at + 1; i < solids.size(); ++i)
            if (solids[i]->position.y > solids[best]->position.y) best = i;
        std::rotate(solids.begin() + ptrdiff_t(at), solids.begin() + ptrdiff_t(best),
                    solids.begin() + ptrdiff_t(best) + 1);
    }
    // Pushes take effect at once, so each solid meets entities where earlier solids left them.
    // This is why the order of the loops matters to the result.
    for (GameEntity* solid : solids) {
        solid->CollideAsSolid(*room.player);
        for (GameLayer::List l :
             {GameLayer::kList_Projectiles, GameLayer::kList_Enemies, GameLayer::kList_Pickups})
            for (Entity2D* e = layer.lists[l].head; e; e = e->next)
                if (e != solid && static_cast<GameEntity*>(e)->solidMode == 0)
                    solid->CollideAsSolid(*static_cast<GameEntity*>(e));
    }
}

class GameLayerTest : public ::testing::Test {
protected:
    GameLayer layer{"test_pf0.lyr", nullptr, false};
    std::vector<std::string> trace;

    // Returns the probe so that a test can set its flags or make it solid after it has joined the
    // list.
    Probe* Add(GameLayer::List list, const char* name, Fixed y = 0) {
        auto* p = new Probe(trace, name, y);
        layer.lists[list].Append(p);
        return p;
    }
};

TEST_F(GameLayerTest, ListsUpdateAndDrawInTheirOwnOrders) {
    // Indexed by list number, so the names must stand in the order of the List enum.
    const char* names[] = {"enemy", "effect", "pickup", "background", "scripted", "npc", "shot", "itemget"};
    for (uint32_t l = 0; l < GameLayer::kListCount; ++l) Add(GameLayer::List(l), names[l]);
    layer.Update();
    EXPECT_EQ(trace, (std::vector<std::string>{"u:shot", "u:enemy", "u:itemget", "u:effect", "u:pickup",
                                               "u:background", "u:scripted", "u:npc"}));
    trace.clear();
    Camera2D camera;
    // Drawing differs from updating only at the end, where npcs come before scripted entities.
    layer.DrawEntities(camera);
    EXPECT_EQ(trace, (std::vector<std::string>{"d:shot", "d:enemy", "d:itemget", "d:effect", "d:pickup",
                                               "d:background", "d:npc", "d:scripted"}));
}

TEST_F(GameLayerTest, HiddenEntitiesAreNeverDrawnAndOffscreenOnlyWhenAlwaysDrawn) {
    Probe* hidden = Add(GameLayer::kList_Enemies, "hidden");
    // Carries both flags to show that hidden wins over always drawn.
    hidden->flags = Entity2D::kFlag_Hidden | Entity2D::kFlag_AlwaysDrawn;
    Add(GameLayer::kList_Enemies, "seen");
    Camera2D camera;
    // All four probes share one box near the origin; moving the camera 1000 units away is what
    // puts them off screen.
    camera.position = FixedVec2{1000 * kFixedOne, 0};
    Probe* far = Add(GameLayer::kList_Enemies, "farAlways");
    far->flags = Entity2D::kFlag_AlwaysDrawn;
    Add(GameLayer::kList_Enemies, "farPlain");
    layer.DrawEntities(camera);
    EXPECT_EQ(trace, (std::vector<std::string>{"d:farAlways"}));
    camera.position = FixedVec2{};
    trace.clear();
    layer.DrawEntities(camera);
    // Back in view, the probes are drawn in the order they were appended, and the hidden one still
    // is not.
    EXPECT_EQ(trace, (std::vector<std::string>{"d:seen", "d:farAlways", "d:farPlain"}));
}

TEST_F(GameLayerTest, SolidsCollideLowestFirstWithPlayerAndNonSolidEntitiesOfThreeLists) {
    // The solids are added in the order 10, 50, 30, so neither insertion order nor its reverse
    // would pass for lowest first.
    Probe* high = Add(GameLayer::kList_Pickups, "high", 10 * kFixedOne);
    Probe* low = Add(GameLayer::kList_Background, "low", 50 * kFixedOne);
    Probe* mid = Add(GameLayer::kList_Scripted, "mid", 30 * kFixedOne);
    Add(GameLayer::kList_Enemies, "enemy");
    Add(GameLayer::kList_Npcs, "npc"); // not a list solids push
    Probe player(trace, "player");
    player.layer = &layer;
    LayerPlayerInfo info{&player, &player.position, 0};
    layer.playerInfo = &info;
    layer.AddSolid(high, GameLayer::kSolid_Box);
    layer.AddSolid(low, GameLayer::kSolid_Floor);
    layer.AddSolid(mid, GameLayer::kSolid_Box);
    // Adding a solid again must not link it twice either, hence the count of 3 below.
    layer.AddSolid(mid, GameLayer::kSolid_Floor); // keeps its first mode
    EXPECT_EQ(mid->solidMode, GameLayer::kSolid_Box);
    EXPECT_EQ(layer.solidCount, 3);
    layer.Update();
    std::vector<std::string> collisions;
    // Searching backwards from position 0 can only match at the start, so this keeps the collision
    // entries and drops the updates.
    for (const std::string& t : trace)
        if (t.rfind("c:", 0) == 0) collisions.push_back(t);
    // The solid pickup is solid itself and so is never pushed by the others.
    EXPECT_EQ(collisions, (std::vector<std::string>{"c:low>player", "c:low>enemy", "c:mid>player",
                                                    "c:mid>enemy", "c:high>player", "c:high>enemy"}));
    // Update sorts the linked list itself and not a copy, so head and tail are now the lowest and
    // the highest solid.
    EXPECT_EQ(layer.solidHead, low);
    EXPECT_EQ(layer.solidTail, high);

    trace.clear();
    player.state = 14; // the player is left alone in that state
    layer.RemoveSolid(low);
    // The second removal must do nothing: the count goes from 3 to 2, not to 1. Low is no longer
    // solid, yet is not pushed, as the background list is not one that solids push.
    layer.RemoveSolid(low);
    EXPECT_EQ(layer.solidCount, 2);
    EXPECT_EQ(low->solidMode, 0);
    layer.Update();
    collisions.clear();
    for (const std::string& t : trace)
        if (t.rfind("c:", 0) == 0) collisions.push_back(t);
    EXPECT_EQ(collisions, (std::vector<std::string>{"c:mid>enemy", "c:high>enemy"}));
}

TEST_F(GameLayerTest, WobbleEasesBackToBaseAndFullSpeedEndsAtOnce) {
    Camera2D camera;
    // The expected frame counts fit a progress that grows by the speed each frame and ends at
    // 0x7fff. This speed gets there in a single update, while 0x2000 needs four, since 4 * 0x2000
    // is 0x8000.
    layer.StartWobble(FixedVec2{8 * kFixedOne, 0}, 0x7fff);
    layer.UpdateCamera(camera);
    EXPECT_FALSE(layer.wobbleActive);
    EXPECT_EQ(layer.wobbleOffset, FixedVec2{});

    layer.StartWobble(FixedVec2{8 * kFixedOne, 0}, 0x2000);
    layer.UpdateCamera(camera);
    EXPECT_LT(layer.wobbleOffset.x, 0); // starts near base - amplitude
    EXPECT_GT(layer.wobbleOffset.x, -8 * kFixedOne);
    // Camera and base are at zero, so the wobble is all there is to the scroll.
    EXPECT_EQ(layer.scroll.x, layer.wobbleOffset.x);
    // Starts at 1 because one update has already run; the limit of 10 stops the loop if the wobble
    // does not end.
    int frames = 1;
    while (layer.wobbleActive && frames < 10) {
        layer.UpdateCamera(camera);
        ++frames;
    }
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(layer.wobbleOffset.x, 0);
}

TEST_F(GameLayerTest, ScaleTweenTakesFortyOneFramesAndSetsTheTransform) {
    Camera2D camera;
    // With steps of 800 the tween passes 0x7fff on the 41st, as 40 * 800 is 32000 and 41 * 800 is
    // 32800.
    layer.StartScaleTween(2 * kFixedOne, 800);
    int frames = 0;
    Fixed last = layer.scale;
    while (layer.scaleTweenActive && frames < 100) {
        layer.UpdateCamera(camera);
        // Level frames are allowed, but the scale must not fall back on its way up.
        EXPECT_GE(layer.scale, last);
        last = layer.scale;
        ++frames;
    }
    EXPECT_EQ(frames, 41);
    EXPECT_EQ(layer.scale, 2 * kFixedOne);
    EXPECT_EQ(layer.transform, (FixedMat22{2 * kFixedOne, 0, 0, 2 * kFixedOne}));
}

TEST_F(GameLayerTest, AttachedLayerKeepsItsCentreAcrossScrolls) {
    Camera2D camera;
    // Half parallax turns the camera's (40, 20) into a scroll of (20, 10). The layer point (100,
    // 50) then lands on screen at (80, 40), and ScreenToLayer must undo that exactly.
    layer.parallaxScale = FixedVec2{kFixedOne / 2, kFixedOne / 2};
    camera.position = FixedVec2{40 * kFixedOne, 20 * kFixedOne};
    layer.AttachCamera(camera);
    layer.UpdateCamera(camera);
    EXPECT_EQ(layer.cameraOffset, FixedVec2{});
    EXPECT_EQ(layer.scroll, (FixedVec2{20 * kFixedOne, 10 * kFixedOne}));
    FixedVec2 screen, back;
    layer.LayerToScreen(screen, FixedVec2{100 * kFixedOne, 50 * kFixedOne});
    EXPECT_EQ(screen, (FixedVec2{80 * kFixedOne, 40 * kFixedOne}));
    layer.ScreenToLayer(back, screen);
    EXPECT_EQ(back, (FixedVec2{100 * kFixedOne, 50 * kFixedOne}));
}

// A playfield attached far into the level at another parallax (the level entered at a door there) scrolls
// one to one once its scale is 1, and at another scale keeps the view's centre where it is.
TEST_F(GameLayerTest, ALayerFollowingItsScaleScrollsOneToOneAtScaleOneWhereverItWasAttached) {
    Camera2D camera;
    layer.followScaleX = layer.followScaleY = 1;
    // About 0.9 at 4096 to one. With the follow flags set, UpdateCamera replaces it by the layer's
    // scale, so this value must leave no trace in the scroll.
    layer.parallaxScale = FixedVec2{3686, 3686};
    camera.position = FixedVec2{792 * kFixedOne, 32 * kFixedOne};
    layer.AttachCamera(camera);
    layer.UpdateCamera(camera);
    EXPECT_EQ(layer.parallaxScale, (FixedVec2{kFixedOne, kFixedOne}));
    EXPECT_EQ(layer.cameraOffset, FixedVec2{});
    camera.position = FixedVec2{768 * kFixedOne, 32 * kFixedOne};
    layer.UpdateCamera(camera);
    EXPECT_EQ(layer.scroll, camera.position);
    FixedVec2 screen;
    // The scroll is (768, 32), so 1001 - 768 gives 233 and 207 - 32 gives 175.
    layer.LayerToScreen(screen, FixedVec2{1001 * kFixedOne, 207 * kFixedOne});
    EXPECT_EQ(screen, (FixedVec2{233 * kFixedOne, 175 * kFixedOne}));
    // Scaled down, the point at the view's centre stays there.
    layer.scale = 2048;
    layer.UpdateCamera(camera);
    // The view's centre lies 128 right of and 96 below the camera. Halving about the corner would
    // put this point at (64, 48) instead; one pixel of tolerance allows for fixed-point rounding.
    layer.LayerToScreen(screen, FixedVec2{(768 + 128) * kFixedOne, (32 + 96) * kFixedOne});
    EXPECT_NEAR(screen.x, 128 * kFixedOne, kFixedOne);
    EXPECT_NEAR(screen.y, 96 * kFixedOne, kFixedOne);
}

TEST_F(GameLayerTest, ABoundedCameraClearsTheLoadValuesByTheRoomsSize) {
    // A bounded camera clears the first value whatever the size. The second is cleared when the
    // width is 256 or the height 192 in whole pixels: 256 and 15/16 still counts as 256, while 257
    // does not, and a smaller 255 by 191 room keeps its 32.
    const struct {
        bool bounded;
        int32_t width, height; // 1/16 px
        float first, second;
    } cases[] = {
        {false, 256 * 16, 192 * 16, 112.0f, 32.0f}, {true, 400 * 16, 300 * 16, 0.0f, 32.0f},
        {true, 256 * 16, 300 * 16, 0.0f, 0.0f},     {true, 256 * 16 + 15, 300 * 16, 0.0f, 0.0f},
        {true, 257 * 16, 300 * 16, 0.0f, 32.0f},    {true, 400 * 16, 192 * 16 + 8, 0.0f, 0.0f},
        {true, 255 * 16, 191 * 16, 0.0f, 32.0f},
    };
    for (const auto& c : cases) {
        // A new layer for each case, so values cleared by one case cannot carry into the next.
        GameLayer fresh{"test_pf0.lyr", nullptr, false};
        Camera2D camera;
        camera.clampEnabled = c.bounded ? 1 : 0;
        // Sixteenths of a pixel times 256 make 4096 units to the pixel.
        camera.bounds = Rect{0, 0, c.width * 256, c.height * 256};
        fresh.UpdateCamera(camera);
        EXPECT_EQ(fresh.tileLayer.loadValues[0], c.first) << c.width << "x" << c.height;
        EXPECT_EQ(fresh.tileLayer.loadValues[1], c.second) << c.width << "x" << c.height;
    }
}

TEST_F(GameLayerTest, AlphaTweenRunsBothWaysAndSetsReady) {
    Camera2D camera;
    layer.StartAlphaTween(31 * kFixedOne, kFixedOne); // already there: stays off
    EXPECT_FALSE(layer.alphaTweenActive);
    EXPECT_TRUE(layer.alphaTweenReady);
    // Runs down from 31 in steps of 4: 27, 23, then 19 would overshoot and is held at 20. The
    // fourth update shows that the finished tween stays there.
    layer.StartAlphaTween(20 * kFixedOne, 4 * kFixedOne);
    EXPECT_FALSE(layer.alphaTweenReady);
    std::vector<uint32_t> alphas;
    for (int i = 0; i < 4; ++i) {
        layer.UpdateCamera(camera);
        alphas.push_back(layer.alpha);
    }
    EXPECT_EQ(alphas, (std::vector<uint32_t>{27, 23, 20, 20}));
    EXPECT_TRUE(layer.alphaTweenReady);
    // Upwards it goes from 20 to 24, and the next step, 28, is held at 25.
    layer.StartAlphaTween(25 * kFixedOne, 4 * kFixedOne);
    layer.UpdateCamera(camera);
    layer.UpdateCamera(camera);
    EXPECT_EQ(layer.alpha, 25u);
}

TEST_F(GameLayerTest, DistanceFadeDimsBelowTheThreshold) {
    Camera2D camera;
    Probe player(trace, "player");
    // No player entity is given, as the fade needs just the position.
    LayerPlayerInfo info{nullptr, &player.position, 0};
    layer.playerInfo = &info;
    layer.distanceFade = 1;
    layer.fadeThreshold = 100 * kFixedOne;
    const struct {
        Fixed y;
        uint8_t transforming;
        uint32_t alpha;
    } cases[] = {{50 * kFixedOne, 0, 31},
                 {150 * kFixedOne, 0, 26},
                 {1000 * kFixedOne, 0, 0},
                 {1000 * kFixedOne, 1, 31}};
    for (const auto& c : cases) {
        player.position.y = c.y;
        info.transforming = c.transforming;
        layer.UpdateCamera(camera);
        EXPECT_EQ(layer.alpha, c.alpha) << c.y / kFixedOne;
    }
}

TEST_F(GameLayerTest, WaterEffectRatesFollowTheFlags) {
    LogCapture log;
    Camera2D camera;
    // Flag 0x80 animates the X axis alone, so the Y rate is zero and the log says so.
    layer.SetWaterEffect(3, 100 * kFixedOne, 20 * kFixedOne, 0x80);
    // Must stop the test on failure, since the lines below dereference the ripple.
    ASSERT_TRUE(layer.ripple);
    // The tile layer points into the ripple and holds no wave of its own.
    EXPECT_EQ(layer.tileLayer.wave, &layer.ripple->wave);
    EXPECT_EQ(layer.ripple->rateX, GameLayer::kRippleRateX);
    EXPECT_EQ(layer.ripple->rateY, 0);
    EXPECT_TRUE(log.Contains("not animating water effect for the Y axis"));
    EXPECT_FALSE(log.Contains("for the X axis"));
    layer.UpdateCamera(camera);
    // The phase starts at zero and one camera update adds the rate once.
    EXPECT_EQ(layer.ripple->wave.phaseX, GameLayer::kRippleRateX);
    // No animation flags: amount and bounds change, rates stay.
    layer.SetWaterEffect(5, 200 * kFixedOne, 10 * kFixedOne, 0);
    EXPECT_EQ(layer.ripple->amount, 5);
    EXPECT_EQ(layer.ripple->wave.start, 200 * kFixedOne);
    // The fourth quantity is a length, not an end: 200 + 10 gives 210.
    EXPECT_EQ(layer.ripple->wave.end, 210 * kFixedOne);
    EXPECT_EQ(layer.ripple->rateX, GameLayer::kRippleRateX);
}

TEST(GameLayerNameTest, PlayfieldAndMidgroundComeFromTheName) {
    const struct {
        const char* name;
        uint8_t flag;
    } cases[] = {{"cave0_pf0.lyr", 1}, {"cave0_mf1.lyr", 1}, {"cave0_bg0.lyr", 0}, {nullptr, 0}};
    // The null case shows that a layer may go without a name. Every case has the same default
    // priority, whatever its flag, and the override value is returned as it stands, without the
    // depth key conversion.
    for (const auto& c : cases) {
        GameLayer layer(c.name, nullptr, false);
        EXPECT_EQ(layer.playfieldOrMidground, c.flag) << (c.name ? c.name : "none");
        EXPECT_EQ(layer.GetPriority(), DepthKeyToLayerDepth(127));
        layer.depthOverride = 1;
        layer.depthOverrideValue = 77;
        EXPECT_EQ(layer.GetPriority(), 77);
    }
}

} // namespace

TEST(GameLayerRoomTest, SolidsPushInTheOrderAndWithTheResultsOfTestingEveryPair) {
    ptrdiff_t playerPushes = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        // Two separate rooms with equal contents, so neither tick can disturb the other.
        Room layered(seed), everyPair(seed);
        for (int tick = 0; tick < 30; ++tick) {
            layered.layer.Update();
            // This room's own solid list is not sorted by the reference tick, which is why the
            // check below reads order and not Solids().
            TickEveryPair(everyPair);
            ASSERT_EQ(Room::Indices(layered.Solids()), Room::Indices(everyPair.order)) << seed << " " << tick;
            // The traces are not cleared between ticks, so this compares the whole history of
            // pushes. Stopping at the first difference gives the seed and tick where the two part
            // ways.
            ASSERT_EQ(layered.trace, everyPair.trace) << seed << " " << tick;
            ASSERT_EQ(layered.States(), everyPair.States()) << seed << " " << tick;
        }
        // The room pushes a good deal, so the order is seen.
        EXPECT_GT(everyPair.trace.size(), 300u) << seed;
        // The pushed entity follows the arrow, so this pattern counts pushes of the player.
        playerPushes +=
            std::count_if(everyPair.trace.begin(), everyPair.trace.end(),
                          [](const std::string& t) { return t.find(">-1") != std::string::npos; });
    }
    // Summed over all seeds, because a single room need not push the player; without any such push
    // that path would go untested.
    EXPECT_GT(playerPushes, 0);
}
