// The 2D light manager: once a frame, on the engine thread before the frame is recorded, it builds the
// frame's light constants, projects the lights that can matter into view space and hands every light
// receiver the first four lights that reach it, spreading the receivers over its light workers and the
// engine thread. Only the engine thread changes the table, the receivers and the volumes.
#pragma once

#include <cstdint>

#include "engine/core/Aabb.h"
#include "engine/core/qzIntrusiveList.h"
#include "engine/core/qzMath.h"
#include "engine/render/qzLightReceiver.h"
#include "engine/render/qzLightTable.h"

class qzCamera;

// A light-volume box of a light-volume object, kept in the manager's volume list.
struct qzLightVolume {
    Aabb box;
    qzListLink<qzLightVolume> node;

    // Appends to the volume list unless already in it.
    void Link();
    // Leaves the volume list, so that the list never keeps a dead entry.
    ~qzLightVolume();
};

class qzLightManager {
public:
    static constexpr uint32_t kWorkerStackSize = 32 * 1024;

    struct DirectionalLight {
        Vec3 direction;
        float color[4] = {};
        bool on = false;
    };

    // Empty lists and table, no workers; what the process starts with.
    static void Init();
    // Ambient white, empty table, both directional lights off, and the light workers for an engine with
    // engineWorkers worker threads: half of them when there are more than three, else one.
    static void Start(uint32_t engineWorkers);
    // The lit-scene layer's camera; without that layer nothing happens.
    static void Update();
    // The frame's update against the given camera (none: nothing happens).
    static void Update(const qzCamera* camera);
    // Stops and joins every light worker.
    static void Stop();
    static bool IsStarted();

    static uint32_t WorkerCountFor(uint32_t engineWorkers) {
        return engineWorkers > 3 ? (engineWorkers / 2 > 1 ? engineWorkers / 2 : 1) : 1;
    }
    static uint32_t WorkerCount();

    static void RemoveReceiver(qzLightReceiver* receiver);
    static void RemoveVolume(qzLightVolume* volume);
    static qzIntrusiveList<qzLightVolume>& Volumes();

    // The lights of the visible list that reach the receiver, the first four kept.
    static void AssignLights(qzLightReceiver* receiver);
    // Hands out the receivers gathered by the last update again, on the calling thread only; valid while
    // none of them has been destroyed since.
    static void AssignOnThisThread();
    // This frame's receivers, as gathered by the last update.
    static uint32_t FrameReceiverCount();
    // The box around every gathered receiver and the camera's eye.
    static const Aabb& FrameUnionBox();

    static float* AmbientColor();
    static DirectionalLight& Directional(uint32_t index); // 0 or 1
};
