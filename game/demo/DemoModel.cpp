/*
 * Shows a turning model with two lights of its own. AddToScene loads the model, claims the light
 * slots and joins the scene layer; each recording then calls Draw, which turns the model by a
 * fixed angle. RemoveFromScene gives back both the model and the lights, and the destructor relies
 * on it.
 */
#include "game/demo/DemoModel.h"

#include <cmath>

#include "engine/object/qzModel.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"

namespace {

DemoModel* g_installed = nullptr;

// World units of the default screen camera (64 pixels a unit): above the creatures, who stand about two
// units below the centre, the standing one on the left and the walker to the right.
constexpr Vec3 kModelAt = {0.0f, 1.0f, 0.0f};
constexpr Vec3 kRedAt = {-2.5f, -0.5f, -2.0f};
constexpr Vec3 kBlueAt = {2.5f, -0.5f, -2.0f};
constexpr float kLightRadius = 5.0f;
constexpr float kAmbient[4] = {0.2f, 0.2f, 0.25f, 1.0f};

} // namespace

DemoModel::DemoModel() : qzRenderable(0) {}

DemoModel::~DemoModel() {
    RemoveFromScene();
}

bool DemoModel::AddToScene() {
    qzRenderLayer* scene = qzRenderList::Layer(qzRenderLayer::kBit_Scene);
    if (!scene) return false;
    // A second call keeps the loaded model and its lights and goes straight to the layer.
    if (!m_model) {
        m_model = std::make_unique<qzModel>(kModelName, nullptr, nullptr);
        if (m_model->MeshCount() == 0) {
            m_model.reset();
            return false;
        }
        m_model->position = kModelAt;
        const float red[4] = {1.0f, 0.25f, 0.2f, 0.0f}, blue[4] = {0.2f, 0.4f, 1.0f, 0.0f};
        for (int i = 0; i < 2; ++i) {
            // The flag is set only when Set succeeded, as the slot index is used to reach it.
            if (qzLightTable::Set(&m_lights[i], kLightRadius, i ? kBlueAt : kRedAt, i ? blue : red))
                qzLightTable::Get().flags[m_lights[i].index] |= qzLightTable::kFlag_On;
        }
        for (qzMeshRenderable* mesh = m_model->FirstGroup().meshes; mesh; mesh = mesh->next)
            for (int c = 0; c < 4; ++c) mesh->receiver.ambientOverride[c] = kAmbient[c];
        m_model->Update(0.0f);
    }
    return scene->Add(this);
}

void DemoModel::RemoveFromScene() {
    RemoveFromAllLayers();
    m_model.reset();
    for (qzLightTable::SlotRef& light : m_lights) {
        qzLightTable::Free(light.index);
        // Forgotten at once, so that a second RemoveFromScene, such as the destructor's, does not
        // name a slot that may hold another light by then.
        light.index = -1;
    }
}

void DemoModel::Draw(qzRenderLayer&, qzRenderContext&) {
    if (!m_model) return;
    // About 314 frames make a full turn. The wrap causes no jump: the half angle flips the
    // quaternion's sign, which is the same rotation.
    m_angle = std::fmod(m_angle + kTurn, 6.2831853f);
    // A turn about y, tipped towards the viewer about x.
    const Quat spin = {0.0f, std::sin(m_angle * 0.5f), 0.0f, std::cos(m_angle * 0.5f)};
    // Quaternions take half the angle, so 0.2 here tips the model by 0.4 radians, about 23
    // degrees.
    const Quat tip = {std::sin(0.2f), 0.0f, 0.0f, std::cos(0.2f)};
    m_model->rotation = Quat::Multiply(tip, spin);
    m_model->Update(1.0f / 60.0f);
}

void DemoModel::Install() {
    if (g_installed) return;
    g_installed = new DemoModel();
    if (!g_installed->AddToScene()) {
        // Also covers a layer that refused the model after loading: the destructor frees the model
        // and lights.
        delete g_installed;
        g_installed = nullptr;
    }
}

void DemoModel::Uninstall() {
    delete g_installed;
    g_installed = nullptr;
}
