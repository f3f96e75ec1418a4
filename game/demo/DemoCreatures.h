// The demo's creatures as lit sprite quads: two animation instances of the demo data's creature bank
// in the scene layer, one stepping in place on the left and one walking to and fro on the right, where
// the demo model's red and blue lights fall. Their light receivers take the light manager's lights
// under a dim ambient of their own, so that the lights' colours show on them. Positions are handheld
// pixels (a 256 x 192 screen) laid over world units as a 1080-row back buffer shows the screen's
// height. There is no game tick yet: the creatures move on when the scene layer records. Engine
// thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/qzMath.h"
#include "engine/render/qzRenderable.h"

class qzAnimInstance;

class DemoCreatures : public qzRenderable {
public:
    static constexpr const char* kBankName = "autoload:democreature.anb";
    // The creatures' origin (the centre under their feet) in handheld pixels: the first stands at
    // kStandX, the second walks between kWalkLeft and kWalkRight, a pixel a frame.
    static constexpr int32_t kGroundY = 120;
    static constexpr int32_t kStandX = 96;
    static constexpr int32_t kWalkLeft = 128, kWalkRight = 208;
    static constexpr int32_t kSide = 32; // the creature's picture, in handheld pixels
    // World units a handheld pixel: 1080 back-buffer rows over the screen's 192, at 64 pixels a unit.
    static constexpr float kUnitsPerPixel = 1080.0f / 192.0f / 64.0f;
    static constexpr float kAmbient[4] = {0.3f, 0.3f, 0.35f, 1.0f};

    explicit DemoCreatures(const char* bankName = kBankName);
    // Leaves the scene.
    ~DemoCreatures() override;
    DemoCreatures(const DemoCreatures&) = delete;
    DemoCreatures& operator=(const DemoCreatures&) = delete;

    // Plays the two animations of the bank, lit, in the scene layer, and joins it to move them on.
    // False, with a log line and nothing kept, without the scene layer or the bank's animations.
    // Adding twice changes nothing.
    bool AddToScene();
    void RemoveFromScene();
    bool IsAdded() const { return m_stander != nullptr; }

    // Places the creatures for this frame, then moves the animations and the walk on a frame.
    void Step();
    // The scene layer's recording: Step; draws nothing itself.
    void Draw(qzRenderLayer& layer, qzRenderContext& context) override;

    // The centre of a creature whose feet stand at handheld pixel (x, y), in world units.
    static Vec3 WorldCentre(int32_t x, int32_t y);

    qzAnimInstance* Stander() const { return m_stander.get(); }
    qzAnimInstance* Walker() const { return m_walker.get(); }
    // Frames stepped since AddToScene.
    uint32_t Tick() const { return m_tick; }
    // Where the walker is this frame (handheld pixels) and whether it faces left.
    int32_t WalkerX() const;
    bool WalkerFacesLeft() const;

    // The game's creatures, added with the backdrop at init and removed at shutdown.
    static void Install();
    static void Uninstall();

private:
    // Both creatures where this frame has them, their animations moved on by step.
    void Place(float step);

    std::string m_bankName;
    std::unique_ptr<qzAnimInstance> m_stander;
    std::unique_ptr<qzAnimInstance> m_walker;
    uint32_t m_tick = 0;
};
