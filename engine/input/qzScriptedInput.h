// Test support: a text file of timed key events that the engine feeds through the keyboard path, for
// runs of the real program that nobody sits in front of. Off unless the environment names a file
// (kEnvironmentName); read once at start-up.
//
// One event a line, '#' starts a comment:
//     <frame> down <key>     the key goes down (an SDL key name: Left, Right, Z, X, Space, Return...)
//     <frame> up <key>       the key goes up
//     <frame> shot <path>    a screenshot of that frame is written to the path
//     <frame> probe          the game logs where things are (whatever its probe handler reports)
// Frames count from the one the game marks with Start() (frame 0), so that loading times do not
// move the events. Bad lines are logged and skipped. Engine thread only, after Load.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class qzInputManager;

class qzScriptedInput {
public:
    static constexpr const char* kEnvironmentName = "QZ_SCRIPTED_INPUT";
    // Larger files are refused whole.
    static constexpr uint64_t kMaxFileBytes = 64 * 1024;

    enum Kind : uint8_t { kKind_Down, kKind_Up, kKind_Shot, kKind_Probe };
    struct Event {
        uint32_t frame = 0;
        Kind kind = kKind_Down;
        uint8_t virtualKey = 0; // down and up
        std::string path;       // shot
    };

    // Called with the frame number; set by the layers that own what they do.
    using ShotHandler = void (*)(uint32_t frame, const char* path);
    using ProbeHandler = void (*)(uint32_t frame);

    static qzScriptedInput& Get();

    // The file the environment names, if any; false when none is named or it cannot be read.
    bool LoadFromEnvironment();
    // Replaces the events with the file's; false (logged) when it cannot be read or is too large.
    bool Load(const char* path);
    // Replaces the events with the text's, sorted by frame; returns how many lines were taken.
    uint32_t Parse(const char* text, size_t size);

    // The game's mark: the engine frame after this call is frame 0. Later calls change nothing.
    void Start();
    bool Started() const { return m_started; }
    // Once per engine frame, before the input step: this frame's key events. Nothing before Start.
    void Step(qzInputManager& input);
    // Once per engine frame, after the states have run: this frame's screenshots and probes, so that
    // they see what the frame made; then the next frame.
    void FinishFrame();
    uint32_t Frame() const { return m_frame; }

    bool Active() const { return !m_events.empty(); }
    const std::vector<Event>& Events() const { return m_events; }

    ShotHandler shotHandler = nullptr;
    ProbeHandler probeHandler = nullptr;

    // Back to nothing loaded (tests).
    void Reset();

private:
    std::vector<Event> m_events;
    size_t m_next = 0;
    uint32_t m_frame = 0;
    bool m_started = false;
    bool m_startPending = false;
};
