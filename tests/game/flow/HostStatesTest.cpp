#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/app/DisplaySettings.h"
#include "engine/app/qzGameCallbacks.h"
#include "engine/core/qzCommandLine.h"
#include "engine/core/qzEngineServices.h"
#include "engine/object/qzClassIds.h"
#include "engine/object/qzDescriptorRecords.h"
#include "engine/object/qzMoviePlayer.h"
#include "engine/render/qzCamera.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/render/qzMovieRenderable.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/ui/qzUIInput.h"
#include "engine/ui/qzUIRoot.h"
#include "game/core/GameSoundPlayer.h"
#include "game/flow/GameStateFactory.h"
#include "game/flow/MovieWorld.h"
#include "game/flow/StartStates.h"
#include "game/flow/TestWorld.h"
#include "game/gfx/Layer2DState.h"
#include "game/gfx/ScreenFade.h"
#include "game/gfx/SpriteBatchRenderable.h"
#include "game/gfx/SpriteBatchRenderer.h"
#include "game/world/GameStateStack.h"
#include "game/world/GameTick.h"
#include "tests/engine/state/EngineStateTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

// A movie picture left in the movie layer goes at its next draw; the tests have no frames, so they
// draw it once themselves after its player has gone.
void DropMoviePicture(qzMovieRenderable* picture) {
    if (picture && picture->IsDead() && picture->layerMask)
        picture->Draw(*qzRenderLayer::FromBit(qzRenderLayer::kBit_Movie), qzRenderContext::Current());
}

int LinesWith(const LogCapture& log, const std::string& text) {
    int n = 0;
    for (const std::string& line : log.Lines()) n += line.find(text) != std::string::npos;
    return n;
}

class HostStatesTest : public EngineStateTest {
protected:
    void SetUp() override {
        EngineStateTest::SetUp();
        qzStateManager::SetStateFactory(&CreateGameStateByKind);
        qzStateManager::SetTransition(&transition);
        GameTick::Get().Reset();
        GameStateStack::Get().Reset();
        ScreenFade::Get().Reset();
        m_displayMode = DisplaySettings::Get().displayMode;
        DisplaySettings::Get().displayMode = 0;
    }
    void TearDown() override {
        EngineStateTest::TearDown();
        // The movie player's picture queues its own deletion when it leaves.
        for (uint32_t i = 0; i < 2; ++i) {
            qzGpuReleaseList::Get(i).Run();
            qzGpuReleaseList::Get(i).Rewind();
        }
        InstallGameStateFactories();
        GameTick::Get().Reset();
        GameStateStack::Get().Reset();
        DisplaySettings::Get().displayMode = m_displayMode;
    }

    static qzStateTableSourceEntry MovieEntry(uint32_t index) {
        qzStateTableSourceEntry entry = Entry("Intro", kStateKind_Movie);
        std::memcpy(entry.stateData.data() + MovieWorld::kMovieIndexAt, &index, sizeof index);
        return entry;
    }

    int32_t m_displayMode = 0;
};

