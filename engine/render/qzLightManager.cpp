/*
 * Works out each frame which lights reach which receivers and copies them into the receivers,
 * sharing the work between worker threads and the caller. Update fills the frame constants,
 * gathers the receivers and their common box, filters the lights against that box, reorders the
 * volumes and then releases the workers. That order matters: the light and volume steps need the
 * box, and AssignLights needs the finished visible list with its view-space positions. The state
 * sits in one Manager, which the workers only read during a frame apart from the atomic counters
 * and semaphores. Start and Stop create and join the workers and must not overlap an Update.
 */
#include "engine/render/qzLightManager.h"

#include <cmath>
#include <vector>

#include "engine/core/qzLog.h"
#include "engine/core/qzThread.h"
#include "engine/render/qzCamera.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderable.h"
#include "sys/os/os.h"

namespace {

constexpr int32_t kSemaphoreLimit = 100000;
constexpr uint32_t kReceiversPerTake = 32;
constexpr uint32_t kFinishSpins = 20000;

struct Manager {
    bool started = false;
    // Gets one release per worker and frame; Stop uses the same semaphore to wake the workers so
    // that they see quit.
    sys::Semaphore work{0, kSemaphoreLimit};
    sys::Semaphore done{0, kSemaphoreLimit};
    // Index of the next receiver nobody has taken. It may end well above frameCount, since each
    // thread adds one last run before it finds nothing left.
    uint32_t workIndex = 0;
    uint32_t finished = 0; // workers done with this frame
    uint8_t quit = 0;
    std::vector<sys::Thread*> workers;
    qzIntrusiveList<qzLightVolume> volumes;
    float ambient[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    qzLightManager::DirectionalLight directional[2];
    // Kept between frames so that a frame takes no allocation once it has grown.
    std::vector<qzLightReceiver*> frameReceivers;
    // Number of valid entries in frameReceivers. The vector does not shrink between frames, so
    // after a frame of 100 receivers and one of 80 the last 20 entries are stale and must not be
    // read.
    uint32_t frameCount = 0;
    Aabb unionBox;
};

Manager& M() {
    // Built on first use, so volumes and other callers can reach it without depending on the order
    // in which statics are set up.
    static Manager manager;
    return manager;
}

// Boxes are given as centre and half size and overlap unless one axis separates them. Touching
// counts as overlap: centres 0 and 3 with halves 1 and 2 give a distance of 3, which is not
// greater than 3.
bool Overlaps(const Aabb& a, const Aabb& b) {
    for (int axis = 0; axis < 3; ++axis) {
        const float distance = std::fabs(a.centre[axis] - b.centre[axis]);
        if (distance > a.half[axis] + b.half[axis]) return false;
    }
    return true;
}

// Direction times the upper 3 x 3 of the view matrix.
Vec3 RotateByView(const Matrix4& view, const Vec3& v) {
    return {view.m[0][0] * v.x + view.m[0][1] * v.y + view.m[0][2] * v.z,
            view.m[1][0] * v.x + view.m[1][1] * v.y + view.m[1][2] * v.z,
            view.m[2][0] * v.x + view.m[2][1] * v.y + view.m[2][2] * v.z};
}

// Runs on the workers and on the engine thread at once. No lock is needed because the counter
// gives each receiver to one thread, and AssignLights writes to that receiver alone.
void TakeReceivers() {
    Manager& m = M();
    const uint32_t count = m.frameCount;
    for (;;) {
        // A run of receivers per take: one shared counter per receiver would bounce its cache line
        // between the threads more often than a receiver takes to light.
        const uint32_t first = sys::AtomicAdd(m.workIndex, kReceiversPerTake);
        if (first >= count) break;
        // With 70 receivers the takes start at 0, 32 and 64. The last has only 6 left, so it ends
        // at 70 and not at 96.
        const uint32_t end = count - first < kReceiversPerTake ? count : first + kReceiversPerTake;
        for (uint32_t index = first; index < end; ++index)
            qzLightManager::AssignLights(m.frameReceivers[index]);
    }
}

void LightWorkerProc(void*) {
    Manager& m = M();
    for (;;) {
        m.work.Wait();
        // Tested after the wake-up and before any frame data is touched, so a release made by Stop
        // ends the thread without a take.
        if (sys::AtomicLoad(m.quit)) return;
        TakeReceivers();
        // Counted before done is released: Update first spins on this counter and then waits on
        // the semaphore, which by then is at most a moment behind.
        sys::AtomicIncrement(m.finished);
        m.done.Release();
    }
}

// Vector 0 is the ambient colour, 1 and 2 are the light directions and 3 and 4 their colours, so
// light 1 uses vectors 2 and 4.
void ComputeFrameConstants(const qzCamera& camera) {
    Manager& m = M();
    LightFrameConstants& constants = LightFrameConstants::Current();
    for (int i = 0; i < 4; ++i) constants.vectors[0][i] = m.ambient[i];
    for (uint32_t light = 0; light < 2; ++light) {
        const qzLightManager::DirectionalLight& d = m.directional[light];
        float* direction = constants.vectors[1 + light];
        float* color = constants.vectors[3 + light];
        if (d.on) {
            // The direction is reversed and turned into view space, the space ProjectVisibleLights
            // uses for light positions.
            const Vec3 v = RotateByView(camera.ViewMatrix(), d.direction * -1.0f).Normalised();
            direction[0] = v.x, direction[1] = v.y, direction[2] = v.z, direction[3] = 0.0f;
            for (int i = 0; i < 4; ++i) color[i] = d.color[i];
        } else {
            // A light that is off keeps a unit-length direction and gets a black colour, so it
            // adds nothing and the direction is still valid to use.
            direction[0] = 1.0f, direction[1] = direction[2] = direction[3] = 0.0f;
            for (int i = 0; i < 4; ++i) color[i] = 0.0f;
        }
    }
}

void GatherReceivers(const qzCamera& camera) {
    Manager& m = M();
    m.frameCount = 0;
    Vec3 low = kZeroVector;
    Vec3 high = camera.eye;
    for (qzListLink<qzLightReceiver>* link = qzLightReceiver::Receivers().head; link; link = link->next) {
        qzLightReceiver* receiver = link->item;
        const qzRenderable* owner = receiver->owner;
        // Receivers skipped here are not lit this frame and keep the lights and counts of the last
        // frame that gathered them.
        if (!owner || (owner->flags & qzRenderable::kFlag_Culled) || owner->layerMask == 0) continue;
        // Stored only when moved: a store takes the line back from the worker that read it last frame.
        if (receiver->boundsCentre != owner->worldBounds.centre)
            receiver->boundsCentre = owner->worldBounds.centre;
        if (receiver->boundsHalf != owner->worldBounds.half) receiver->boundsHalf = owner->worldBounds.half;
        // Storage from earlier frames is overwritten first, and the vector grows only when this
        // frame has more receivers than any before it since Init.
        if (m.frameCount == m.frameReceivers.size())
            m.frameReceivers.push_back(receiver);
        else
            m.frameReceivers[m.frameCount] = receiver;
        ++m.frameCount;
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::fmin(low[axis], receiver->boundsCentre[axis] - receiver->boundsHalf[axis]);
            high[axis] = std::fmax(high[axis], receiver->boundsCentre[axis] + receiver->boundsHalf[axis]);
        }
    }
    m.unionBox.centre = (low + high) * 0.5f;
    m.unionBox.half = (high - low) * 0.5f;
}

void ProjectVisibleLights(const qzCamera& camera) {
    qzLightTable& table = qzLightTable::Get();
    const Aabb& box = M().unionBox;
    // The visible list is rebuilt from nothing each frame and must be complete before the workers
    // are released, as they read it without a lock.
    table.visibleCount = 0;
    for (uint32_t i = 0; i < table.activeCount; ++i) {
        const uint32_t slot = table.active[i];
        if (!(table.flags[slot] & (qzLightTable::kFlag_Allocated | qzLightTable::kFlag_On))) continue;
        if (!Overlaps(table.bounds[slot], box)) continue;
        const float* color = table.shader[slot].color;
        // Only red, green and blue are tested; a black light would take up a place in a receiver
        // without lighting it.
        if (color[0] == 0.0f && color[1] == 0.0f && color[2] == 0.0f) continue;
        const Vec3 view = camera.ViewMatrix().TransformPoint(table.position[slot]);
        // The view-space result goes into the shader record, while table.position stays as it was,
        // so the next frame can transform it again with a new camera.
        table.shader[slot].position[0] = view.x;
        table.shader[slot].position[1] = view.y;
        table.shader[slot].position[2] = view.z;
        table.visible[table.visibleCount++] = slot;
    }
}

// Volumes out of the lit area go to the tail, keeping their order.
void SortVolumes() {
    Manager& m = M();
    // The count is fixed up front because moved volumes land at the tail, where the walk would
    // meet them again. With A and C outside, A B C D becomes B D A C after four steps.
    const uint32_t count = m.volumes.count;
    qzListLink<qzLightVolume>* link = m.volumes.head;
    for (uint32_t i = 0; i < count && link; ++i) {
        // Read before the move, since relinking at the tail changes the link's own next pointer.
        qzListLink<qzLightVolume>* next = link->next;
        if (!Overlaps(link->item->box, m.unionBox)) {
            qzLightVolume* volume = link->item;
            m.volumes.Unlink(link);
            m.volumes.PushBack(link, volume);
        }
        link = next;
    }
}

} // namespace

