// The component through which objects play sounds by id: each play starts an event of sound group 0
// and is remembered under the id asked for, so that it can be stopped, queried and re-volumed; while
// positional, the emitter follows its owner's world transform.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/object/qzComponent.h"

struct TrackedEvent;

class qzSoundEmitter : public qzComponent {
    QZ_OBJECT_CLASS(qzSoundEmitter, qzComponent, qzClassId::qzSoundEmitter)

public:
    static constexpr int32_t kPoolSize = 299;

    struct Node {
        int32_t key;          // the id asked for when a suffixed variant played, else -1
        int32_t id;           // the id played
        TrackedEvent* record; // the node holds one use
        Node* next;
    };

    qzSoundEmitter() = default;
    // Forgets its instances (they play on) and returns its nodes to the pool.
    ~qzSoundEmitter() override;

    // True when an event started. A negative volume means full.
    bool Play(int32_t id, int32_t reserved0, int32_t reserved1, float volume);
    // Stops the first instance played under key.
    void Stop(int32_t key);
    bool IsPlaying(int32_t key) const;
    // The first instance's record with one more use (the caller drops it), or none.
    TrackedEvent* Get(int32_t key) const;
    // The first instance's volume; the emitter volume is not applied.
    void SetVolume(float volume, int32_t key);
    // Slot 10: follows the owner and frees the nodes of instances that have ended.
    void Update(float step) override;

    // Names tried, in order, after a cue's own name; the first existing cue plays instead.
    void SetSuffixes(std::vector<std::string> suffixes) { m_suffixes = std::move(suffixes); }

    int32_t PlayingCount() const { return m_count; }
    static int32_t NodesInUse();

    float volume = 1.0f;
    int32_t word1 = 1;
    float position[3] = {};
    float velocity[3] = {};
    float orientation[3] = {};
    uint8_t positional = 1;
    int32_t word2 = 0;

private:
    Node* Find(int32_t key, Node** previous) const;
    void Unlink(Node* node, Node* previous);
    void ApplyAttributes(TrackedEvent* record) const;

    std::vector<std::string> m_suffixes;
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    int32_t m_count = 0;
};
