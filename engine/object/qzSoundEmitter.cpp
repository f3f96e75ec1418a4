/*
 * Starts cues through the sound system and keeps a node for each tracked one, so that it can later
 * be found by key, stopped or given a new volume. Each node holds one use of its record and gives
 * it back when it leaves the list. Records belong to the sound system, so after Play they are
 * checked for ownership before being read. Update moves positional sounds and removes nodes whose
 * event is gone. The pool is shared by all emitters without a lock, so they must all run on one
 * thread.
 */
#include "engine/object/qzSoundEmitter.h"

#include <algorithm>
#include <cstdio>

#include "engine/render/qzTransformStack.h"
#include "engine/sound/SoundCueTable.h"
#include "engine/sound/qzSoundSystem.h"

namespace {

// One pool for every emitter: playing a sound allocates nothing.
struct NodePool {
    qzSoundEmitter::Node nodes[qzSoundEmitter::kPoolSize];
    qzSoundEmitter::Node* free = nullptr;
    int32_t inUse = 0;
    bool built = false;

    qzSoundEmitter::Node* Take() {
        // The chain is built on first use; until then free is null, which would look like an
        // exhausted pool.
        if (!built) {
            for (int32_t i = 0; i < qzSoundEmitter::kPoolSize; ++i)
                nodes[i].next = i + 1 < qzSoundEmitter::kPoolSize ? &nodes[i + 1] : nullptr;
            free = &nodes[0];
            built = true;
        }
        qzSoundEmitter::Node* node = free;
        if (!node) return nullptr;
        free = node->next;
        node->next = nullptr;
        ++inUse;
        return node;
    }
    // The node must already be off its emitter's list, because its next pointer now serves the
    // free chain.
    void Give(qzSoundEmitter::Node* node) {
        node->record = nullptr;
        node->next = free;
        free = node;
        --inUse;
    }
};

NodePool g_pool;

// A key of -1 marks a cue played under its own id. If cue 5 was played as variant 9, the node has
// key 5 and id 9: asking for 5 finds it, asking for 9 does not.
bool Matches(const qzSoundEmitter::Node* node, int32_t key) {
    return node->key == key || (node->key == -1 && node->id == key);
}

float Clamp01(float v) {
    // Written so that a NaN fails the comparison and gives 0.
    return v > 0.0f ? std::min(v, 1.0f) : 0.0f;
}

// A node outlives its record when the sound system shuts down first; such a record is never touched.
bool Live(const TrackedEvent* record) {
    return record && GetSoundSystem()->OwnsRecord(record);
}

bool HasEvent(const TrackedEvent* record) {
    return Live(record) && record->event;
}

void DropUse(TrackedEvent* record) {
    if (Live(record) && record->useCount > 0) --record->useCount;
}

} // namespace

int32_t qzSoundEmitter::NodesInUse() {
    return g_pool.inUse;
}

qzSoundEmitter::~qzSoundEmitter() {
    while (m_head) {
        // Nothing is stopped here: the emitter only gives up its uses, and a sound still running
        // is left to the sound system.
        Node* node = m_head;
        m_head = node->next;
        DropUse(node->record);
        g_pool.Give(node);
    }
    m_tail = nullptr;
    m_count = 0;
}

void qzSoundEmitter::ApplyAttributes(TrackedEvent* record) const {
    const float zero[3] = {};
    // The callers make sure that the record has an event.
    record->event->Set3DAttributes(position, zero, orientation);
}

