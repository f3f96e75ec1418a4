#include "game/world/GameLayer.h"

#include <gtest/gtest.h>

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
    Probe(std::vector<std::string>& trace, std::string name, Fixed y = 0)
        : GameEntity(nullptr, nullptr), m_trace(trace), m_name(std::move(name)) {
        position.y = y;
    }
    void Update() override { m_trace.push_back("u:" + m_name); }
    void Draw(const FixedVec2&) override { m_trace.push_back("d:" + m_name); }
    void GetBounds(Rect& out) override { out = Rect{0, 0, 4 * kFixedOne, 4 * kFixedOne}; }
    void CollideAsSolid(GameEntity& other) override {
        m_trace.push_back("c:" + m_name + ">" + static_cast<Probe&>(other).m_name);
    }

private:
    std::vector<std::string>& m_trace;
    std::string m_name;
};

class GameLayerTest : public ::testing::Test {
protected:
    GameLayer layer{"test_pf0.lyr", nullptr, false};
    std::vector<std::string> trace;

    Probe* Add(GameLayer::List list, const char* name, Fixed y = 0) {
        auto* p = new Probe(trace, name, y);
        layer.lists[list].Append(p);
        return p;
    }
};

TEST_F(GameLayerTest, ListsUpdateAndDrawInTheirOwnOrders) {
    const char* names[] = {"enemy", "effect", "pickup", "background", "scripted", "npc", "shot", "itemget"};
    for (uint32_t l = 0; l < GameLayer::kListCount; ++l) Add(GameLayer::List(l), names[l]);
    layer.Update();
    EXPECT_EQ(trace, (std::vector<std::string>{"u:shot", "u:enemy", "u:itemget", "u:effect", "u:pickup",
                                               "u:background", "u:scripted", "u:npc"}));
    trace.clear();
    Camera2D camera;
    layer.DrawEntities(camera);
    EXPECT_EQ(trace, (std::vector<std::string>{"d:shot", "d:enemy", "d:itemget", "d:effect", "d:pickup",
                                               "d:background", "d:npc", "d:scripted"}));
}

TEST_F(GameLayerTest, HiddenEntitiesAreNeverDrawnAndOffscreenOnlyWhenAlwaysDrawn) {
    Probe* hidden = Add(GameLayer::kList_Enemies, "hidden");
    hidden->flags = Entity2D::kFlag_Hidden | Entity2D::kFlag_AlwaysDrawn;
    Add(GameLayer::kList_Enemies, "seen");
    Camera2D camera;
    camera.position = FixedVec2{1000 * kFixedOne, 0};
    Probe* far = Add(GameLayer::kList_Enemies, "farAlways");
    far->flags = Entity2D::kFlag_AlwaysDrawn;
    Add(GameLayer::kList_Enemies, "farPlain");
    layer.DrawEntities(camera);
    EXPECT_EQ(trace, (std::vector<std::string>{"d:farAlways"}));
    camera.position = FixedVec2{};
    trace.clear();
    layer.DrawEntities(camera);
    EXPECT_EQ(trace, (std::vector<std::string>{"d:seen", "d:farAlways", "d:farPlain"}));
}

