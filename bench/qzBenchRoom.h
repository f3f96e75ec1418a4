// A benchmark's run of the demo's busiest room, the second arena, played in process through the game's
// own flow: a fresh file started into the room's arrival, then frames of a fixed pattern of keys. Each
// frame is what the engine thread does (the main state's update with the game tick, the render list's
// culling and recording) and then what the render thread does with the recorded frame (the commands
// executed on the device, the frame's end and present), one after the other on the benchmark's thread.
// The device is the fake one, or with a window the real one drawing into it. The data is the
// demo data folder the build makes, its paks read into memory; the sound system is not started.
#pragma once

#include <algorithm>
#include <bit>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/qzBenchSpriteData.h"
#include "engine/app/qzEngine.h"
#include "engine/app/qzGameCallbacks.h"
#include "engine/core/qzAllocator.h"
#include "engine/core/qzMessageQueue.h"
#include "engine/render/qzAnimBank.h"
#include "engine/render/qzAnimPage.h"
#include "engine/render/qzDefaultCamera.h"
#include "engine/render/qzGpuResources.h"
#include "engine/render/qzLightManager.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzRenderTargetTable.h"
#include "engine/render/qzRenderThread.h"
#include "engine/render/qzShaderTable.h"
#include "engine/render/qzTextureCache.h"
#include "engine/render/qzTransformStack.h"
#include "game/core/AssetNameTable.h"
#include "game/core/GameRandom.h"
#include "game/core/PlayerGlobals.h"
#include "game/flow/GameStateFactory.h"
#include "game/flow/LevelClasses.h"
#include "game/flow/TestWorld.h"
#include "game/flow/WorldStateWrapper.h"
#include "game/gfx/EntityList2D.h"
#include "game/gfx/GuiFontRegistry.h"
#include "game/gfx/ScreenFade.h"
#include "game/player/PlayerForms.h"
#include "game/progress/AchievementTable.h"
#include "game/progress/GameData.h"
#include "game/ui/MenuServices.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"
#include "game/world/GameEntity.h"
#include "game/world/GameStateStack.h"
#include "game/world/GameTick.h"
#include "game/world/PlayerFormManager.h"
#include "game/world/ScriptManager.h"
#include "sys/os/os.h"
#include "tools/qzDemoLevel.h"

namespace bench_room {

constexpr uint8_t kLevelArea = 21; // the demo level's area state
// Frames a start may take: the title's fade, the switch into the level and the level's fade-in.
constexpr int kStartFrames = 600;
// The frames timed: every run plays the same ones, long enough to meet every enemy of the room.
constexpr int kFrames = 1200;
constexpr uint32_t kSeed = 54;

// The data folder's paks the level, the heroine, the HUD and the renderer read; with movies, the intro's
// too.
inline std::vector<std::pair<std::string, std::vector<uint8_t>>> DataPaks(bool movies = false) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> paks;
    for (const char* name : {"autoload.pak", "global.pak", qzShaderTable::kPakName, "movies.pak"}) {
        if (!movies && std::string(name) == "movies.pak") continue;
        std::ifstream file(std::string(QZ_DEMO_DATA) + "/" + name, std::ios::binary);
        paks.emplace_back(name, std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {}));
    }
    return paks;
}

// A fixed pattern over 100 frames so that she works her way through the room while blows land, shots
// fly and effects play: 60 frames' run right with two jumps (over the kerb and the pool), two lashes,
// 10 frames back to the left.
inline ButtonInput g_input;
inline bool PatternInput(ButtonInput& out) {
    out = g_input;
    return true;
}
inline void SetPattern(uint32_t frame) {
    constexpr uint32_t kJump = 7, kAttack = 0; // the actions the tick maps to the jump and attack buttons
    const uint32_t t = frame % 100;
    g_input = {};
    if (t < 60) g_input.stickX = 1.0f;
    if (t >= 85 && t < 95) g_input.stickX = -1.0f;
    g_input.held[kJump] = (t >= 10 && t < 24) || (t >= 40 && t < 54);
    g_input.held[kAttack] = t == 62 || t == 63 || t == 76 || t == 77;
}