bool qzSoundEmitter::Play(int32_t id, int32_t, int32_t, float playVolume) {
    int32_t key = -1;
    if (!m_suffixes.empty()) {
        if (const char* cue = SoundCueTable::Name(id)) {
            // Suffixes are tried in order and the first name in the table wins. The id then
            // becomes the variant's while the key keeps the requested one; with no match the plain
            // cue plays and the key stays -1.
            for (const std::string& suffix : m_suffixes) {
                char name[128];
                snprintf(name, sizeof name, "%s%s", cue, suffix.c_str());
                int32_t hit = SoundCueTable::FindByName(name);
                if (hit >= 0) {
                    key = id;
                    id = hit;
                    break;
                }
            }
        }
    }
    qzSoundSystem* system = GetSoundSystem();
    SoundGroup* group = system->Group(0);
    TrackedEvent* record = group ? group->Play(id) : nullptr;
    if (!record) return false;
    if (record->event) {
        const float scale = playVolume < 0.0f ? 1.0f : playVolume;
        // Only the group's volume is clamped. A base of 1.5 counts as 1, so with an event volume
        // of 0.5, an emitter volume of 0.8 and a negative playVolume, taken as 1, the result is
        // 0.4.
        record->event->SetVolume(Clamp01(group->BaseVolume()) * system->EventVolume(id) * volume * scale);
        if (positional) ApplyAttributes(record);
    }
    // Play took the record's first use; the node holds it. Without a node the sound plays untracked.
    Node* node = g_pool.Take();
    if (!node) {
        DropUse(record);
        return true;
    }
    *node = Node{key, id, record, nullptr};
    if (m_tail)
        m_tail->next = node;
    else
        m_head = node;
    // New nodes go to the tail, so Find meets the oldest match first.
    m_tail = node;
    ++m_count;
    return true;
}

qzSoundEmitter::Node* qzSoundEmitter::Find(int32_t key, Node** previous) const {
    Node* before = nullptr;
    for (Node* node = m_head; node; before = node, node = node->next) {
        if (Matches(node, key)) {
            if (previous) *previous = before;
            return node;
        }
    }
    return nullptr;
}

void qzSoundEmitter::Unlink(Node* node, Node* previous) {
    if (previous)
        previous->next = node->next;
    else
        m_head = node->next;
    // Removing the last node moves the tail back, to null when the list becomes empty. This relies
    // on previous being the true predecessor, as Find and Update supply it.
    if (m_tail == node) m_tail = previous;
    --m_count;
    DropUse(node->record);
    g_pool.Give(node);
}

void qzSoundEmitter::Stop(int32_t key) {
    Node* previous = nullptr;
    Node* node = Find(key, &previous);
    if (!node) return;
    if (HasEvent(node->record)) {
        node->record->event->Stop(false);
        // Clearing the event in the record shows every other holder of that record that the sound
        // is over.
        node->record->event = nullptr;
    }
    Unlink(node, previous);
}

bool qzSoundEmitter::IsPlaying(int32_t key) const {
    // Find would not do here: the oldest match may have lost its event and still await removal by
    // Update while a newer one plays.
    for (Node* node = m_head; node; node = node->next)
        if (Matches(node, key) && HasEvent(node->record)) return true;
    return false;
}

TrackedEvent* qzSoundEmitter::Get(int32_t key) const {
    Node* node = Find(key, nullptr);
    if (!node || !Live(node->record)) return nullptr;
    // The added use belongs to the caller, who has to give it back; the node keeps its own.
    ++node->record->useCount;
    return node->record;
}

void qzSoundEmitter::SetVolume(float newVolume, int32_t key) {
    Node* node = Find(key, nullptr);
    if (!node || !HasEvent(node->record)) return;
    qzSoundSystem* system = GetSoundSystem();
    SoundGroup* group = node->record->group;
    const float base = group ? group->BaseVolume() : 0.0f;
    // The new volume replaces both the emitter's volume and the scale given to Play, and is not
    // stored for later sounds.
    node->record->event->SetVolume(Clamp01(base) * system->EventVolume(node->id) * newVolume);
}

void qzSoundEmitter::Update(float) {
    if (positional) {
        Vec3 at;
        Quat rotation;
        Vec3 scale;
        // Reads whatever is on top of the scene stack, so Update has to run while the transform
        // meant for the sound is there.
        qzTransformStack::Top(qzTransformStack::kSceneStack, &at, &rotation, &scale);
        position[0] = at.x;
        position[1] = at.y;
        position[2] = at.z;
        orientation[0] = rotation.x;
        orientation[1] = rotation.y;
        orientation[2] = rotation.z;
    }
    Node* previous = nullptr;
    for (Node* node = m_head; node;) {
        // Read before Unlink, which hands the node to the pool and overwrites its next pointer.
        Node* next = node->next;
        if (HasEvent(node->record)) {
            if (positional) ApplyAttributes(node->record);
            previous = node;
        } else {
            Unlink(node, previous);
        }
        node = next;
    }
}
