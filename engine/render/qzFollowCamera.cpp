/*
 * Moves an eye and zoom to their targets, builds the view and projection from them, answers
 * visibility questions about the result and runs a queue of timed commands. Update does the first
 * part in a fixed order; UpdateCommands is a separate call that sets commandOffset and leaves the
 * matrices alone. Queue nodes come from one pool shared by the follow cameras, so a node is either
 * in a camera's queue or on the free list. A queued command belongs to the queue and is deleted
 * when its node is unlinked.
 */
#include "engine/render/qzFollowCamera.h"

#include <cmath>

#include "engine/core/qzLog.h"

namespace {

constexpr float kEighthTurn = 0.39269908f; // pi / 8: half of the 45-degree field of view

qzFollowCamera::CommandNode g_pool[qzFollowCamera::kCommandPoolSize];
qzFollowCamera::CommandNode* g_free = nullptr;
bool g_poolReady = false;

struct PoolStart {
    PoolStart() {
        // A camera built during another file's static initialisation may already have queued
        // commands. Chaining the pool again would then put nodes still in use on the free list.
        if (!g_poolReady) qzFollowCamera::InitCommandPool();
    }
} g_poolStart;

} // namespace

void qzFollowCamera::InitCommandPool() {
    g_free = nullptr;
    // Runs backwards so that the free list starts at node 0 and hands nodes out in array order.
    for (uint32_t i = kCommandPoolSize; i-- > 0;) {
        g_pool[i] = CommandNode{};
        g_pool[i].next = g_free;
        g_free = &g_pool[i];
    }
    g_poolReady = true;
}

uint32_t qzFollowCamera::FreeCommandNodes() {
    if (!g_poolReady) InitCommandPool();
    uint32_t count = 0;
    for (const CommandNode* node = g_free; node; node = node->next) ++count;
    return count;
}

qzFollowCamera::qzFollowCamera() {
    // During construction a virtual call would not reach a subclass's Init, so a subclass has to
    // set its own defaults.
    qzFollowCamera::Init();
}

qzFollowCamera::~qzFollowCamera() {
    ClearCommands();
}

void qzFollowCamera::Init() {
    nearDistance = kDefaultNear;
    farDistance = kDefaultFar;
    eye = {0.0f, 0.0f, -100.0f};
    targetEye = eye;
    look = {0.0f, 0.0f, 1.0f};
    zoom = 1.0f;
    targetZoom = 1.0f;
    minZoom = kMinZoom;
    maxZoom = kMaxZoom;
    maxZoomAllowed = kMaxZoom;
    orthographic = true;
    TakeScreenSize();
    ClearCommands();
    commandOffset = {};
    m_current = nullptr;
}

// The command queue, commandOffset, screen size and freeCamera stay as they are. Copying the queue
// would give a command two owners.
void qzFollowCamera::CopySettings(const qzFollowCamera& other) {
    eye = other.eye;
    targetEye = other.targetEye;
    look = other.look;
    nearDistance = other.nearDistance;
    farDistance = other.farDistance;
    zoom = other.zoom;
    targetZoom = other.targetZoom;
    minZoom = other.minZoom;
    maxZoom = other.maxZoom;
    maxZoomAllowed = other.maxZoomAllowed;
    orthographic = other.orthographic;
}

void qzFollowCamera::Update(float) {
    // The order matters: BuildMatrices reads the screen size, eye and zoom that the two earlier
    // steps set.
    TakeScreenSize();
    ApplyTarget();
    BuildMatrices();
}

void qzFollowCamera::TakeScreenSize() {
    const Vec3 screen = ScreenSize();
    // At 64 pixels a unit, a screen 1280 pixels wide is 20 units.
    screenWidthUnits = screen.x / kPixelsPerUnit;
    screenHeightUnits = screen.y / kPixelsPerUnit;
}

void qzFollowCamera::ApplyTarget() {
    eye = targetEye;
    zoom = targetZoom;
}