TEST_F(HostStatesTest, EachKindMakesItsStateObjectOrNone) {
    const struct {
        uint32_t kind;
        uint32_t classId; // 0: no object
    } cases[] = {
        {0, qzClassId::qzWaitState},
        {1, 0},
        {2, qzClassId::qzWorld},
        {3, qzClassId::qzBlankWorld},
        {4, qzClassId::qzProfileActivationState},
        {5, qzClassId::qzStdWorld},
        {6, 0},
        {7, qzClassId::qzQuitScreen},
        {8, qzClassId::TestWorld},
        {9, qzClassId::MovieWorld},
        {11, 0},
        {0xffff, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        qzWorld* world = CreateGameStateByKind(c.kind, nullptr);
        if (c.classId == 0) {
            EXPECT_EQ(world, nullptr);
            continue;
        }
        ASSERT_NE(world, nullptr);
        EXPECT_EQ(world->GetTypeId(), c.classId);
        delete world;
    }
    // Only one main state lives at a time, and it leaves no global behind.
    EXPECT_EQ(TestWorld::Current(), nullptr);
}

TEST_F(HostStatesTest, TypeHashFactoryMakesTheGameWorldsAndLeavesEngineClassesToTheEngine) {
    // The game's factory is the one spawners reach.
    EXPECT_EQ(qzEngineServices::Get().createObjectByTypeHash, &CreateObjectByTypeHash);

    qzWorldRecord record = {};
    const uint32_t index = 1;
    std::memcpy(record.stateData + MovieWorld::kMovieIndexAt, &index, sizeof index);
    qzObject* movie = CreateObjectByTypeHash(qzClassId::MovieWorld, &record, nullptr);
    ASSERT_NE(movie, nullptr);
    for (uint32_t id :
         {qzClassId::MovieWorld, qzClassId::qzWorld, qzClassId::qzGameObject, qzClassId::qzObject})
        EXPECT_TRUE(movie->IsA(id)) << std::hex << id;
    auto* movieWorld = static_cast<MovieWorld*>(movie);
    EXPECT_EQ(movieWorld->MovieIndex(), 1u);
    EXPECT_TRUE(movieWorld->HasMovie());
    EXPECT_STREQ(MovieWorld::MovieName(movieWorld->MovieIndex()), "global:qz");
    // The index travels back with the state data.
    qzWorldRecord back = {};
    movieWorld->FillDescriptor(&back);
    EXPECT_EQ(std::memcmp(back.stateData, record.stateData, sizeof record.stateData), 0);
    delete movie;

    qzObject* main = CreateObjectByTypeHash(qzClassId::TestWorld, nullptr, nullptr);
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->IsA(qzClassId::qzWorld));
    EXPECT_EQ(TestWorld::Current(), main);
    delete main;
    EXPECT_EQ(TestWorld::Current(), nullptr);

    // Engine classes come from the engine's factory: a plain world, the server state.
    for (uint32_t id : {qzClassId::qzWorld, qzClassId::ServerWorld}) {
        qzObject* engineObject = CreateObjectByTypeHash(id, nullptr, nullptr);
        ASSERT_NE(engineObject, nullptr);
        EXPECT_EQ(engineObject->GetTypeId(), id);
        EXPECT_TRUE(engineObject->IsA(qzClassId::qzWorld));
        delete engineObject;
    }
    EXPECT_EQ(CreateObjectByTypeHash(0x12345678u, nullptr, nullptr), nullptr);
}

