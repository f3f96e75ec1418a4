// Test support: a text file of timed key events that the engine feeds through the keyboard path, for
// runs of the real program that nobody sits in front of. Off unless the environment names a file
// (kEnvironmentName); read once at start-up.
//
// One event a line, '#' starts a comment:
//     <frame> down <key>     the key goes down (an SDL key name: Left, Right, Z, X, Space, Return...)
//     <frame> up <key>       the key goes up
//     <frame> shot <path>    a screenshot of that frame is written to the path
//     <frame> probe          the game logs where things are (whatever its probe handler reports)
//     <frame> window <w> <h> the bordered window is resized to w x h, as a user dragging its edge would
// A key going down meets the window first, as a real press does: a key the window keeps for itself
// (Alt+Return) does not reach the game.
// Frames count from the frame in which the game calls Start() (frame 0: the first menu screen's first
// frame), so that loading times do not move the events. A frame may also count from a mark the game
// sets by name: "level+81 down Right" is 81 frames after the one in which Mark("level") was called
// (the level's first tick with the heroine). A key whose frame has already passed when its count
// starts goes down at the next frame. Each count starts once. Bad lines are logged and skipped.
// Engine thread only, after Load.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class qzInputManager;

class qzScriptedInput {
public:
    static constexpr const char* kEnvironmentName = "QZ_SCRIPTED_INPUT";
    // Larger files are refused whole.
    static constexpr uint64_t kMaxFileBytes = 1024 * 1024;

    enum Kind : uint8_t { kKind_Down, kKind_Up, kKind_Shot, kKind_Probe, kKind_Window };
    struct Event {
        std::string mark; // empty: counted from Start
        uint32_t frame = 0;
        Kind kind = kKind_Down;
        uint8_t virtualKey = 0; // down and up
        std::string path;       // shot
        int32_t width = 0, height = 0; // window
    };

    // Called with the event's frame number (counted from its mark); set by the layers that own what
    // they do.
    using ShotHandler = void (*)(uint32_t frame, const char* path);
    using ProbeHandler = void (*)(uint32_t frame);
    // Called on every frame of the count from Start that is a multiple of kHashInterval.
    using HashHandler = void (*)(uint32_t frame);
    static constexpr uint32_t kHashInterval = 60;
    // Asked before a key goes down, with whether an Alt key is down among the scripted keys: true when
    // the window takes the key (it then does not reach the game).
    using WindowKeyHandler = bool (*)(uint8_t virtualKey, bool altDown);
    // Resizes the bordered window.
    using WindowSizeHandler = void (*)(int32_t width, int32_t height);
    // Window sizes a line may ask for.
    static constexpr int32_t kMaxWindowSize = 16384;

    static qzScriptedInput& Get();

    // The file the environment names, if any; false when none is named or it cannot be read.
    bool LoadFromEnvironment();
    // Replaces the events with the file's; false (logged) when it cannot be read or is too large.
    bool Load(const char* path);
    // Replaces the events with the text's, sorted by frame; returns how many lines were taken.
    uint32_t Parse(const char* text, size_t size);

    // The game's start: the engine frame in progress is frame 0. Later calls change nothing.
    void Start();
    bool Started() const { return Started(""); }
    // A named mark: the engine frame after this call is name+0. Later calls change nothing; a name
    // no line counts from is ignored.
    void Mark(const char* name);
    bool Started(const char* mark) const;
    // Once per engine frame, before the input step: the key events due on each running count.
    void Step(qzInputManager& input);
    // Once per engine frame, after the states have run: the screenshots and probes due, so that they
    // see what the frame made; then every running count goes on to its next frame.
    void FinishFrame();
    // The frame of the count from Start, or from a mark (0 before it runs).
    uint32_t Frame() const { return Frame(""); }
    uint32_t Frame(const char* mark) const;

    bool Active() const { return !m_events.empty(); }
    const std::vector<Event>& Events() const { return m_events; }

    ShotHandler shotHandler = nullptr;
    ProbeHandler probeHandler = nullptr;
    HashHandler hashHandler = nullptr;
    WindowKeyHandler windowKeyHandler = nullptr;
    WindowSizeHandler windowSizeHandler = nullptr;

    // Back to nothing loaded (tests).
    void Reset();

private:
    // The events counted from one mark, by frame.
    struct Track {
        std::string mark;
        std::vector<size_t> events; // indexes into m_events
        size_t nextKey = 0, nextOutput = 0;
        uint32_t frame = 0;
        bool pending = false, running = false;
    };
    Track* FindTrack(const std::string& mark);
    const Track* FindTrack(const std::string& mark) const;

    bool AltDown() const;

    std::vector<Event> m_events;
    std::vector<Track> m_tracks;
    // The keys the script holds down, by virtual key.
    uint8_t m_down[256] = {};
};
