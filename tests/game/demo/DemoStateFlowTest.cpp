#include <gtest/gtest.h>

#include <vector>

#include "engine/app/qzGameCallbacks.h"
#include "engine/core/qzServices.h"
#include "engine/object/qzComponent.h"
#include "engine/object/qzMoviePlayer.h"
#include "engine/object/qzWorld.h"
#include "engine/render/qzAnimBank.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzMovieRenderable.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/resource/qzResourceManager.h"
#include "engine/state/qzStateManager.h"
#include "engine/ui/qzUIInput.h"
#include "engine/ui/qzUIRoot.h"
#include "game/demo/DemoStateFlow.h"
#include "game/flow/GameStateFactory.h"
#include "game/flow/TestWorld.h"
#include "game/flow/WorldStateWrapper.h"
#include "game/progress/GameData.h"
#include "game/world/GameEntity.h"
#include "game/world/GameTick.h"
#include "tests/support/GameLoopHarness.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SlotStart.h"
#include "tests/support/SpriteTestSupport.h"
#include "tools/qzDemoLevel.h"
#include "tools/qzStandInHeroineSheet.h"
#include "tools/qzStateTableWriter.h"

namespace {

// A movie picture left in the movie layer goes at its next draw; the tests have no frames, so they
// draw it once themselves after its player has gone.
void DropMoviePicture(qzMovieRenderable* picture) {
    if (picture && picture->IsDead() && picture->layerMask)
        picture->Draw(*qzRenderLayer::FromBit(qzRenderLayer::kBit_Movie), qzRenderContext::Current());
}

constexpr float kStep = 1.0f / 60.0f;

class DemoStateFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallGameStateFactories();
        qzStateManager::Init();
        qzStateManager::SetStateFactory(&CreateGameStateByKind);
        GameTick::Get().Reset();
        qzServices::Set(qzServices::kSlot_ResourceManager, &resources);
        bytes = BuildDemoStateTable();
        held = resources.Acquire(qzStateManager::kStateTableName, bytes.data(), uint32_t(bytes.size()));
        ASSERT_TRUE(qzStateManager::LoadStateTable());
        qzStateManager::SetActive(true);
    }
    void TearDown() override {
        flow.Shutdown();
        qzStateManager::Init();
        // The banks the quit box drew with go while their resource manager is still here.
        qzAnimBank::WaitForPageLoads();
        // The movie player's picture queues its own deletion when it leaves.
        for (uint32_t i = 0; i < 2; ++i) {
            qzGpuReleaseList::Get(i).Run();
            qzGpuReleaseList::Get(i).Rewind();
        }
        qzServices::ClearIf(qzServices::kSlot_ResourceManager, &resources);
        resources.Release(held);
        GameTick::Get().Reset();
    }
    // One engine frame: the game's frame callback, then the states.
    void Frame() {
        flow.Update(kStep);
        qzStateManager::Update();
    }
    uint32_t LiveClass() const {
        const qzWorld* live = qzStateManager::LiveState(0);
        return live ? live->GetTypeId() : 0;
    }

    qzResourceManager resources;
    std::vector<uint8_t> bytes;
    qzResourceHandle* held = nullptr;
    DemoStateFlow flow;
};

// Logo, intro, game: the intro has no movie player here, so it hands over to the main state at once.
TEST_F(DemoStateFlowTest, AfterFourSecondsOfLogoTheDemoAsksForTheIntroOnceWhichLeadsIntoTheGame) {
    LogCapture log;
    PushFirstStates();
    int frames = 0;
    while (LiveClass() != qzClassId::qzBlankWorld && frames < 20) {
        Frame();
        ++frames;
    }
    ASSERT_EQ(LiveClass(), qzClassId::qzBlankWorld) << "the profile state passed on to the logo";
    // Four seconds of frames, less one: the logo stays.
    for (int i = 0; i < 239; ++i) Frame();
    EXPECT_EQ(LiveClass(), qzClassId::qzBlankWorld);
    EXPECT_FALSE(flow.LeftLogo());
    Frame();
    EXPECT_TRUE(flow.LeftLogo());
    EXPECT_EQ(qzStateManager::CurrentState(), qzStateManager::FindState("Intro"));
    std::vector<uint32_t> seen;
    qzMovieRenderable* picture = nullptr;
    for (int i = 0; i < 20 && LiveClass() != qzClassId::TestWorld; ++i) {
        Frame();
        if (LiveClass() && (seen.empty() || seen.back() != LiveClass())) seen.push_back(LiveClass());
        if (LiveClass() == qzClassId::MovieWorld && qzMoviePlayer::Current())
            picture = qzMoviePlayer::Current()->Renderable();
    }
    EXPECT_EQ(seen, (std::vector<uint32_t>{qzClassId::MovieWorld, qzClassId::TestWorld}));
    ASSERT_EQ(LiveClass(), qzClassId::TestWorld);
    DropMoviePicture(picture);
    Frame();
    // The main state carries the bloom pulse, made once, and runs the handheld game.
    qzWorld* world = qzStateManager::LiveState(0);
    qzComponent* found[2] = {};
    EXPECT_EQ(world->FindComponents(found, 2, qzClassId::qzScriptedComponent), 1u);
    EXPECT_TRUE(log.Contains("DemoStateFlow: \"Client\" pulses its bloom from \"autoload:bloompulse.lua\""));
    // The title asks its own question: a second open box would take the answer first.
    EXPECT_FALSE(flow.QuitBox().IsOpen());
    EXPECT_FALSE(log.Contains("DemoQuitBox: asks"));
    const uint32_t ticks = GameTick::Get().frameCounter;
    Frame();
    EXPECT_EQ(GameTick::Get().frameCounter, ticks + 1);

    EXPECT_TRUE(log.Contains("DemoStateFlow: state 0 \"Dev Init\" (kind 4) runs"));
    EXPECT_TRUE(log.Contains("DemoStateFlow: state 1 \"QZSplash\" (kind 3) runs"));
    EXPECT_TRUE(log.Contains("DemoStateFlow: the logo has shown for 4.0 s, on to \"Intro\""));
    EXPECT_TRUE(log.Contains("DemoStateFlow: state 4 \"Client\" (kind 8) runs"));
    int asked = 0;
    for (const std::string& line : log.Lines()) asked += line.find("on to \"Intro\"") != std::string::npos;
    EXPECT_EQ(asked, 1);
}