TEST_F(HostStatesTest, MovieIndicesPastTheTableHaveNoMovie) {
    const struct {
        uint32_t index;
        const char* movie;
        const char* pak;
    } cases[] = {
        {0, "global:movie_qz", "movies.pak"},
        {1, "global:qz", "movies.pak"},
        {2, nullptr, "movies.pak"},
        {3, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        uint8_t data[qzWorld::kStateDataSize] = {};
        std::memcpy(data + MovieWorld::kMovieIndexAt, &c.index, sizeof c.index);
        MovieWorld world(data);
        EXPECT_EQ(world.MovieIndex(), c.index);
        EXPECT_EQ(world.HasMovie(), c.movie != nullptr);
        if (c.movie)
            EXPECT_STREQ(MovieWorld::MovieName(c.index), c.movie);
        else
            EXPECT_EQ(MovieWorld::MovieName(c.index), nullptr);
        if (c.pak)
            EXPECT_STREQ(world.PakName(), c.pak);
        else
            EXPECT_EQ(world.PakName(), nullptr);
    }
}

// Index 5 has no movie; index 0 names one the resources do not hold, which leaves the player ended.
TEST_F(HostStatesTest, MovieStateWithoutAMovieRequestsTheClientOnceAndTheMainStateRuns) {
    for (uint32_t index : {5u, 0u}) {
        SCOPED_TRACE(index);
        qzStateManager::Init();
        qzStateManager::SetTransition(&transition);
        Load({MovieEntry(index), Entry("Client", kStateKind_Test)});
        ASSERT_TRUE(qzStateManager::RequestState(0));
        Settle();
        auto* movie = dynamic_cast<MovieWorld*>(Live());
        ASSERT_NE(movie, nullptr);
        EXPECT_EQ(movie->HasMovie(), index == 0);
        ASSERT_NE(movie->Player(), nullptr);
        EXPECT_TRUE(movie->Player()->Ended());
        qzMovieRenderable* picture = movie->Player()->Renderable();

        // The first update asks; the fade-out keeps the state running for several more frames.
        qzStateManager::Update();
        EXPECT_EQ(movie->ClientRequests(), 1u);
        EXPECT_EQ(qzStateManager::RequestedState(), 1);
        int frames = 0;
        while (qzStateManager::LiveState(0) == movie && frames < 50) {
            qzStateManager::Update();
            ++frames;
            if (qzStateManager::LiveState(0) == movie) {
                EXPECT_EQ(movie->ClientRequests(), 1u);
            }
        }
        ASSERT_GT(frames, 1);
        Settle();
        DropMoviePicture(picture);
        // The movie state cleared the scene layer; the movie layer, drawn over the finished picture,
        // never clears.
        EXPECT_FALSE(qzRenderLayer::FromBit(qzRenderLayer::kBit_Movie)->flags &
                     qzRenderLayer::kFlag_ClearColor);
        auto* main = dynamic_cast<TestWorld*>(Live());
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(TestWorld::Current(), main);
        EXPECT_EQ(qzStateManager::CurrentState(), 1);
        // The handheld game started inside the main state's entry, and each frame runs one tick of it.
        EXPECT_EQ(GameStateStack::Get().Top(), 3);
        const uint32_t host = HostFrameCounter();
        qzStateManager::Update();
        EXPECT_EQ(HostFrameCounter(), host + 1);
        if (held) resources.Release(held);
        held = nullptr;
    }
}

// The start-up as the program runs it on the demo's state table: with "-preview" on the command line the
// profile state hands over to the table's "Preview", a movie state without a movie and without the movie
// pak, which asks for "Client" in its first frame behind the standard black fades; the logo screen and
// the intro never run. Without the word the logo screen follows the profile state as before.
TEST_F(HostStatesTest, ThePreviewWordStartsInTheDemosPreviewWhichGoesOnToTheGameBehindTheBlackFades) {
    // Each request the transition is handed: the state asked for and its three fades.
    struct Request {
        int32_t state;
        StepFade* fades[3];
        uint32_t colour[3];
        int32_t mode[3];
        float duration[3];
    };
    struct RecordingTransition : StepTransition {
        void SetTransitions(qzComponent* fadeOut, qzComponent* hold, qzComponent* fadeIn) override {
            Request request{qzStateManager::RequestedState(), {}, {}, {}, {}};
            qzComponent* given[3] = {fadeOut, hold, fadeIn};
            for (int i = 0; i < 3; ++i) {
                auto* fade = static_cast<StepFade*>(given[i]);
                request.fades[i] = fade;
                request.colour[i] = fade ? fade->colour : 0;
                request.mode[i] = fade ? fade->mode : -1;
                request.duration[i] = fade ? fade->duration : 0.0f;
            }
            requests.push_back(request);
            StepTransition::SetTransitions(fadeOut, hold, fadeIn);
        }
        // The state that became current while the screen was black.
        void Note(const char* what) override {
            if (std::strcmp(what, "commit") == 0) commits.push_back(qzStateManager::RequestedState());
        }
        std::vector<Request> requests;
        std::vector<int32_t> commits;
    };
    const struct {
        const char* name;
        std::vector<const char*> words;
        std::vector<uint32_t> seen;
    } cases[] = {
        {"preview",
         {"-width", "640", "-preview"},
         {qzClassId::qzProfileActivationState, qzClassId::MovieWorld, qzClassId::TestWorld}},
        {"without the word",
         {"-width", "640"},
         {qzClassId::qzProfileActivationState, qzClassId::qzBlankWorld}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qzStateManager::Init();
        RecordingTransition recording;
        qzStateManager::SetTransition(&recording);
        qzStateManager::SetStateFactory(&CreateGameStateByKind);
        bytes = BuildDemoStateTable();
        held = resources.Acquire(qzStateManager::kStateTableName, bytes.data(), uint32_t(bytes.size()));
        ASSERT_TRUE(qzStateManager::LoadStateTable());
        qzStateManager::SetActive(true);
        const int32_t preview = qzStateManager::FindState("Preview");
        const int32_t client = qzStateManager::FindState(MovieWorld::kNextState);
        ASSERT_GE(preview, 0);
        ASSERT_GE(client, 0);
        EXPECT_EQ(qzStateManager::GetStateRecord(preview).kind, kStateKind_Movie);
        qzCommandLine::Parse(int(c.words.size()), c.words.data());

        LogCapture log;
        StartStates states;
        std::vector<uint32_t> seen;
        bool previewHadMovie = false, previewHadPak = false;
        qzMovieRenderable* picture = nullptr;
        PushFirstStates();
        // Fewer frames than the logo shows for: only the preview moves on by itself.
        for (int frame = 0; frame < 60; ++frame) {
            states.Update(1.0f / 60.0f);
            qzStateManager::Update();
            const qzWorld* live = Live();
            const uint32_t id = live ? live->GetTypeId() : 0;
            if (id && (seen.empty() || seen.back() != id)) seen.push_back(id);
            if (const auto* movie = dynamic_cast<const MovieWorld*>(live)) {
                previewHadMovie = previewHadMovie || movie->HasMovie();
                previewHadPak = previewHadPak || movie->PakName();
                if (movie->Player()) picture = movie->Player()->Renderable();
            }
        }
        qzCommandLine::Clear();
        DropMoviePicture(picture);
        EXPECT_EQ(seen, c.seen);
        EXPECT_FALSE(qzStateManager::IsSwitching());
        EXPECT_EQ(LinesWith(log, "\"QZSplash\" (kind 3) runs"), c.seen.back() == qzClassId::qzBlankWorld);
        EXPECT_EQ(LinesWith(log, "\"Intro\""), 0);
        if (c.seen.back() == qzClassId::TestWorld) {
            EXPECT_FALSE(previewHadMovie);
            EXPECT_FALSE(previewHadPak) << "the movie pak is not read";
            EXPECT_EQ(qzStateManager::CurrentState(), client);
            EXPECT_EQ(LinesWith(log, "StartStates: state 5 \"Preview\" (kind 9) runs"), 1);
            EXPECT_EQ(LinesWith(log, "MovieWorld: no movie for index 3, on to \"Client\""), 1);
            // "Dev Init", then "Preview", then "Client" once, each committed behind the screen gone black.
            ASSERT_EQ(recording.requests.size(), 3u);
            EXPECT_EQ(recording.requests[1].state, preview);
            const Request& last = recording.requests[2];
            EXPECT_EQ(last.state, client);
            const int32_t modes[3] = {qzStateTransition::kModeFadeOut, qzStateTransition::kModeHold,
                                      qzStateTransition::kModeFadeIn};
            const float durations[3] = {qzStateManager::kFadeSeconds, qzStateManager::kHoldSeconds,
                                        qzStateManager::kFadeSeconds};
            for (int i = 0; i < 3; ++i) {
                SCOPED_TRACE(i);
                ASSERT_NE(last.fades[i], nullptr);
                EXPECT_EQ(last.colour[i], qzStateManager::kFadeColour);
                EXPECT_EQ(last.mode[i], modes[i]);
                EXPECT_EQ(last.duration[i], durations[i]);
            }
            EXPECT_EQ(recording.commits,
                      (std::vector<int32_t>{qzStateManager::FindState("Dev Init"), preview, client}));
        } else {
            EXPECT_EQ(LinesWith(log, "\"Preview\""), 0);
            EXPECT_EQ(qzStateManager::CurrentState(), qzStateManager::FindState("QZSplash"));
        }
        qzStateManager::Init();
        qzStateManager::SetTransition(&transition);
        resources.Release(held);
        held = nullptr;
    }
}

TEST_F(HostStatesTest, EitherSuspendByteStopsTheWholeFrame) {
    TestWorld world(nullptr);
    world.OnEnter();
    const uint32_t host = HostFrameCounter();
    const uint32_t ticks = GameTick::Get().frameCounter;
    for (int byte = 0; byte < 2; ++byte) {
        SCOPED_TRACE(byte);
        world.suspend[byte] = 1;
        world.UpdateState();
        world.UpdateState();
        EXPECT_EQ(HostFrameCounter(), host);
        EXPECT_EQ(GameTick::Get().frameCounter, ticks);
        world.suspend[byte] = 0;
    }
    world.UpdateState();
    EXPECT_EQ(HostFrameCounter(), host + 1);
    EXPECT_EQ(GameTick::Get().frameCounter, ticks + 1);
}

TEST_F(HostStatesTest, DisplayModeChangeReZoomsNextFrameWithoutEasing) {
    TestWorld world(nullptr);
    world.OnEnter();
    GameViewCamera& view = world.ViewCamera();
    const float height = ScreenSize().y;
    EXPECT_FLOAT_EQ(view.zoom, 12224.0f / height);
    EXPECT_TRUE(view.orthographic);
    EXPECT_EQ(world.ActiveCamera(), &view);

    DisplaySettings::Get().displayMode = TestWorld::kOriginalDisplayMode;
    // A suspended frame does not look at the setting.
    world.suspend[1] = 1;
    world.UpdateState();
    EXPECT_FLOAT_EQ(view.zoom, 12224.0f / height);
    world.suspend[1] = 0;
    world.UpdateState();
    EXPECT_FLOAT_EQ(view.zoom, 18368.0f / height);
    EXPECT_FLOAT_EQ(view.targetZoom, view.zoom);
    EXPECT_FALSE(view.IsMoving());

    DisplaySettings::Get().displayMode = 1;
    world.UpdateState();
    EXPECT_FLOAT_EQ(view.zoom, 12224.0f / height);
}

// The frame's pointer as the menus read it: in the handheld's pixels under the window pixel, through
// the view camera (at the window's height it shows 12224 / 64 = 191 rows, 287 in "Original"). A window
// of another shape than the back buffer shows the picture with bars of its own.
class HostPointerTest : public HostStatesTest {
protected:
    void SetUp() override {
        HostStatesTest::SetUp();
        Layer2DState::Get().pointer = {};
        qzUIInput::SetOverride(&m_input);
    }
    void TearDown() override {
        qzUIInput::SetOverride(nullptr);
        Layer2DState::Get().pointer = {};
        HostStatesTest::TearDown();
    }
    // The input of a pointer at window pixel (px, py) of a width x height window, as the engine reads it.
    void PointAt(float px, float py, float width, float height, bool pressed) {
        const Vec3 back = ScreenSize();
        m_input = qzUIInputFrame();
        m_input.backBufferWidth = back.x;
        m_input.backBufferHeight = back.y;
        m_input.pointer = MouseToWorld(2.0f * px / width - 1.0f, 1.0f - 2.0f * py / height, width, height, back.x,
                                       back.y);
        m_input.leftPressed = pressed;
    }

    qzUIInputFrame m_input;
};

TEST_F(HostPointerTest, PointerGivesTheHandheldPixelTheWindowShowsUnderIt) {
    const Vec3 back = ScreenSize();
    struct Case {
        const char* name;
        float width, height; // the window
        int32_t mode;
        float x, y; // the logical point aimed at
    };
    const Case cases[] = {
        {"window as the back buffer, centre", back.x, back.y, 0, 128.5f, 96.5f},
        {"top left pixel", back.x, back.y, 0, 0.5f, 1.5f},
        {"bottom right pixel", back.x, back.y, 0, 255.5f, 190.5f},
        {"on the bar left of the screen", back.x, back.y, 0, -20.5f, 50.5f},
        {"on the bar right of the screen", back.x, back.y, 0, 270.5f, 120.5f},
        {"Stretch", back.x, back.y, 1, 40.5f, 10.5f},
        {"Stretch, right", back.x, back.y, 1, 200.5f, 180.5f},
        {"Original shows more rows", back.x, back.y, 2, 10.5f, 20.5f},
        {"window wider than the picture", 2.0f * back.x, back.y, 0, 30.5f, 160.5f},
        {"window taller than the picture", back.x, 2.0f * back.y, 0, 220.5f, 5.5f},
        {"small window, Stretch", back.x * 0.5f, back.y * 0.75f, 1, 100.5f, 100.5f},
    };
    TestWorld world(nullptr);
    world.OnEnter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplaySettings::Get().displayMode = c.mode;
        const float stretch = c.mode == 1 ? 1.7778f : 1.0f;
        const float rows = (c.mode == 2 ? 18368.0f : 12224.0f) / qzCamera::kPixelsPerUnit;
        // The picture keeps the back buffer's shape inside the window, centred.
        const float pictureHeight = std::min(c.height, c.width * back.y / back.x);
        const float perRow = pictureHeight / rows;
        const float px = c.width * 0.5f + (c.x - 128.0f) * stretch * perRow;
        const float py = c.height * 0.5f + (c.y - 96.0f) * perRow;
        PointAt(px, py, c.width, c.height, true);
        world.UpdateState();
        const Layer2DState::Pointer& pointer = Layer2DState::Get().pointer;
        EXPECT_EQ(pointer.pressed, 1);
        EXPECT_EQ(pointer.x, int32_t(std::floor(c.x)));
        EXPECT_EQ(pointer.y, int32_t(std::floor(c.y)));
    }
}

// A pointer on the window's own bars lands on the picture's edge: 95.5 rows above and below the
// centre, 95.5 x 16/9 columns beside it (fewer stretched).
TEST_F(HostPointerTest, PointerOnTheWindowsBarsTakesThePicturesEdge) {
    const Vec3 back = ScreenSize();
    ASSERT_FLOAT_EQ(back.x / back.y, 1920.0f / 1080.0f);
    const float halfColumns = 95.5f * 16.0f / 9.0f;
    struct Case {
        const char* name;
        float width, height, px, py;
        int32_t mode;
        int32_t x, y;
    };
    const Case cases[] = {
        {"top bar", back.x, back.y * 4.0f / 3.0f, back.x * 0.5f, 10.0f, 0, 128, 0},
        {"bottom bar", back.x, back.y * 4.0f / 3.0f, back.x * 0.5f, back.y * 4.0f / 3.0f - 1.0f, 0, 128, 191},
        {"left bar", back.x * 4.0f / 3.0f, back.y, 5.0f, back.y * 0.5f, 0, int32_t(std::floor(128.0f - halfColumns)),
         96},
        {"left bar, Stretch", back.x * 4.0f / 3.0f, back.y, 5.0f, back.y * 0.5f, 1,
         int32_t(std::floor(128.0f - halfColumns / 1.7778f)), 96},
    };
    TestWorld world(nullptr);
    world.OnEnter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplaySettings::Get().displayMode = c.mode;
        PointAt(c.px, c.py, c.width, c.height, false);
        world.UpdateState();
        EXPECT_EQ(Layer2DState::Get().pointer.pressed, 0);
        EXPECT_EQ(Layer2DState::Get().pointer.x, c.x);
        EXPECT_EQ(Layer2DState::Get().pointer.y, c.y);
    }
}

