// A menu screen's scene: layers drawn under the sprites, and a camera it owns, stepped and shaken with
// the frame.
#pragma once

#include <memory>

#include "game/gfx/Camera2D.h"
#include "game/gfx/LayerEntity2D.h"
#include "game/gfx/Scene2D.h"

class MenuScene2D : public Scene2D {
public:
    MenuScene2D() : camera(std::make_unique<Camera2D>()) {}
    // The camera goes first, then every layer, then the base.
    ~MenuScene2D() override;

    void UpdateCamera() override;
    void ApplyCameraShake() override;
    void UpdateLate() override;
    void DrawLayers() override;
    void EndDraw() override;
    // Lets the camera go without deleting it (its new owner keeps it).
    virtual Camera2D* DetachCamera() { return camera.release(); }

    ObjectList2D layers;
    std::unique_ptr<Camera2D> camera;
};
