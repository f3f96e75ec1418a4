/*
 * Runs two animated sprites from the scene layer's recording. AddToScene creates both instances,
 * checks that their animations were found, lights them and joins the layer; from then on each Draw
 * calls Step, which places the creatures from m_tick and then counts it up. The walker's position
 * and facing are both derived from m_tick, so they cannot drift apart. A failed AddToScene undoes
 * itself through RemoveFromScene, so it can be called again.
 */
#include "game/demo/DemoCreatures.h"

#include "engine/core/qzLog.h"
#include "engine/object/qzAnimInstance.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzSpriteQuadRenderable.h"

namespace {

DemoCreatures* g_installed = nullptr;

constexpr const char* kStand = "stand";
constexpr const char* kWalk = "walk";
// The walker's path: kWalkRight - kWalkLeft pixels there, as many back.
constexpr uint32_t kWalkSpan = DemoCreatures::kWalkRight - DemoCreatures::kWalkLeft;
// The handheld screen's centre.
constexpr float kCentreX = 128.0f, kCentreY = 96.0f;
constexpr float kFrameStep = 1.0f / 60.0f;

} // namespace

DemoCreatures::DemoCreatures(const char* bankName) : qzRenderable(0), m_bankName(bankName ? bankName : "") {}

DemoCreatures::~DemoCreatures() {
    RemoveFromScene();
}

// Handheld y grows downwards and world y upwards, hence the swapped subtraction; half of kSide
// lifts the point from the feet to the centre. (96, 120) gives x = -32 * 0.08789 = -2.8125 and y =
// (96 - 104) * 0.08789 = -0.703.
Vec3 DemoCreatures::WorldCentre(int32_t x, int32_t y) {
    return {(float(x) - kCentreX) * kUnitsPerPixel, (kCentreY - (float(y) - kSide / 2.0f)) * kUnitsPerPixel,
            0.0f};
}

bool DemoCreatures::AddToScene() {
    if (IsAdded()) return true;
    qzRenderLayer* scene = qzRenderList::Layer(qzRenderLayer::kBit_Scene);
    if (!scene) {
        qzPrintf("DemoCreatures::AddToScene(ERROR) : there is no scene layer\n");
        return false;
    }
    m_stander = std::make_unique<qzAnimInstance>(scene);
    m_walker = std::make_unique<qzAnimInstance>(scene);
    m_stander->PlayByName(m_bankName.c_str(), kStand, 1.0f);
    m_walker->PlayByName(m_bankName.c_str(), kWalk, 1.0f);
    // The check for a missing bank or name: the animation pointer tells whether PlayByName found
    // anything.
    if (!m_stander->Playback().animation || !m_walker->Playback().animation) {
        qzPrintf("DemoCreatures::AddToScene(ERROR) : no creatures in \"%s\"\n", m_bankName.c_str());
        RemoveFromScene();
        return false;
    }
    for (qzAnimInstance* creature : {m_stander.get(), m_walker.get()}) {
        qzSpriteQuadRenderable& quad = creature->Quad();
        // Lit, alpha blended around the creature's outline, its pixels kept sharp.
        quad.quadFlags = qzSpriteQuadRenderable::kQuad_Lit | qzSpriteQuadRenderable::kQuad_BlendAlpha |
                         qzSpriteQuadRenderable::kQuad_PointFilter;
        for (int c = 0; c < 4; ++c) quad.receiver.ambientOverride[c] = kAmbient[c];
    }
    m_tick = 0;
    // In the layer from the start, so that the first cull gives the lights their bounds.
    Place(0.0f);
    if (!scene->Add(this)) {
        qzPrintf("DemoCreatures::AddToScene(ERROR) : the scene layer did not take the creatures\n");
        RemoveFromScene();
        return false;
    }
    return true;
}

void DemoCreatures::RemoveFromScene() {
    RemoveFromAllLayers();
    // Dropping the stander also makes IsAdded false, which turns Step into a no-op and lets
    // AddToScene build anew.
    m_stander.reset();
    m_walker.reset();
}

int32_t DemoCreatures::WalkerX() const {
    // The span is 80, so a round trip takes 160 ticks: tick 79 gives 207, tick 80 gives 208 and
    // the turn to the left, tick 159 gives 129 and tick 160 starts again at 128.
    const uint32_t phase = m_tick % (2 * kWalkSpan);
    return phase < kWalkSpan ? kWalkLeft + int32_t(phase) : kWalkRight - int32_t(phase - kWalkSpan);
}

bool DemoCreatures::WalkerFacesLeft() const {
    return m_tick % (2 * kWalkSpan) >= kWalkSpan;
}

void DemoCreatures::Place(float step) {
    const float scale = kUnitsPerPixel * 64.0f; // page pixels are 1/64 of a unit
    m_stander->local.position = WorldCentre(kStandX, kGroundY);
    m_stander->local.scale = {scale, scale, 1.0f};
    m_walker->local.position = WorldCentre(WalkerX(), kGroundY);
    // Turned the way it goes: mirrored in x.
    m_walker->local.scale = {WalkerFacesLeft() ? -scale : scale, scale, 1.0f};
    m_stander->Update(step);
    m_walker->Update(step);
}

void DemoCreatures::Step() {
    if (!IsAdded()) return;
    // Placed before the tick moves on, so the first Step shows tick 0; after Step, WalkerX already
    // gives the next frame's position.
    Place(kFrameStep);
    ++m_tick;
}

void DemoCreatures::Draw(qzRenderLayer&, qzRenderContext&) {
    // The step is a fixed 1/60 s per recording, so the creatures' speed follows how often the
    // layer records.
    Step();
}

void DemoCreatures::Install() {
    if (g_installed) return;
    g_installed = new DemoCreatures();
    if (!g_installed->AddToScene()) {
        delete g_installed;
        g_installed = nullptr;
    }
}

void DemoCreatures::Uninstall() {
    // The destructor takes the creatures out of the scene; clearing the pointer lets Install work
    // again.
    delete g_installed;
    g_installed = nullptr;
}