class qzBenchRoom {
public:
    // With a window (made for OpenGL) the frames draw on the real device in it. Without enterRoom the game
    // is set up but no state runs: the caller shows its screens and starts a level itself.
    explicit qzBenchRoom(SDL_Window* window = nullptr, bool enterRoom = true)
        : data(DataPaks(!enterRoom), window) {
        for (const auto& [name, bytes] : data.files) ok = ok && !bytes.empty();
        InitMemoryPools();
        engine = std::make_unique<qzEngine>();
        engine->SetFixedStep(true, 1.0f / 60.0f);
        // Frames go as fast as they are made: the device's pacing is waiting, not work; and clearing and
        // copying pixels is the GPU's work.
        data.device.frameRateMode = 0;
        data.control.writePixels = false;
        renderThread = std::make_unique<qzRenderThread>();
        qzRenderList::FreeLayerPools();
        qzRenderList::Init();
        qzTransformStack::Reset();
        ok = ok && data.ok && qzShaderTable::Load(&data.resources, data.device.Device(), nullptr);
        qzGpuResources::CreateAll();
        if (!ok) return;
        // The game's classes, as the program installs them.
        InstallGameStateFactories();
        PlayerForms::Install();
        InstallLevelClasses();
        GameTick::Get().Reset();
        GameTick::Get().SetInputMap(nullptr);
        GameTick::Get().SetInputSource(&PatternInput);
        GameStateStack::Get().Reset();
        ScreenFade::Get().Reset();
        if (!enterRoom) return;
        EnterTitle();
        ok = Start();
    }

    // The main game state's world entered: the title screen.
    void EnterTitle() {
        world = std::make_unique<TestWorld>(nullptr);
        world->OnEnter();
    }
    ~qzBenchRoom() {
        world.reset();
        GuiFontRegistry::Destroy();
        GameTick::Get().SetInputSource(nullptr);
        GameTick::Get().Reset();
        GameStateStack::Get().Reset();
        ScreenFade::Get().Reset();
        AchievementTable::Shutdown();
        PlayerLiveForm = PlayerTargetForm = 0;
        // The classes go too: other benchmarks install their own.
        PlayerFormManager::InstallFactory(nullptr);
        ScriptManager::InstallMaker(nullptr);
        EntityFactory::ClearRegistry();
        GameEntity::s_createDrop = nullptr;
        RenderFrames();
        qzAnimBank::PumpPageLoads();
        qzAnimPage::ReleaseQuadIndexBuffer();
        qzGpuResources::ReleaseAll();
        qzShaderTable::ReleaseAll(data.device.Device());
        if (qzRenderTargetTable* targets = qzRenderTargetTable::Instance())
            targets->Release(data.device.Device());
        qzRenderList::FreeLayerPools();
        renderThread.reset();
        engine.reset();
    }
    qzBenchRoom(const qzBenchRoom&) = delete;
    qzBenchRoom& operator=(const qzBenchRoom&) = delete;

    // The level's environment while the level state runs.
    EnvBase* Level() const {
        auto* state = dynamic_cast<WorldStateWrapper*>(GameTick::Get().current.get());
        return state ? state->World().env.get() : nullptr;
    }

    // A fresh file standing at the room's arrival, through the state switch a file start takes, until
    // the level's fade-in is over; false when the level never ran.
    bool Start() { return StartAt(kLevelArea, demo_level::kSceneName, 1, demo_level::kSecondArenaStart); }

    // A fresh file standing at a door's arrival in a level of an area state, until the level's fade-in
    // is over; false when the level never ran.
    bool StartAt(uint8_t area, const char* scene, uint8_t playfield, uint8_t door) {
        GameData& data = GameData::Get();
        bool asked = false;
        for (int frame = 0; frame < kStartFrames; ++frame) {
            if (!asked && !GameStateStack::Get().busy) {
                data.ClearSlot(0);
                data.SetCurrentSlot(0);
                GameLocation location = data.Location();
                location.levelIndex = uint8_t(AssetNameTable::Find(scene));
                location.playfield = playfield;
                location.room = door;
                location.x = location.y = GameData::kUnsetCoordinate;
                data.SetLocation(location);
                data.MarkSlotStarted();
                // Every start plays the same frames.
                GameSrand(kSeed);
                // A fresh file's heroine: whole, in her human form, whatever the last run left.
                PlayerSharedHealth = data.Health();
                PlayerLiveForm = PlayerTargetForm = 0;
                asked = Menu::RequestState(area);
            }
            g_input = {};
            const bool before = Level() != nullptr;
            Frame();
            const EnvBase* env = Level();
            if (!before && env) loadFrame = int(renderSeconds.size()) - 1;
            if (asked && !GameStateStack::Get().busy && env && env->player && env->player->form &&
                env->fadeState == EnvBase::kFade_Idle)
                return true;
        }
        return false;
    }

