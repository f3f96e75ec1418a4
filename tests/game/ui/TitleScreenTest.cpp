/*
 * Steps a title screen one frame at a time through a recording fixture and checks what it asks
 * for: music, cursor, sounds, quits and a change of game state. A test opens the screen, writes
 * the keys, stick or pad into the recorder's input, steps, and then reads the screen's sub-state
 * and the recorder's logs. Input counts from the 40th frame on, so tests that press something
 * later first run 40 frames. The game state stack is shared by all screens, and the loops over
 * cases reset it between them. A helper class supplies a particle manager for the one test that
 * looks at effects.
 */
#include "game/ui/TitleScreen.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/qzEngineServices.h"
#include "engine/core/qzServices.h"
#include "engine/particles/qzGroupEmitter.h"
#include "engine/particles/qzLightningEmitter.h"
#include "engine/particles/qzParticleEffect.h"
#include "engine/particles/qzParticleEmitterBase.h"
#include "engine/particles/qzParticleManager.h"
#include "engine/particles/qzParticleRenderGroup.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/resource/qzResourceManager.h"
#include "engine/ui/qzUIButton.h"
#include "engine/ui/qzUIGroup.h"
#include "engine/ui/qzUIMessageBox.h"
#include "engine/ui/qzUIRoot.h"
#include "game/flow/TestWorld.h"
#include "tests/engine/particles/ParticleGpuSupport.h"
#include "tests/game/ui/MenuFakes.h"
#include "tools/qzDemoMenus.h"

namespace {

// Owns the screen under test. Nothing is opened in SetUp, so a test can prepare the UI or the
// particle source before it calls Open.
class TitleScreenTest : public menu_test::MenuFixture {
protected:
    // The screen goes first, so that its destructor runs while everything the base fixture
    // provides is still up.
    void TearDown() override {
        screen.reset();
        MenuFixture::TearDown();
    }
    // The new screen is constructed before the assignment destroys the one held, so a test that
    // opens twice resets the pointer in between; otherwise two screens would be alive at once.
    void Open() { screen = std::make_unique<TitleScreen>(); }
    void Frame() { Step(*screen); }
    // Frames until the screen starts (at most limit).
    int32_t FramesUntilStart(int32_t limit = 100) {
        // The frame that starts the screen is counted, so a start on the 40th frame returns 40. A
        // screen that never starts returns limit, so a caller must pass a limit above the frame it
        // expects to tell the two apart.
        int32_t frames = 0;
        while (screen->subState != TitleScreen::kSub_Starting && frames < limit) {
            Frame();
            ++frames;
        }
        return frames;
    }

    std::unique_ptr<TitleScreen> screen;
};

TEST_F(TitleScreenTest, OpeningPlaysTheTitleMusicShowsTheCursorAndBindsTheButton) {
    Open();
    EXPECT_EQ(rec.music, std::vector<int32_t>{TitleScreen::kMusic});
    EXPECT_EQ(rec.cursor, std::vector<bool>{true});
    ASSERT_NE(screen->Group(), nullptr);
    EXPECT_EQ(qzUI::FindGroup(TitleScreen::kGroupName), screen->Group());
    ASSERT_NE(screen->PressButton(), nullptr);
    // Nine of the thirteen actions are bound: 0 to 3, 5 to 7, 9 and 11. Actions 4, 8, 10 and 12
    // must stay unbound, so the loop checks both answers.
    for (uint8_t action = 0; action < 13; ++action) {
        const bool bound = action <= 3 || (action >= 5 && action <= 7) || action == 9 || action == 11;
        EXPECT_EQ(screen->PressButton()->BindsAction(action), bound) << int(action);
    }
    EXPECT_EQ(screen->PressButton()->GetTag(), 0);
    EXPECT_EQ(screen->Group()->GetFocus(), screen->PressButton());
    EXPECT_EQ(screen->Ambient(), nullptr) << "no particle manager, no effects";
}

// The demo's title bank loaded into a particle manager over the recording device, handed to the
// screen as its source for as long as it lives.
class TitleParticles {
public:
    // The order matters: the device, the buffers and the resource manager are in place before the
    // bank is acquired, and the bank is acquired under the very name that AddBank is given
    // afterwards.
    TitleParticles() {
        m_rd.device.Publish();
        particle_test::TestBufferList() = &m_buffers;
        qzEngineServices::Get().dynamicBuffers = &particle_test::TestBuffers;
        particle_test::ClearFrames();
        qzServices::Set(qzServices::kSlot_ResourceManager, &m_resources);
        m_bank = WriteEffectBank(demo_menus::TitleEffectBank());
        m_handle = m_resources.Acquire(TestWorld::kTitleEffectBank, m_bank.data(), uint32_t(m_bank.size()));
        manager = std::make_unique<qzParticleManager>(nullptr, nullptr, nullptr);
        manager->AddBank(TestWorld::kTitleEffectBank);
        // Kept in a field for the test to assert on, because gtest's fatal assertions cannot be
        // used in a constructor.
        loaded = manager->LoadBanks();
        manager->BuildEffects();
        g_manager = manager.get();
        // The source takes no context, so the lambda captures nothing and reads a static pointer
        // instead. That allows one TitleParticles at a time.
        TitleScreen::SetParticleSource([] { return g_manager; });
    }
    // Takes things down in the reverse direction: the source is cut before the manager dies, the
    // manager dies before its bank is released, and both release lists run while the fake device
    // is still published.
    ~TitleParticles() {
        TitleScreen::SetParticleSource(nullptr);
        g_manager = nullptr;
        manager.reset();
        m_resources.Release(m_handle);
        for (uint32_t i = 0; i < 2; ++i) qzGpuReleaseList::Get(i).Run();
        particle_test::ClearFrames();
        qzServices::ClearIf(qzServices::kSlot_ResourceManager, &m_resources);
        qzEngineServices::Get().dynamicBuffers = nullptr;
        particle_test::TestBufferList() = nullptr;
        m_rd.device.Unpublish();
    }

