// What a drawable that wants light owns: the up to four point lights that reach it this frame and an
// ambient override. Receivers sit in one list that the light update walks each frame; the draw code
// copies the lights into shader constants. Engine thread only.
// The light manager fills the lights and the frame's constants once a frame (qzLightManager::Update).
#pragma once

#include <cstdint>

#include "engine/core/qzIntrusiveList.h"
#include "engine/core/qzMath.h"

class qzRenderable;

// One light as the shaders take it: two registers.
struct LightShaderRecord {
    float position[4]; // view-space position, radius
    float color[4];
};
static_assert(sizeof(LightShaderRecord) == 32, "two shader registers");

// The frame's light constants: [0] ambient colour, [1] and [2] the directional lights' view-space
// directions, [3] and [4] their colours.
struct LightFrameConstants {
    float vectors[5][4];

    // The constants of the current frame, written by the light manager's update.
    static LightFrameConstants& Current();
};

class qzLightReceiver {
public:
    static constexpr uint32_t kMaxLights = 4;

    // Mask 1, unlinked, no lights; linked at once when link is set.
    qzLightReceiver(qzRenderable* owner, bool link);
    // Leaves the receiver list.
    ~qzLightReceiver();
    qzLightReceiver(const qzLightReceiver&) = delete;
    qzLightReceiver& operator=(const qzLightReceiver&) = delete;

    // Appends to the receiver list unless already in it.
    void Link();
    void Unlink();
    bool IsLinked() const { return node.owner != nullptr; }

    // Every linked receiver, in link order.
    static qzIntrusiveList<qzLightReceiver>& Receivers();

    uint32_t mask = 1;
    qzListLink<qzLightReceiver> node;
    qzRenderable* owner;
    // Used instead of the frame's ambient colour when its fourth component is non-zero.
    float ambientOverride[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    Vec3 boundsCentre = kZeroVector;
    Vec3 boundsHalf = kZeroVector;
    // The light workers write from here on; the engine thread writes the fields above while gathering,
    // so the two never share a cache line.
    alignas(64) uint32_t lightCount = 0; // 0..4
    uint32_t totalCount = 0;             // every light that reached it, also past the fourth
    LightShaderRecord lights[kMaxLights] = {};
};