// Pressed holds for the frame the button went down; the place follows the pointer every frame; a
// suspended frame reads nothing.
TEST_F(HostPointerTest, PressLastsOneFrameAndThePlaceFollowsThePointer) {
    const Vec3 back = ScreenSize();
    TestWorld world(nullptr);
    world.OnEnter();
    PointAt(back.x * 0.5f, back.y * 0.5f, back.x, back.y, true);
    world.UpdateState();
    EXPECT_EQ(Layer2DState::Get().pointer.pressed, 1);
    EXPECT_EQ(Layer2DState::Get().pointer.x, 128);
    EXPECT_EQ(Layer2DState::Get().pointer.y, 96);

    PointAt(back.x * 0.5f, back.y * 0.25f, back.x, back.y, false);
    world.suspend[0] = 1;
    world.UpdateState();
    EXPECT_EQ(Layer2DState::Get().pointer.pressed, 1);
    EXPECT_EQ(Layer2DState::Get().pointer.y, 96);
    world.suspend[0] = 0;
    world.UpdateState();
    EXPECT_EQ(Layer2DState::Get().pointer.pressed, 0);
    EXPECT_EQ(Layer2DState::Get().pointer.x, 128);
    // 270 window rows above the centre at 1080 / 191 a row: 47.75 rows, y 48.25.
    EXPECT_EQ(Layer2DState::Get().pointer.y, 48);
}