    // Declared ahead of the device, the buffers and the resources, so by member order alone it
    // would be destroyed after them. The explicit reset in the destructor is what makes it go
    // first.
    std::unique_ptr<qzParticleManager> manager;
    bool loaded = false;

private:
    static inline qzParticleManager* g_manager = nullptr;
    render_test::FakeRenderDevice m_rd;
    qzDynamicBufferList m_buffers;
    qzResourceManager m_resources;
    std::vector<uint8_t> m_bank;
    qzResourceHandle* m_handle = nullptr;
};

// The sparkle is a group: its glints and its bolts move with it into the UI list, and the glints' pull
// is scaled as the motes' is.
TEST_F(TitleScreenTest, BothEffectsHangOffTheirImagesInTheUiListScaledToTheWindow) {
    // A 720-pixel-high window: the effects' pull is two thirds of the bank's.
    qzUI::Shutdown();
    // The layout is 1080 high and the window 720, so the expected scale is 720 / 1080. This has to
    // come before Open, since the screen's effects are made for the window of that moment.
    qzUI::Init(1920.0f, 1080.0f, 1280.0f, 720.0f);
    TitleParticles particles;
    ASSERT_TRUE(particles.loaded);
    Open();
    ASSERT_NE(screen->Sparkle(), nullptr);
    // The casts to the concrete emitters are unchecked, so each kind is tested first: 5 before the
    // cast to the group, 4 before the cast to the lightning emitter.
    ASSERT_EQ(screen->Sparkle()->kind, 5);
    const auto* sparkle = static_cast<const qzGroupEmitter*>(screen->Sparkle());
    ASSERT_EQ(sparkle->childCount, 2);
    qzParticleEmitterBase* glints = sparkle->children[0];
    ASSERT_EQ(glints->kind, 0);
    EXPECT_EQ(sparkle->startDelay[0], 0.0f);
    ASSERT_EQ(sparkle->children[1]->kind, 4);
    EXPECT_EQ(sparkle->startDelay[1], demo_menus::kLogoBoltDelay);
    const auto* bolts = static_cast<const qzLightningEmitter*>(sparkle->children[1]);
    ASSERT_NE(bolts->renderGroup, nullptr);
    EXPECT_EQ(bolts->renderGroup->renderLayer, qzRenderList::Layer(qzRenderLayer::kBit_UserInterface));
    struct Case {
        const char* what;
        qzParticleEmitterBase* emitter;
        qzParticleEmitterBase* particles; // the emitter whose instance draws them
        const char* image;
        Vec3 at;
        float pull;
    } cases[] = {
        {"ambient",
         screen->Ambient(),
         screen->Ambient(),
         "title_bg",
         {0.0f, 0.0f, -0.00001f},
         demo_menus::kMoteRise},
        {"sparkle", screen->Sparkle(), glints, "title", {5.5f, -4.0f, -0.00001f}, demo_menus::kGlintFall},
    };
    // Owner and position are read from the emitter the screen holds, the layer and the pull from
    // the one that draws. For the ambient effect they are the same object; for the sparkle the
    // group hangs on the image and its first child draws.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.emitter, nullptr);
        const auto* image = dynamic_cast<const qzUINode*>(c.emitter->GetOwner());
        ASSERT_NE(image, nullptr) << "owned by an image of the group";
        EXPECT_STREQ(image->states[kUIState_Default].animation, c.image);
        EXPECT_EQ(c.emitter->localPosition.x, c.at.x);
        EXPECT_EQ(c.emitter->localPosition.y, c.at.y);
        EXPECT_EQ(c.emitter->localPosition.z, c.at.z);
        ASSERT_NE(c.particles->instance, nullptr);
        ASSERT_NE(c.particles->instance->RenderGroup(), nullptr);
        EXPECT_EQ(c.particles->instance->RenderGroup()->renderLayer,
                  qzRenderList::Layer(qzRenderLayer::kBit_UserInterface));
        // Only the vertical pull is compared. A bank value of 90, for instance, would have to
        // arrive as 60.
        EXPECT_FLOAT_EQ(c.particles->instance->Settings().acceleration[1], c.pull * 720.0f / 1080.0f);
    }
    EXPECT_NE(screen->Ambient()->instance, glints->instance) << "two effects of their own";
    // The particles are a local of this test and die at the end of its body, before TearDown would
    // drop the screen. Dropping it here keeps the manager alive for as long as the screen.
    screen.reset();
}

