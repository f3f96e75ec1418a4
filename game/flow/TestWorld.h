// The main game state: one engine world that hosts the whole handheld game. It owns the three
// cameras (the game view camera draws; the trailing and orbit cameras are there for looking around),
// a scene node with 65 spinning nodes whose first is the cameras' target, the sprite batch's
// renderable in the user-interface layer and a scene root of its own. Each engine frame it runs one
// tick of the handheld game (RunHandheldFrame). One instance at a time; engine thread only.
#pragma once

#include <cstdint>

#include "engine/object/qzEntity.h"
#include "engine/object/qzWorld.h"
#include "game/gfx/Camera3D.h"
#include "game/gfx/FreeLookCamera.h"
#include "game/gfx/GameViewCamera.h"

class GameSoundPlayer;
class qzCamera;
class qzSceneRoot;
class SpriteBatchRenderable;
class SpriteBatchRenderer;

// A node under the main state's scene node: its three turn rates die away each frame and, while it
// is enabled, the sticks turn it.
class TestWorldNode : public qzEntity {
public:
    static constexpr float kDecayPerStep = 57.0f;

    TestWorldNode(qzGameObject* parent, qzSceneRoot* sceneRoot) : qzEntity(parent, sceneRoot) {}
    void Update(float step) override;

    bool enabled = false;
    float rates[3] = {};
    float coefficients[3] = {0.1f, 0.1f, 0.1f};
};

class TestWorld : public qzWorld {
    QZ_OBJECT_CLASS(TestWorld, qzWorld, qzClassId::TestWorld)

public:
    static constexpr uint32_t kNodeCount = 65;
    static constexpr const char* kWarmAsset = "global:tavinka.anm";
    static constexpr const char* kTitleEffectBank = "fx_title_screen.pfb";
    // How long entering waits for the effect banks before it builds without the missing ones.
    static constexpr int kBankWaitMs = 5000;
    static constexpr float kZoomNumerator = 12224.0f;
    static constexpr float kOriginalZoomNumerator = 18368.0f;
    static constexpr int32_t kOriginalDisplayMode = 2;
    static constexpr float kMinZoom = 0.0001f;
    static constexpr float kMaxZoom = 1000.0f;
    static constexpr float kAmbient = 0.25f;
    static constexpr uint32_t kClearColor = 0xff000000u;
    static constexpr float kDistanceStep = 0.05f;
    static constexpr float kUiWidth = 1920.0f;
    static constexpr float kUiHeight = 1080.0f;

    TestWorld();
    explicit TestWorld(const uint8_t* stateData);
    // Everything OnEnter made goes, the layers get their default cameras back, the global clears.
    ~TestWorld() override;

    // The render layers take the view camera, the nodes and the sprite batch's renderable are made,
    // the preload table is read, then Init.
    void OnEnter() override;
    // Nothing while a suspend byte is set; else zoom, cameras, the node tree, the world's update and
    // one handheld frame.
    void UpdateState() override;

    // The handheld game's start: suspend byte 0 cleared, the UI kit at 1920 x 1080 over the window, the
    // game's sound player, fades reset, GameStart.
    void Init();
    // The zoom that fits the handheld screen to the window's height in the display mode.
    static float ZoomFor(int32_t displayMode);
    // Re-zooms the view camera when the display mode has changed since the last look.
    void UpdateZoomLimit();

    // The live instance, or none.
    static TestWorld* Current();

    // Either set, the frame does nothing.
    uint8_t suspend[2] = {0, 0};

    GameViewCamera& ViewCamera() { return m_gameView; }
    Camera3D& TrailCamera() { return m_camera3D; }
    FreeLookCamera& OrbitCamera() { return m_freeLook; }
    qzCamera* ActiveCamera() const { return m_viewCamera; }
    // The camera the sprite batch draws the handheld screen through: the view camera through this
    // state's renderable, a renderable's own camera, else the user-interface layer's.
    qzCamera* BatchCamera() const;
    qzEntity* SceneNode() { return &m_sceneNode; }
    TestWorldNode* TargetNode() const { return m_nodes[0]; }
    SpriteBatchRenderable* BatchRenderable() const { return m_renderable; }
    qzSceneRoot* WorldRoot() const { return m_worldRoot; }
    GameSoundPlayer* SoundPlayer() const { return m_soundPlayer; }

private:
    void Construct();

    qzEntity m_sceneNode;
    FreeLookCamera m_freeLook;
    Camera3D m_camera3D;
    GameViewCamera m_gameView;
    qzCamera* m_viewCamera = nullptr;
    TestWorldNode* m_nodes[kNodeCount] = {};
    qzSceneRoot* m_worldRoot = nullptr;
    SpriteBatchRenderer* m_batch = nullptr;
    bool m_ownsBatch = false;
    SpriteBatchRenderable* m_renderable = nullptr;
    GameSoundPlayer* m_soundPlayer = nullptr;
    int32_t m_seenDisplayMode = -1;
    // Goes before the world's particle manager.
};

// The per-frame tail of the main state: the current handheld state's pre-frame hook, the host frame
// counter, one game tick, then the UI root's frame (tree, pointer, navigation) while the kit is up.
void RunHandheldFrame(float step);
// Frames RunHandheldFrame has run.
uint32_t HostFrameCounter();
