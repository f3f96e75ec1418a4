// The demo's creatures on the handheld path (the program shows the lit ones, DemoCreatures): the demo
// sprite sheet drawn through the sprite batch in two rows of its palette, one stepping in place and one
// walking to and fro, on the handheld screen (256 x 192 pixels) fitted to the back buffer's height. There is
// no game tick yet: the creatures are queued when the scene layer records, which comes before the
// user-interface layer records the batch. Engine thread only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/render/qzCamera.h"
#include "engine/render/qzRenderable.h"
#include "game/gfx/SpriteGraphic.h"

class SpriteBatchRenderable;
class SpriteBatchRenderer;

class DemoSprite : public qzRenderable {
public:
    static constexpr const char* kSheetName = "autoload:demosprite.an4";
    static constexpr const char* kPaletteName = "autoload:demosprite.pal";
    // Engine frames per animation frame.
    static constexpr uint32_t kFramesPerStep = 8;
    // The creatures' origin (the centre under their feet) in handheld pixels: the first stands at
    // kStandX, the second walks between kWalkLeft and kWalkRight, a pixel a frame.
    static constexpr int32_t kGroundY = 120;
    static constexpr int32_t kStandX = 96;
    static constexpr int32_t kWalkLeft = 128, kWalkRight = 208;
    // The handheld screen's height, shown over the back buffer's.
    static constexpr float kScreenHeight = 192.0f;

    explicit DemoSprite(const char* sheetName = kSheetName, const char* paletteName = kPaletteName);
    // Leaves the scene.
    ~DemoSprite() override;
    DemoSprite(const DemoSprite&) = delete;
    DemoSprite& operator=(const DemoSprite&) = delete;

    // Binds the sheet and the palette through the resource manager (engine service 9); takes the
    // sprite batch, making one with its end-of-frame clear when there is none, and gives it a renderable
    // in the user-interface layer that draws through the demo's camera when it has none; joins the scene
    // layer. False, with a log line and nothing kept, when a resource or a layer is missing. Adding
    // twice changes nothing.
    bool AddToScene();
    // Leaves every layer, lets go of the batch (deleting what it made of it) and of the sheet and palette.
    void RemoveFromScene();
    bool IsAdded() const { return m_batch != nullptr; }

    // Queues this frame's creatures into the batch, then moves the animation and the walk on a frame.
    void QueueFrame();
    // The scene layer's recording: queues the frame; draws nothing itself.
    void Draw(qzRenderLayer& layer, qzRenderContext& context) override;

    // The camera the batch's renderable draws through (refreshed by QueueFrame).
    const qzCamera& ScreenCamera() const { return m_camera; }
    SpriteBatchRenderer* Batch() const { return m_batch; }
    const SpriteGraphic& Graphic() const { return m_graphic; }
    // Frames queued since AddToScene.
    uint32_t Tick() const { return m_tick; }
    // Where the walker is this frame (handheld pixels) and whether it faces left.
    int32_t WalkerX() const;
    bool WalkerFacesLeft() const;

    // The game's creatures, added with the backdrop at init and removed at shutdown.
    static void Install();
    static void Uninstall();

private:
    void UpdateCamera();

    std::string m_sheetName;
    std::string m_paletteName;
    SpriteGraphic m_graphic;
    qzCamera m_camera;
    SpriteBatchRenderer* m_batch = nullptr;
    SpriteBatchRenderer* m_ownBatch = nullptr;        // made here, deleted here
    SpriteBatchRenderable* m_ownRenderable = nullptr; // made here, deleted here
    uint32_t m_tick = 0;
};