TEST_F(HostStatesTest, MainStateDrawsThroughItsViewCameraAndBatchUntilItGoes) {
    qzRenderList::FreeLayerPools();
    qzRenderList::Init();
    qzRenderLayer* scene = qzRenderLayer::FromBit(qzRenderLayer::kBit_Scene);
    qzRenderLayer* lit = qzRenderLayer::FromBit(qzRenderLayer::kBit_LitScene);
    qzRenderLayer* ui = qzRenderLayer::FromBit(qzRenderLayer::kBit_UserInterface);
    ASSERT_TRUE(scene && lit && ui);
    const uint32_t uiCount = ui->RenderableCount();
    qzCamera* const defaultCamera = scene->GetCamera();
    {
        TestWorld world(nullptr);
        world.OnEnter();
        EXPECT_EQ(scene->GetCamera(), &world.ViewCamera());
        EXPECT_EQ(lit->GetCamera(), &world.ViewCamera());
        ASSERT_NE(world.BatchRenderable(), nullptr);
        EXPECT_EQ(ui->RenderableCount(), uiCount + 2) << "the batch and its cover";
        EXPECT_EQ(SpriteBatchRenderer::Instance(), world.BatchRenderable()->Batch());
        // The batch draws the handheld screen through the view camera, whose orthographic view spans
        // the screen's rows (12224 / 64 = 191 world units) however tall the window is.
        EXPECT_EQ(world.BatchRenderable()->Camera(), &world.ViewCamera());
        EXPECT_EQ(world.BatchCamera(), &world.ViewCamera());
        world.ViewCamera().Update(0.0f);
        EXPECT_NEAR(2.0f / world.ViewCamera().projection.m[1][1], 191.0f, 0.01f);
        EXPECT_NEAR(2.0f / world.ViewCamera().projection.m[0][0], 191.0f * ScreenSize().x / ScreenSize().y,
                    0.01f);
        EXPECT_EQ(world.TargetNode(), world.TrailCamera().FollowNode());
        EXPECT_EQ(world.SceneNode()->GetChildCount(), TestWorld::kNodeCount);
        EXPECT_EQ(world.SceneRootCount(), 1u);
        // Init brought up the UI kit and the game's sound player.
        EXPECT_TRUE(qzUI::IsInitialised());
        ASSERT_NE(world.SoundPlayer(), nullptr);
        EXPECT_EQ(GameSoundPlayer::Current(), world.SoundPlayer());
        // The handheld game's first tick makes its state object, which lives as long as this state.
        world.UpdateState();
        EXPECT_NE(GameTick::Get().current, nullptr);
    }
    EXPECT_EQ(GameTick::Get().current, nullptr);
    EXPECT_EQ(GameStateStack::Get().Count(), 0u);
    EXPECT_FALSE(qzUI::IsInitialised());
    EXPECT_EQ(GameSoundPlayer::Current(), nullptr);
    EXPECT_EQ(scene->GetCamera(), defaultCamera);
    EXPECT_EQ(lit->GetCamera(), defaultCamera);
    EXPECT_EQ(ui->RenderableCount(), uiCount);
    EXPECT_EQ(SpriteBatchRenderer::Instance(), nullptr);

    // A batch that draws through its own renderable already is left with it.
    {
        SpriteBatchRenderer batch;
        SpriteBatchRenderable* own = SpriteBatchRenderable::CreateInUiLayer(batch);
        ASSERT_NE(own, nullptr);
        {
            TestWorld world(nullptr);
            world.OnEnter();
            EXPECT_EQ(world.BatchRenderable(), nullptr);
            EXPECT_EQ(batch.Renderable(), own);
            EXPECT_EQ(ui->RenderableCount(), uiCount + 2) << "the batch and its cover";
            // The pointer is read through the camera that renderable draws with: its layer's, or its own.
            ASSERT_NE(ui->GetCamera(), nullptr);
            ASSERT_NE(ui->GetCamera(), &world.ViewCamera());
            EXPECT_EQ(world.BatchCamera(), ui->GetCamera());
            qzCamera ownCamera;
            own->SetCamera(&ownCamera);
            EXPECT_EQ(world.BatchCamera(), &ownCamera);
            own->SetCamera(nullptr);
        }
        EXPECT_EQ(batch.Renderable(), own);
        delete own;
    }
    qzRenderList::FreeLayerPools();
}