    // The records of the room whose enemies stand alive in the playfield, as bits (one enemy for each
    // record at most); with dead, whether one of its enemies lies dead there.
    uint32_t EnemiesOfTheRoom(bool* dead = nullptr) const {
        EnvBase* env = Level();
        EntityLayer* playfield = env ? env->GetCurrentPlayfield() : nullptr;
        const EntityList2D* list = playfield ? playfield->GetList(kEntityList_Enemies) : nullptr;
        uint32_t met = 0;
        for (const Entity2D* e = list ? list->head : nullptr; e; e = e->next) {
            const auto* enemy = dynamic_cast<const GameEntity*>(e);
            if (!enemy) continue;
            for (size_t i = 0; i < std::size(demo_level::kSecondArenaObjects); ++i) {
                if (met & (1u << i) || demo_level::kSecondArenaObjects[i].type != enemy->objectType) continue;
                if (enemy->health == 0 && dead) *dead = true;
                if (enemy->health != 0) met |= 1u << i;
                break;
            }
        }
        return met;
    }

    // The game from its start again, the old level gone first, then the room's arrival as before.
    bool Restart() {
        GameTick::Get().Reset();
        GameStateStack::Get().Reset();
        ScreenFade::Get().Reset();
        GameStart();
        return Start();
    }

    // She is in the room and alive.
    bool InTheRoom() const {
        const EnvBase* env = Level();
        return env && env->player && env->player->form &&
               env->currentRoom == int32_t(demo_level::kSecondArenaRoom) &&
               env->player->phase != PlayerFormManager::kPhase_Death;
    }

    // One frame as the engine thread runs it, then as the render thread runs it.
    void Frame() {
        qzTextureCache::Instance().FinishUploads();
        qzDefaultCamera::Get().Update(1.0f / 60.0f);
        GameFrame();
        if (qzWorld* running = screen ? screen : world.get()) running->UpdateState();
        qzRenderList::PrepareFrame();
        qzLightManager::Update();
        engine->DynamicBuffers().Flip();
        qzTextureCache::Instance().FinishUploads();
        qzRenderList::SubmitFrame();
        data.device.FlipUpdateFrameIndex();
        RenderFrames();
    }

    // The render thread's frames: the recorded commands executed on the device.
    void RenderFrames() {
        while (qzMessage* message = renderThread->Queue().TryPop()) {
            const bool frame = message->kind == qzRenderThread::kKind_Frame;
            delete message;
            if (!frame) continue;
            qzRenderDevice& device = data.device;
            device.renderFrameIndex ^= 1u;
            const int64_t start = sys::QueryPerformanceCounter();
            device.BeginFrame();
            qzRenderContext& context = qzRenderContext::Get(device.renderFrameIndex);
            recorded = context.Used();
            context.Execute(device);
            context.Rewind();
            context.Reset();
            device.EndFrame(start);
            device.Present();
            renderSeconds.push_back(float(double(sys::QueryPerformanceCounter() - start) /
                                          double(sys::QueryPerformanceFrequency())));
            // The engine's frame credit, which the end of the frame gave back.
            engine->FrameSemaphore().Wait(0);
        }
    }

    qzBenchSpriteData data;
    std::unique_ptr<qzEngine> engine;
    std::unique_ptr<qzRenderThread> renderThread;
    std::unique_ptr<TestWorld> world;
    // A state shown instead of the main game state's world (the logo, a movie), owned by the caller.
    qzWorld* screen = nullptr;
    bool ok = true;
    uint32_t recorded = 0; // bytes of commands the last frame recorded
    // Seconds each render-thread frame took, in order, and the one in whose engine-thread part the level
    // was loaded (-1 while none was).
    std::vector<float> renderSeconds;
    int loadFrame = -1;
};

} // namespace bench_room