LightFrameConstants& LightFrameConstants::Current() {
    static LightFrameConstants constants = {};
    return constants;
}

void qzLightVolume::Link() {
    // The owner of the node marks it as linked, so a second Link changes nothing.
    if (!node.owner) M().volumes.PushBack(&node, this);
}

qzLightVolume::~qzLightVolume() {
    qzLightManager::RemoveVolume(this);
}

// Empties the volume list, the frame list and the light table, but leaves running workers and the
// list of receivers alone.
void qzLightManager::Init() {
    Manager& m = M();
    while (m.volumes.head) m.volumes.Unlink(m.volumes.head);
    m.frameReceivers.clear();
    m.frameCount = 0;
    qzLightTable::Clear();
}

void qzLightManager::Start(uint32_t engineWorkers) {
    Manager& m = M();
    if (m.started) Stop();
    for (int i = 0; i < 4; ++i) m.ambient[i] = 1.0f;
    LightFrameConstants::Current() = {};
    for (int i = 0; i < 4; ++i) LightFrameConstants::Current().vectors[0][i] = 1.0f;
    qzLightTable::Clear();
    m.directional[0].on = m.directional[1].on = false;
    // Stop leaves quit at 1, so it must be cleared before the threads start, or they would return
    // at their first wake-up.
    sys::AtomicStore(m.quit, uint8_t(0));
    const uint32_t count = WorkerCountFor(engineWorkers);
    for (uint32_t i = 0; i < count; ++i) {
        sys::Thread* thread = qzStartThread(LightWorkerProc, nullptr, kWorkerStackSize);
        if (!thread) {
            qzPrintf("qzLightManager: could not start light worker %u\n", i);
            // Fewer workers are no failure: Update releases only as many as exist, and with none
            // the calling thread lights all the receivers.
            break;
        }
        m.workers.push_back(thread);
    }
    m.started = true;
}

