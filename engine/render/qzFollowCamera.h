// The engine's follow camera, base of the game's view camera: an eye that moves to a target eye and
// zoom, an orthographic or 45-degree perspective projection over the screen in world units, and a
// queue of timed camera commands whose highest-priority live one gives an offset.
#pragma once

#include <cstdint>

#include "engine/core/Aabb.h"
#include "engine/render/qzCamera.h"

// A timed camera command: while its time lasts (or while it is held) it may become the camera's
// current command, whose offset the camera takes. The camera's queue owns and deletes it.
class qzFollowCameraCommand {
public:
    qzFollowCameraCommand() = default;
    virtual ~qzFollowCameraCommand() = default;
    qzFollowCameraCommand(const qzFollowCameraCommand&) = delete;
    qzFollowCameraCommand& operator=(const qzFollowCameraCommand&) = delete;

    // Advances the command by step seconds; the base counts its time down.
    virtual void Step(float step) { remaining -= step; }

    bool held = false;
    int32_t priority = 0;
    float remaining = 0.0f; // seconds
    Vec3 offset;
};

class qzFollowCamera : public qzCamera {
public:
    // The pool all follow cameras take their queue nodes from.
    static constexpr uint32_t kCommandPoolSize = 15;
    static constexpr float kDefaultNear = 100.0f;
    static constexpr float kDefaultFar = 2000.0f;
    static constexpr float kMinZoom = 0.5f;
    static constexpr float kMaxZoom = 5.0f;

    // A queue node; the nodes of the pool not in a queue are chained as its free list.
    struct CommandNode {
        qzFollowCameraCommand* command = nullptr;
        CommandNode* prev = nullptr;
        CommandNode* next = nullptr;
    };

    qzFollowCamera();
    // Deletes the queued commands.
    ~qzFollowCamera() override;
    qzFollowCamera(const qzFollowCamera&) = delete;
    qzFollowCamera& operator=(const qzFollowCamera&) = delete;

    // Chains every node of the pool as free; start-up, while no queue holds a node.
    static void InitCommandPool();
    static uint32_t FreeCommandNodes();

    // Defaults: near 100, far 2000, eye and target eye (0, 0, -100), look (0, 0, 1), zoom 1 within
    // 0.5..5, orthographic, the screen in world units; the command queue emptied.
    virtual void Init();
    // Takes the other camera's eye, target, zoom and its limits, distances, look direction and
    // projection kind.
    virtual void CopySettings(const qzFollowCamera& other);
    // Screen size from the render device, then ApplyTarget and BuildMatrices.
    void Update(float step) override;

    // Whether (x, y) at depth z lies within the view's rectangle at that depth, grown by margin; the
    // view's size is scaled by scaleX, scaleY.
    virtual bool IsPointVisible(float x, float y, float z, float margin, float scaleX, float scaleY) const;
    // Whether y at depth z lies above the view's rectangle grown by margin.
    virtual bool IsAboveView(float y, float z, float margin, float scaleY) const;
    // Moves to the target; the base jumps there, subclasses ease.
    virtual void ApplyTarget();
    // The camera-region box around a point; false (an empty box) when no region holds it. No regions
    // are registered in this engine.
    virtual bool GetRegionBox(const Vec3& point, Aabb* box) const;

    // view := look-at along the look direction from the eye; projection orthographic over the screen
    // times the zoom, or perspective with a 45-degree vertical field of view.
    void BuildMatrices();
    // Keeps the target eye and zoom unless a camera region holds the target; a free camera keeps them
    // always.
    void UpdateTargetBox();

    // Queues a command at the end; false, with a log line, when the pool has no free node (the command
    // stays the caller's). Once queued the queue owns it.
    bool AddCommand(qzFollowCameraCommand* command);
    // Drops and deletes the finished commands that are not held, steps the others and makes the first
    // of the highest priority current; the command offset becomes its offset, or zero without one.
    void UpdateCommands(float step);
    // Deletes every queued command.
    void ClearCommands();
    uint32_t CommandCount() const { return m_count; }
    qzFollowCameraCommand* CurrentCommand() const { return m_current; }

    float maxZoomAllowed = kMaxZoom;
    float zoom = 1.0f;
    float targetZoom = 1.0f;
    float minZoom = kMinZoom;
    float maxZoom = kMaxZoom;
    Vec3 targetEye;
    float screenWidthUnits = 0.0f;
    float screenHeightUnits = 0.0f;
    Vec3 commandOffset;
    bool orthographic = true;
    bool freeCamera = false;

private:
    // The screen in world units at 64 pixels a unit.
    void TakeScreenSize();
    // The view's centre height and half height at depth z.
    void ViewBand(float z, float scaleY, float* centre, float* halfHeight) const;
    void Unlink(CommandNode* node);

    CommandNode* m_head = nullptr;
    CommandNode* m_tail = nullptr;
    uint32_t m_count = 0;
    qzFollowCameraCommand* m_current = nullptr;
};