// The pairs 111 and 112, and 135 and 136, stand on either side of the ends of a run of keys that
// do not count, so a range that is off by one fails here.
TEST_F(TitleScreenTest, AHeldKeyActsOnFrame40AndOnlyCountedKeysStart) {
    struct Case {
        uint32_t key;
        bool starts;
    } cases[] = {{65, true},   {13, true},   {0, true},   {255, true}, {91, false}, {92, false},
                 {112, false}, {135, false}, {27, false}, {111, true}, {136, true}, {164, false},
                 {165, false}, {18, false},  {160, true}, {162, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The cases share one fixture, so the stack and the logs are emptied for each; the exact
        // comparisons below would otherwise see the entries of earlier cases.
        GameStateStack::Get().Reset();
        rec.sounds.clear();
        rec.musicFades.clear();
        Open();
        rec.input.keyHeld[c.key] = true;
        // The key is down from the first frame, so a start on frame 40 shows that no fresh press
        // is needed. The limit of 60 leaves twenty more frames in which a key that should not
        // count could still act.
        const int32_t frames = FramesUntilStart(60);
        rec.input.keyHeld[c.key] = false;
        if (c.starts) {
            EXPECT_EQ(frames, 40);
            EXPECT_EQ(rec.sounds, std::vector<int32_t>{TitleScreen::kStartSound});
            EXPECT_EQ(rec.musicFades, std::vector<int32_t>{TitleScreen::kMusicFadeFrames});
        } else {
            EXPECT_EQ(frames, 60);
            EXPECT_TRUE(rec.sounds.empty());
        }
        screen.reset();
    }
}

TEST_F(TitleScreenTest, InputIsOffForTheFirst39Frames) {
    Open();
    // The flag is read after each step: off after frames 1 to 39, on after the 40th.
    for (int frame = 1; frame < 40; ++frame) {
        Frame();
        ASSERT_EQ(qzUIRoot::Get().inputEnabled, 0) << frame;
    }
    Frame();
    EXPECT_EQ(qzUIRoot::Get().inputEnabled, 1);
}

TEST_F(TitleScreenTest, OnlyAStickPastTheLatchHoldsAStartBack) {
    struct Case {
        float x, y;
        bool starts;
    } cases[] = {{0.2f, 0.0f, true}, {0.0f, -0.2f, true}, {0.5f, 0.0f, false}, {0.0f, -0.5f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        GameStateStack::Get().Reset();
        Open();
        rec.input.stick[0] = c.x;
        rec.input.stick[1] = c.y;
        rec.input.keyHeld[65] = true;
        // Key 65 alone starts on frame 40, so a different result can only come from the stick.
        // With 0.2 on an axis the start goes through, with 0.5 it is held back for all 60 frames,
        // and the sign makes no difference.
        EXPECT_EQ(FramesUntilStart(60) == 40, c.starts);
        rec.input = MenuInputFrame{};
        screen.reset();
    }
}

TEST_F(TitleScreenTest, APadButtonOrAPressOfTheButtonStarts) {
    Open();
    for (int frame = 0; frame < 40; ++frame) Frame();
    rec.input.padButtonDown = true;
    Frame();
    EXPECT_EQ(screen->subState, TitleScreen::kSub_Starting);
    screen.reset();

    // Without this the pad button would still be down and would start the second screen by itself,
    // hiding whether the press works.
    rec.input = MenuInputFrame{};
    Open();
    for (int frame = 0; frame < 40; ++frame) Frame();
    screen->PressButton()->Press(5);
    Frame();
    EXPECT_EQ(screen->subState, TitleScreen::kSub_Starting);
}

TEST_F(TitleScreenTest, AStartAsksForTheFileSelectOnce30FramesLater) {
    Open();
    rec.input.keyHeld[32] = true;
    FramesUntilStart();
    rec.input.keyHeld[32] = false;
    // The start falls on frame 40; the next 29 frames must leave the stack idle and the 30th makes
    // the request, 70 frames after opening.
    for (int frame = 1; frame < 30; ++frame) {
        Frame();
        ASSERT_FALSE(GameStateStack::Get().busy) << frame;
    }
    Frame();
    EXPECT_TRUE(GameStateStack::Get().busy);
    EXPECT_EQ(GameStateStack::Get().stateNumber, TitleScreen::kFileSelectState);
    EXPECT_EQ(GameData::Get().Location().stateNumber, TitleScreen::kFileSelectState);
    EXPECT_FALSE(screen->Group()->flags & qzUINode::kFlagEnabled);
    // Later frames ask nothing more: a second request would log a second start.
    const uint32_t count = GameStateStack::Get().Count();
    // The busy mark is taken off by hand, because a start is ignored while it is set and a
    // repeated request could go unnoticed.
    GameStateStack::Get().busy = false;
    for (int frame = 0; frame < 30; ++frame) Frame();
    EXPECT_FALSE(GameStateStack::Get().busy);
    EXPECT_EQ(GameStateStack::Get().Count(), count);
}

TEST_F(TitleScreenTest, AStartWhileTheStackIsBusyIsIgnored) {
    Open();
    for (int frame = 0; frame < 40; ++frame) Frame();
    GameStateStack::Get().busy = true;
    // Called directly rather than through a key, so the refusal is tested on its own: the
    // sub-state stays idle and no sound is played.
    screen->Start();
    EXPECT_EQ(screen->subState, TitleScreen::kSub_Idle);
    EXPECT_TRUE(rec.sounds.empty());
}

TEST_F(TitleScreenTest, EscapeOpensTheBoxOnItsPressAndNoWaitsForTheKeysToBeReleased) {
    Open();
    for (int frame = 0; frame < 40; ++frame) Frame();
    // The press opens the box; the held state is set as well so that Escape is still down when the
    // box closes further on.
    rec.input.keyHeld[27] = rec.input.keyPressed[27] = true;
    Frame();
    EXPECT_EQ(screen->subState, TitleScreen::kSub_QuitBox);
    ASSERT_NE(screen->Box(), nullptr);
    EXPECT_EQ(qzUI::FindGroup(TitleScreen::kBoxName), screen->Box());
    EXPECT_STREQ(screen->Box()->Message(), TitleScreen::kQuitText);
    EXPECT_EQ(rec.sounds, std::vector<int32_t>{94});

    // Left and right move in the box with a sound each.
    GameTick::Get().newlyPressed = kButton_Left;
    Frame();
    GameTick::Get().newlyPressed = kButton_Right;
    Frame();
    EXPECT_EQ(rec.Count(119), 2);

    // "No" answered with Return, still held.
    rec.input.keyHeld[13] = true;
    Answer(*screen, qzUIMessageBox::kResult_No);
    EXPECT_EQ(screen->subState, TitleScreen::kSub_Idle);
    for (int frame = 0; frame < 10; ++frame) Frame();
    EXPECT_EQ(screen->subState, TitleScreen::kSub_Idle) << "neither the held Return nor the held Escape acts";
    rec.input.keyHeld[27] = false;
    rec.input.keyHeld[13] = false;
    // One frame with both keys up is what makes the screen listen again. The Return that follows
    // acts on its first frame, without another wait of 40.
    Frame();
    rec.input.keyHeld[13] = true;
    Frame();
    EXPECT_EQ(screen->subState, TitleScreen::kSub_Starting) << "a new press starts at once";
    EXPECT_TRUE(rec.quits.empty());
}

TEST_F(TitleScreenTest, YesQuitsOnce) {
    Open();
    for (int frame = 0; frame < 40; ++frame) Frame();
    rec.input.keyPressed[27] = true;
    Frame();
    Answer(*screen, qzUIMessageBox::kResult_Yes);
    // Two more frames run after the answer, and the log must still hold a single quit.
    Frame();
    Frame();
    EXPECT_EQ(rec.quits, std::vector<int32_t>{3});
}

} // namespace