TEST_F(GameLayerTest, SolidsCollideLowestFirstWithPlayerAndNonSolidEntitiesOfThreeLists) {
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
    layer.AddSolid(mid, GameLayer::kSolid_Floor); // keeps its first mode
    EXPECT_EQ(mid->solidMode, GameLayer::kSolid_Box);
    EXPECT_EQ(layer.solidCount, 3);
    layer.Update();
    std::vector<std::string> collisions;
    for (const std::string& t : trace)
        if (t.rfind("c:", 0) == 0) collisions.push_back(t);
    // The solid pickup is solid itself and so is never pushed by the others.
    EXPECT_EQ(collisions, (std::vector<std::string>{"c:low>player", "c:low>enemy", "c:mid>player",
                                                    "c:mid>enemy", "c:high>player", "c:high>enemy"}));
    EXPECT_EQ(layer.solidHead, low);
    EXPECT_EQ(layer.solidTail, high);

    trace.clear();
    player.state = 14; // the player is left alone in that state
    layer.RemoveSolid(low);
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
    layer.StartWobble(FixedVec2{8 * kFixedOne, 0}, 0x7fff);
    layer.UpdateCamera(camera);
    EXPECT_FALSE(layer.wobbleActive);
    EXPECT_EQ(layer.wobbleOffset, FixedVec2{});

    layer.StartWobble(FixedVec2{8 * kFixedOne, 0}, 0x2000);
    layer.UpdateCamera(camera);
    EXPECT_LT(layer.wobbleOffset.x, 0); // starts near base - amplitude
    EXPECT_GT(layer.wobbleOffset.x, -8 * kFixedOne);
    EXPECT_EQ(layer.scroll.x, layer.wobbleOffset.x);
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
    layer.StartScaleTween(2 * kFixedOne, 800);
    int frames = 0;
    Fixed last = layer.scale;
    while (layer.scaleTweenActive && frames < 100) {
        layer.UpdateCamera(camera);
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
    layer.LayerToScreen(screen, FixedVec2{1001 * kFixedOne, 207 * kFixedOne});
    EXPECT_EQ(screen, (FixedVec2{233 * kFixedOne, 175 * kFixedOne}));
    // Scaled down, the point at the view's centre stays there.
    layer.scale = 2048;
    layer.UpdateCamera(camera);
    layer.LayerToScreen(screen, FixedVec2{(768 + 128) * kFixedOne, (32 + 96) * kFixedOne});
    EXPECT_NEAR(screen.x, 128 * kFixedOne, kFixedOne);
    EXPECT_NEAR(screen.y, 96 * kFixedOne, kFixedOne);
}

TEST_F(GameLayerTest, ABoundedCameraClearsTheLoadValuesByTheRoomsSize) {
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
        GameLayer fresh{"test_pf0.lyr", nullptr, false};
        Camera2D camera;
        camera.clampEnabled = c.bounded ? 1 : 0;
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
    layer.StartAlphaTween(20 * kFixedOne, 4 * kFixedOne);
    EXPECT_FALSE(layer.alphaTweenReady);
    std::vector<uint32_t> alphas;
    for (int i = 0; i < 4; ++i) {
        layer.UpdateCamera(camera);
        alphas.push_back(layer.alpha);
    }
    EXPECT_EQ(alphas, (std::vector<uint32_t>{27, 23, 20, 20}));
    EXPECT_TRUE(layer.alphaTweenReady);
    layer.StartAlphaTween(25 * kFixedOne, 4 * kFixedOne);
    layer.UpdateCamera(camera);
    layer.UpdateCamera(camera);
    EXPECT_EQ(layer.alpha, 25u);
}

TEST_F(GameLayerTest, DistanceFadeDimsBelowTheThreshold) {
    Camera2D camera;
    Probe player(trace, "player");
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
    layer.SetWaterEffect(3, 100 * kFixedOne, 20 * kFixedOne, 0x80);
    ASSERT_TRUE(layer.ripple);
    EXPECT_EQ(layer.tileLayer.wave, &layer.ripple->wave);
    EXPECT_EQ(layer.ripple->rateX, GameLayer::kRippleRateX);
    EXPECT_EQ(layer.ripple->rateY, 0);
    EXPECT_TRUE(log.Contains("not animating water effect for the Y axis"));
    EXPECT_FALSE(log.Contains("for the X axis"));
    layer.UpdateCamera(camera);
    EXPECT_EQ(layer.ripple->wave.phaseX, GameLayer::kRippleRateX);
    // No animation flags: amount and bounds change, rates stay.
    layer.SetWaterEffect(5, 200 * kFixedOne, 10 * kFixedOne, 0);
    EXPECT_EQ(layer.ripple->amount, 5);
    EXPECT_EQ(layer.ripple->wave.start, 200 * kFixedOne);
    EXPECT_EQ(layer.ripple->wave.end, 210 * kFixedOne);
    EXPECT_EQ(layer.ripple->rateX, GameLayer::kRippleRateX);
}

TEST(GameLayerNameTest, PlayfieldAndMidgroundComeFromTheName) {
    const struct {
        const char* name;
        uint8_t flag;
    } cases[] = {{"cave0_pf0.lyr", 1}, {"cave0_mf1.lyr", 1}, {"cave0_bg0.lyr", 0}, {nullptr, 0}};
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