// The flow over the demo level, driven through the game tick with button words: the title starts the
// level and the heroine lands; the flow runs after each tick as the game's frame callback does.
class DemoStateFlowLevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallGameStateFactories();
        for (const auto& [name, bytes] : demo_level::Files()) resources.Add(name, bytes);
        resources.Add("tavinka.anm", MakeStandInHeroineSheet());
        qzTest::StartGameLoop();
        GameData::Get().Init();
        GameStart();
        LogCapture log;
        EXPECT_LT(qzTest::StartSlotZero([this] { Frame(); }), 400);
        buttons = {};
        for (int t = 0; t < 60; ++t) Frame();
        levelStartsLogged = LevelStartsIn(log);
    }
    static int LevelStartsIn(const LogCapture& log) {
        int n = 0;
        for (const std::string& line : log.Lines())
            n += line.find("DemoStateFlow: the level runs; Escape asks whether to quit") != std::string::npos;
        return n;
    }
    void TearDown() override {
        qzUIInput::SetOverride(nullptr);
        flow.Shutdown();
        qzTest::StopGameLoop();
        // The banks the quit box drew with go while their resource manager is still here.
        qzAnimBank::WaitForPageLoads();
    }
    void Frame() {
        GameFrameTick();
        flow.Update(kStep);
    }
    static WorldStateWrapper* Level() {
        return dynamic_cast<WorldStateWrapper*>(GameTick::Get().current.get());
    }
    // Return on the box, through the UI kit's input.
    void AnswerWithReturn() {
        qzUIInputFrame frame;
        frame.enterPressed = true;
        qzUIInput::SetOverride(&frame);
        Frame();
        qzUIInput::SetOverride(nullptr);
        Frame();
    }

    sprite_test::ResourceService resources;
    ButtonInput& buttons = qzTest::FakeButtons();
    DemoStateFlow flow;
    int levelStartsLogged = 0;
};

// Escape asks in place of the pause the level would make of it: the level stays drawn behind the box
// and takes no buttons; "no" closes the box and the heroine runs again on the game's own buttons.
TEST_F(DemoStateFlowLevelTest, EscapeAsksInPlaceOfThePauseAndNoGivesTheRunningLevelBack) {
    ASSERT_NE(Level(), nullptr);
    StandardWorld& world = Level()->World();
    ASSERT_NE(world.Env()->playerEntity, nullptr);
    const GameEntity& heroine = *world.Env()->playerEntity;
    EXPECT_EQ(levelStartsLogged, 1) << "the level's start, logged once";
    LogCapture log;
    buttons.escapePressed = true;
    Frame();
    buttons.escapePressed = false;
    ASSERT_TRUE(flow.QuitBox().IsAsking());
    EXPECT_TRUE(log.Contains("DemoQuitBox: asks \"Quit the demo?\""));

    buttons.stickX = 1.0f;
    const Fixed x = heroine.position.x;
    const uint32_t draws = world.Env()->drawCount;
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_FALSE(GamePaused);
    EXPECT_EQ(world.flags.pauseMode, 0);
    EXPECT_EQ(world.Env()->drawCount, draws + 10) << "drawn behind the box";
    EXPECT_EQ(heroine.position.x, x) << "the box holds the game's buttons off";

    AnswerWithReturn();
    EXPECT_EQ(flow.QuitBox().LastAnswer(), DemoQuitBox::kNo);
    EXPECT_FALSE(flow.QuitBox().IsOpen());
    EXPECT_EQ(qzUI::FindGroup(DemoQuitBox::kGroupName), nullptr);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_FALSE(GamePaused);
    EXPECT_EQ(world.flags.pauseMode, 0);
    EXPECT_GT(heroine.position.x, x) << "she runs again";
    EXPECT_FALSE(log.Contains("DemoQuitBox: \"yes\""));
    EXPECT_EQ(LevelStartsIn(log), 0) << "the same level, not started again";
}

} // namespace