void qzFollowCamera::BuildMatrices() {
    Matrix4::LookAt(view, eye, eye + look, kWorldUp);
    // Zoom widens the orthographic view, so 20 units at zoom 2 show 40; the perspective projection
    // does not use it.
    if (orthographic) {
        Matrix4::Orthographic(projection, screenWidthUnits * zoom, screenHeightUnits * zoom, nearDistance,
                              farDistance);
    } else {
        Matrix4::Perspective(projection, 1.0f / std::tan(kEighthTurn), screenWidthUnits / screenHeightUnits,
                             nearDistance, farDistance);
    }
}

void qzFollowCamera::ViewBand(float z, float scaleY, float* centre, float* halfHeight) const {
    // look.z must not be 0. With look (0, -0.6, 0.8) and z 100 units from the eye, the centre lies
    // 75 below eye.y, and the half height is divided by cos(pitch) = 0.8, a quarter more than when
    // looking straight ahead.
    const float pitch = std::atan(-look.y / look.z);
    *centre = std::fabs(z - eye.z) / look.z * look.y + eye.y;
    *halfHeight = screenHeightUnits * zoom * scaleY * 0.5f / std::cos(pitch);
}

bool qzFollowCamera::IsPointVisible(float x, float y, float z, float margin, float scaleX,
                                    float scaleY) const {
    const float halfWidth = screenWidthUnits * zoom * scaleX * 0.5f;
    float centre, halfHeight;
    ViewBand(z, scaleY, &centre, &halfHeight);
    return eye.x - halfWidth - margin <= x && x <= eye.x + halfWidth + margin &&
           centre - halfHeight - margin <= y && y <= centre + halfHeight + margin;
}

bool qzFollowCamera::IsAboveView(float y, float z, float margin, float scaleY) const {
    float centre, halfHeight;
    ViewBand(z, scaleY, &centre, &halfHeight);
    return y > centre + halfHeight + margin;
}

bool qzFollowCamera::GetRegionBox(const Vec3&, Aabb* box) const {
    *box = Aabb{};
    return false;
}

void qzFollowCamera::UpdateTargetBox() {
    if (freeCamera) return;
    // Without a region around the target, the target point and zoom stay as they are; the engine
    // registers no regions, so nothing here moves them.
    Aabb box;
    GetRegionBox(targetEye, &box);
}

bool qzFollowCamera::AddCommand(qzFollowCameraCommand* command) {
    if (!command) return false;
    if (!g_poolReady) InitCommandPool();
    CommandNode* node = g_free;
    // Nothing has been changed yet, so a failed call leaves both the queue and the command as they
    // were.
    if (!node) {
        qzPrintf("qzFollowCamera: all %u command nodes are in use, command dropped\n", kCommandPoolSize);
        return false;
    }
    g_free = node->next;
    node->command = command;
    node->prev = m_tail;
    node->next = nullptr;
    if (m_tail) {
        m_tail->next = node;
    } else {
        m_head = node;
    }
    m_tail = node;
    ++m_count;
    return true;
}

void qzFollowCamera::Unlink(CommandNode* node) {
    if (node->prev) {
        node->prev->next = node->next;
    } else {
        m_head = node->next;
    }
    if (node->next) {
        node->next->prev = node->prev;
    } else {
        m_tail = node->prev;
    }
    --m_count;
    // Forgotten before the delete, so CurrentCommand cannot return a deleted command.
    if (m_current == node->command) m_current = nullptr;
    delete node->command;
    *node = CommandNode{};
    node->next = g_free;
    g_free = node;
}

void qzFollowCamera::UpdateCommands(float step) {
    m_current = nullptr;
    for (CommandNode* node = m_head; node;) {
        // Read before Unlink, which reuses node->next for the free list; following it afterwards
        // would walk into free nodes.
        CommandNode* next = node->next;
        qzFollowCameraCommand* command = node->command;
        // Time is tested before the step. A command with 0.1 left and a step of 0.2 drops to -0.1
        // but can still be current in this update; the next one deletes it unless it is held.
        if (command->remaining <= 0.0f && !command->held) {
            Unlink(node);
        } else {
            command->Step(step);
            // The strict comparison lets the command queued first win among equal priorities.
            if (!m_current || command->priority > m_current->priority) m_current = command;
        }
        node = next;
    }
    commandOffset = m_current ? m_current->offset : Vec3{};
}

void qzFollowCamera::ClearCommands() {
    while (m_head) Unlink(m_head);
    m_current = nullptr;
}