void qzLightManager::Stop() {
    Manager& m = M();
    // Stored before the release, so each woken worker sees it. Each takes one release and returns,
    // which is why one per worker is enough.
    sys::AtomicStore(m.quit, uint8_t(1));
    m.work.Release(int32_t(m.workers.size()));
    for (sys::Thread* thread : m.workers) JoinThread(thread);
    m.workers.clear();
    m.started = false;
}

bool qzLightManager::IsStarted() {
    return M().started;
}

uint32_t qzLightManager::WorkerCount() {
    return uint32_t(M().workers.size());
}

void qzLightManager::Update() {
    const qzRenderLayer* layer = qzRenderLayer::FromBit(qzRenderLayer::kBit_LitScene);
    if (layer) Update(layer->GetCamera());
}

void qzLightManager::Update(const qzCamera* camera) {
    // Without a camera nothing is rebuilt, and the receivers keep their last lights.
    if (!camera) return;
    Manager& m = M();
    ComputeFrameConstants(*camera);
    GatherReceivers(*camera);
    ProjectVisibleLights(*camera);
    SortVolumes();

    const int32_t workers = int32_t(m.workers.size());
    // Both counters are reset before the release, because a worker may start taking receivers as
    // soon as it wakes.
    sys::AtomicStore(m.workIndex, 0u);
    sys::AtomicStore(m.finished, 0u);
    if (workers) m.work.Release(workers);
    TakeReceivers();
    // A wake-up no worker has taken yet is taken back: on a busy machine the engine thread would
    // otherwise wait for a worker to be scheduled only to find nothing left to do.
    int32_t running = workers;
    while (running > 0 && m.work.Wait(0)) --running;
    // The workers that did wake are at most one take from done: a short spin spares the engine
    // thread a sleep and a wake-up that would cost more than the take.
    for (uint32_t spin = 0; spin < kFinishSpins && sys::AtomicLoad(m.finished) < uint32_t(running); ++spin) {
    }
    // Each woken worker's release is consumed even when the spin saw it finish, so the semaphore
    // is back at zero for the next frame. With 3 workers and one wake-up taken back, two are
    // awaited.
    for (int32_t i = 0; i < running; ++i) m.done.Wait();
}

