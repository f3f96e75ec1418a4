// One player's input map: which pad button and which key each of the game's actions is bound to, read
// from the controls file "autoload:default_controls.acts". This is the part the engine boot waits on
// (the controls being parsed); the per-frame press, hold and release timing of actions and keys, the
// mode switch between pad and keyboard and key capture come with the rest of the input system.
#pragma once

#include <cstdint>

struct qzResourceHandle;
class qzResourceManager;

class qzInputMap {
public:
    static constexpr const char* kControlsName = "autoload:default_controls.acts";
    static constexpr uint32_t kMaxActions = 18;
    static constexpr uint32_t kButtonCount = 18;
    static constexpr uint32_t kUnmappedButton = 18;

    // Acquires the controls file from resources (none: the built-in defaults apply at the first update).
    qzInputMap(uint32_t slot, qzResourceManager* resources);
    ~qzInputMap();
    qzInputMap(const qzInputMap&) = delete;
    qzInputMap& operator=(const qzInputMap&) = delete;

    // Once the controls file has loaded: copies the bindings out of it and marks the map parsed. A file
    // that loaded with no data, or a broken one, gives the built-in defaults (no action bound; with a
    // log line) and counts as parsed too, so that nobody waits for a file that will never come.
    // Returns whether the map is parsed now.
    bool ParseControls();
    // The frame's update; for now it parses the controls as soon as they have loaded.
    void Update(float step);

    bool IsParsed() const { return m_parsed != 0; }
    bool IsEnabled() const { return m_enabled != 0; }
    uint32_t Slot() const { return m_slot; }
    uint32_t ActionCount() const { return m_actionCount; }
    // kUnmappedButton, or 0 for the key, when the action is not bound.
    uint32_t PadButton(uint32_t action) const;
    uint8_t Key(uint32_t action) const;
    // The two trailing words of the controls file; the input code does not use them.
    uint32_t WordA() const { return m_wordA; }
    uint32_t WordB() const { return m_wordB; }

private:
    void UseBuiltInDefaults(const char* why);

    qzResourceManager* m_resources;
    qzResourceHandle* m_controls = nullptr;
    uint8_t m_enabled = 1;
    uint8_t m_slot;
    uint8_t m_parsed = 0;
    uint32_t m_actionCount = 0;
    uint32_t m_padButtons[kMaxActions] = {};
    uint8_t m_keys[kMaxActions] = {};
    uint32_t m_wordA = 0;
    uint32_t m_wordB = 0;
};
