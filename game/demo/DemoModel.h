// The demo's small lit model and its two coloured lights: a turning octahedron from the demo data's
// model file in the scene layer above the creatures, lit by a red light over the standing creature and
// a blue one over the walker, under a dim ambient of its own so that their colours show. It turns a
// little each frame the scene layer records. Engine thread only.
#pragma once

#include <memory>

#include "engine/render/qzLightTable.h"
#include "engine/render/qzRenderable.h"

class qzModel;

class DemoModel : public qzRenderable {
public:
    static constexpr const char* kModelName = "autoload:demomodel.qz3d";
    // Radians a frame.
    static constexpr float kTurn = 0.02f;

    DemoModel();
    // Leaves the scene and gives the lights back.
    ~DemoModel() override;

    // Loads the model and switches the lights on; false, with the model's log line, without the file.
    bool AddToScene();
    void RemoveFromScene();

    // Turns the model and updates it for the next frame; draws nothing itself.
    void Draw(qzRenderLayer& layer, qzRenderContext& context) override;

    static void Install();
    static void Uninstall();

    qzModel* Model() const { return m_model.get(); }

private:
    std::unique_ptr<qzModel> m_model;
    qzLightTable::SlotRef m_lights[2];
    float m_angle = 0.0f;
};