// Repeats the assignment of the last Update without the workers, from the receiver and visible
// lists that Update left behind.
void qzLightManager::AssignOnThisThread() {
    Manager& m = M();
    for (uint32_t i = 0; i < m.frameCount; ++i) AssignLights(m.frameReceivers[i]);
}

void qzLightManager::AssignLights(qzLightReceiver* receiver) {
    const qzLightTable& table = qzLightTable::Get();
    const Aabb box = {receiver->boundsCentre, receiver->boundsHalf};
    uint32_t count = 0, total = 0;
    for (uint32_t i = 0; i < table.visibleCount; ++i) {
        const uint32_t slot = table.visible[i];
        // ProjectVisibleLights lets a slot through when either of its two flags is set, so the on
        // flag is tested by itself here.
        if (!(table.flags[slot] & qzLightTable::kFlag_On)) continue;
        if (!(table.kindMask[slot] & receiver->mask)) continue;
        if (!Overlaps(table.bounds[slot], box)) continue;
        // The first lights in visible order win, not the nearest. The total goes on counting: with
        // three lights more than fit, lightCount is kMaxLights and totalCount is kMaxLights + 3.
        if (count < qzLightReceiver::kMaxLights) receiver->lights[count++] = table.shader[slot];
        ++total;
    }
    receiver->lightCount = count;
    receiver->totalCount = total;
}

uint32_t qzLightManager::FrameReceiverCount() {
    return M().frameCount;
}

const Aabb& qzLightManager::FrameUnionBox() {
    return M().unionBox;
}

void qzLightManager::RemoveReceiver(qzLightReceiver* receiver) {
    if (receiver) receiver->Unlink();
}

// A volume that was never linked has no owner and is left alone, which lets the destructor call
// this in every case.
void qzLightManager::RemoveVolume(qzLightVolume* volume) {
    if (volume && volume->node.owner) M().volumes.Unlink(&volume->node);
}

// After an Update the volumes that overlap the lit area come first, followed by those outside it.
qzIntrusiveList<qzLightVolume>& qzLightManager::Volumes() {
    return M().volumes;
}

float* qzLightManager::AmbientColor() {
    return M().ambient;
}

// Returns the live entry, so a change shows in the constants at the next Update. Only the low bit
// counts: index 2 is light 0.
qzLightManager::DirectionalLight& qzLightManager::Directional(uint32_t index) {
    return M().directional[index & 1];
}