// The trailing camera stands back from its node by its distance plus three times the node's motion,
// raised by a tenth of that.
TEST(Camera3DTest, StandsBackFurtherWhileTheNodeMoves) {
    qzEntity node;
    Camera3D camera;
    camera.SetFollowNode(&node);
    const float lift = std::sqrt(1.0f + 0.01f);
    camera.Update(1.0f / 60.0f);
    EXPECT_NEAR((camera.eye - Vec3{}).Length(), Camera3D::kDistance * lift, 1e-4f);
    node.SetPosition({1.0f, 0.0f, 0.0f});
    camera.Update(1.0f / 60.0f);
    EXPECT_NEAR((camera.eye - Vec3{1.0f, 0.0f, 0.0f}).Length(), (3.0f + Camera3D::kDistance) * lift, 1e-4f);
    // The view looks from the eye towards the node's side: the node lies in front of it.
    EXPECT_GT(camera.view.TransformPoint({1.0f, 0.0f, 0.0f}).z, 0.0f);
}

TEST(GameViewCameraTest, MovesEaseOverAClampedDurationAndSnapEndsThem) {
    const struct {
        float distance;
        float duration;
    } cases[] = {{5.0f, 0.5f}, {100.0f, 2.0f}, {1000.0f, 3.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        GameViewCamera from, camera;
        from.Init();
        camera.Init();
        camera.minZoom = 0.0001f;
        camera.maxZoom = 1000.0f;
        from.position = {c.distance, 0.0f, 0.0f};
        from.zoom = 2.0f;
        camera.targetEye = kZeroVector;
        camera.targetZoom = 1.0f;
        camera.StartMoveFrom(from);
        EXPECT_FLOAT_EQ(camera.duration, c.duration);
        EXPECT_TRUE(camera.IsMoving());
        camera.Update(c.duration * 0.5f);
        EXPECT_TRUE(camera.IsMoving());
        EXPECT_GT(camera.position.x, 0.0f);
        EXPECT_LT(camera.position.x, c.distance);
        EXPECT_GT(camera.zoom, 1.0f);
        EXPECT_LT(camera.zoom, 2.0f);
        camera.Update(c.duration);
        EXPECT_FALSE(camera.IsMoving());
        EXPECT_FLOAT_EQ(camera.position.x, 0.0f);
        EXPECT_FLOAT_EQ(camera.zoom, 1.0f);
        // The eye stands back along the direction by the follow distance times the zoom.
        const Vec3 back = camera.position - camera.eye;
        EXPECT_NEAR(back.Length(), GameViewCamera::kFollowDistance, 1e-3f);

        camera.StartMoveFrom(from);
        camera.SnapToTarget();
        EXPECT_FALSE(camera.IsMoving());
        EXPECT_EQ(camera.position, camera.targetEye);
    }
}

TEST(GameViewCameraTest, SphereInViewAllowsTheMarginOutsideEachPlane) {
    GameViewCamera camera;
    camera.Init();
    camera.orthographic = true;
    camera.direction = {0.0f, 0.0f, 1.0f};
    camera.zoom = 64.0f; // a pixel a unit: the screen's width in pixels across
    camera.nearDistance = 0.0f;
    camera.farDistance = 1000.0f;
    camera.Update(0.0f);
    camera.UpdateMatrices(0, 0);
    const float edge = ScreenSize().x / 2.0f;
    const float z = camera.position.z + 10.0f;
    const struct {
        float x, a, b, scale;
        bool inView;
    } cases[] = {
        {0.0f, 0.0f, 0.0f, 1.0f, true},
        {edge - 0.5f, 0.0f, 0.0f, 1.0f, true},
        // Two units past the right edge: in with a radius of three, out with one unless scaled up.
        {edge + 2.0f, 3.0f, 3.0f, 1.0f, true},
        {edge + 2.0f, 1.0f, 1.0f, 1.0f, false},
        {edge + 2.0f, 1.0f, 1.0f, 3.0f, true},
        {-edge - 2.0f, 1.0f, 1.0f, 1.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(camera.IsSphereInView(c.x, 0.0f, z, c.a, c.b, c.scale), c.inView);
    }
}

} // namespace
