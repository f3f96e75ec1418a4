/*
 * Turns a text script into key, window, screenshot and probe events and plays them back frame by
 * frame. Parse sorts the events and groups them into one track per mark, the unnamed track being
 * the count from Start. Start or Mark sets a track going. Each frame Step then delivers the due
 * key and window events, and FinishFrame delivers the due screenshots and probes before it
 * advances the frame. Both walk the same sorted track, each with its own cursor.
 */
#include "engine/input/qzScriptedInput.h"

#include <SDL2/SDL_keyboard.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/core/qzLog.h"
#include "engine/input/qzInputManager.h"
#include "sys/os/os.h"

namespace {

constexpr uint32_t kMaxFrame = 10 * 60 * 60 * 60; // ten hours of frames

// Carriage returns count as blanks, so lines ending in CR LF parse like plain ones. Text of
// nothing but blanks gives an empty string.
std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The mark, the frame, the word and the rest of one line; false when the frame is not a number in
// range or its mark not a lower-case name (digits may follow its first letter).
bool SplitLine(const std::string& line, std::string& mark, uint32_t& frame, std::string& word,
               std::string& rest) {
    // "level+81 down Right" gives mark "level", frame 81, word "down" and rest "Right". With no
    // mark in front, mark is left as the caller passed it, which is empty for a fresh Event.
    size_t at = 0;
    while (at < line.size() &&
           ((line[at] >= 'a' && line[at] <= 'z') || (at > 0 && line[at] >= '0' && line[at] <= '9')))
        ++at;
    if (at > 0) {
        // A name must be followed directly by '+', so a line that starts with its word, such as
        // "down Right", fails here.
        if (at >= line.size() || line[at] != '+') return false;
        mark = line.substr(0, at);
        ++at;
    }
    const size_t digits = at;
    uint64_t value = 0;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9') {
        value = value * 10 + uint64_t(line[at] - '0');
        // Checked after every digit, so value never grows past ten times kMaxFrame plus 9 and a
        // long row of digits cannot overflow it.
        if (value > kMaxFrame) return false;
        ++at;
    }
    // At least one digit is needed, and a blank or the line's end must follow: "81x down Z" is
    // refused.
    if (at == digits || (at < line.size() && line[at] != ' ' && line[at] != '\t')) return false;
    frame = uint32_t(value);
    const std::string tail = Trim(line.substr(at));
    const size_t space = tail.find_first_of(" \t");
    word = tail.substr(0, space);
    // Only the first word is cut off, so key names and paths may contain blanks, as in "down Left
    // Shift".
    rest = space == std::string::npos ? std::string() : Trim(tail.substr(space));
    return true;
}

// "<width> <height>", each 1 to kMaxWindowSize.
bool ParseSize(const std::string& text, int32_t& width, int32_t& height) {
    // "1280 720" passes; "1280x720" stops at the 'x' and is refused, as is anything but blanks
    // after the second number. A number too large for long comes back from strtol as the largest
    // or smallest long, which the range check then refuses.
    char* end = nullptr;
    const long w = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || (*end != ' ' && *end != '\t')) return false;
    const char* second = end;
    const long h = std::strtol(second, &end, 10);
    if (end == second || !Trim(end).empty()) return false;
    if (w < 1 || h < 1 || w > qzScriptedInput::kMaxWindowSize || h > qzScriptedInput::kMaxWindowSize) return false;
    width = int32_t(w);
    height = int32_t(h);
    return true;
}

// The left and right Alt keys.
constexpr uint8_t kLeftAlt = 164, kRightAlt = 165;

} // namespace

qzScriptedInput& qzScriptedInput::Get() {
    static qzScriptedInput input;
    return input;
}

void qzScriptedInput::Reset() {
    m_events.clear();
    m_tracks.clear();
    std::memset(m_down, 0, sizeof m_down);
    shotHandler = nullptr;
    probeHandler = nullptr;
    windowKeyHandler = nullptr;
    windowSizeHandler = nullptr;
}

bool qzScriptedInput::LoadFromEnvironment() {
    const char* path = std::getenv(kEnvironmentName);
    // An empty value counts as not set.
    if (!path || !*path) return false;
    return Load(path);
}

// A file that cannot be opened or read leaves the events loaded before as they were, since Parse
// is reached only after a full read. An empty file does succeed and leaves no events.
bool qzScriptedInput::Load(const char* path) {
    sys::File* file = sys::OpenFileForRead(path);
    if (!file) {
        qzPrintf("qzScriptedInput(ERROR) : %s cannot be opened; no scripted input\n", path);
        return false;
    }
    uint64_t size = 0;
    std::string text;
    // The limit is tested before the buffer is sized, and it also keeps the cast to uint32_t below
    // from cutting the size.
    bool read = sys::GetFileSize(file, &size) && size <= kMaxFileBytes;
    if (read) {
        text.resize(size_t(size));
        read = size == 0 || sys::ReadFileAt(file, text.data(), uint32_t(size), 0);
    }
    sys::CloseFile(file);
    if (!read) {
        qzPrintf("qzScriptedInput(ERROR) : %s cannot be read or is over %llu bytes; no scripted input\n",
                 path, static_cast<unsigned long long>(kMaxFileBytes));
        return false;
    }
    const uint32_t taken = Parse(text.data(), text.size());
    qzPrintf("qzScriptedInput: %u events from %s\n", taken, path);
    return true;
}

// The text needs no terminating zero; lines are found by size. Every track starts afresh, so Start
// and Mark have to be called again after a new text.
uint32_t qzScriptedInput::Parse(const char* text, size_t size) {
    m_events.clear();
    m_tracks.clear();
    std::memset(m_down, 0, sizeof m_down);
    uint32_t lineNumber = 0;
    size_t at = 0;
    while (at < size) {
        const char* end = static_cast<const char*>(std::memchr(text + at, '\n', size - at));
        const size_t length = end ? size_t(end - (text + at)) : size - at;
        std::string line(text + at, length);
        // Steps over the newline too. For a last line without one, at ends up at size + 1, which
        // still ends the loop.
        at += length + 1;
        ++lineNumber;
        const size_t hash = line.find('#');
        // Cuts at the first '#' wherever it stands, so a screenshot path cannot contain one.
        if (hash != std::string::npos) line.resize(hash);
        line = Trim(line);
        if (line.empty()) continue;

        Event event;
        std::string word, rest;
        bool good = SplitLine(line, event.mark, event.frame, word, rest);
        if (good && (word == "down" || word == "up")) {
            event.kind = word == "down" ? kKind_Down : kKind_Up;
            const SDL_Scancode scancode =
                rest.empty() ? SDL_SCANCODE_UNKNOWN : SDL_GetScancodeFromName(rest.c_str());
            event.virtualKey = ScancodeToVirtualKey(scancode);
            // A virtual key of 0 stands for no key; a missing or unknown key name has to end up
            // here for the line to be refused.
            good = event.virtualKey != 0;
        } else if (good && word == "shot") {
            event.kind = kKind_Shot;
            event.path = rest;
            good = !rest.empty();
        } else if (good && word == "probe") {
            event.kind = kKind_Probe;
            good = rest.empty();
        } else if (good && word == "window") {
            event.kind = kKind_Window;
            good = ParseSize(rest, event.width, event.height);
        } else {
            good = false;
        }
        if (!good) {
            qzPrintf("qzScriptedInput(ERROR) : line %u \"%s\" is not an event; skipped\n", lineNumber,
                     line.c_str());
            continue;
        }
        m_events.push_back(std::move(event));
    }
    // Stable, so events of one frame keep their order in the text: "10 down Z" followed by "10 up
    // Z" stays a press and then a release.
    std::stable_sort(m_events.begin(), m_events.end(),
                     [](const Event& a, const Event& b) { return a.frame < b.frame; });
    // Tracks hold indexes into m_events, so they can be built only after the sort. Going through
    // the events in order leaves each track sorted by frame as well, which lets Step and
    // FinishFrame stop at the first event not yet due.
    for (size_t i = 0; i < m_events.size(); ++i) {
        Track* track = FindTrack(m_events[i].mark);
        if (!track) {
            m_tracks.push_back(Track{});
            track = &m_tracks.back();
            track->mark = m_events[i].mark;
        }
        track->events.push_back(i);
    }
    return uint32_t(m_events.size());
}

// The pointer holds only until m_tracks grows, so Parse looks the track up again for each event.
qzScriptedInput::Track* qzScriptedInput::FindTrack(const std::string& mark) {
    for (Track& track : m_tracks)
        if (track.mark == mark) return &track;
    return nullptr;
}

const qzScriptedInput::Track* qzScriptedInput::FindTrack(const std::string& mark) const {
    for (const Track& track : m_tracks)
        if (track.mark == mark) return &track;
    return nullptr;
}

bool qzScriptedInput::Started(const char* mark) const {
    const Track* track = FindTrack(mark);
    return track && track->running;
}

// Gives 0 for an unknown mark and for one not yet running as well as on frame 0 itself; Started
// tells these apart.
uint32_t qzScriptedInput::Frame(const char* mark) const {
    const Track* track = FindTrack(mark);
    return track ? track->frame : 0;
}

// Takes effect at once, unlike Mark. When it is called after the frame's Step, FinishFrame still
// handles frame 0 in that same frame, while keys due on frame 0 go down in the next Step, where
// the count is already 1. Without any line counted from Start there is no track and the call does
// nothing.
void qzScriptedInput::Start() {
    Track* track = FindTrack("");
    if (!track || track->running || track->pending) return;
    track->running = true;
    track->frame = 0;
    qzPrintf("qzScriptedInput: this is frame 0\n");
}

void qzScriptedInput::Mark(const char* name) {
    Track* track = FindTrack(name);
    if (!track || track->running || track->pending) return;
    // Only noted here; the next Step makes it running at frame 0, so the track's keys for frame 0
    // are delivered on time and FinishFrame does not advance it early.
    track->pending = true;
    qzPrintf("qzScriptedInput: frame %s+0 is the next\n", name);
}

void qzScriptedInput::Step(qzInputManager& input) {
    for (Track& track : m_tracks) {
        if (track.pending) {
            track.pending = false;
            track.running = true;
            track.frame = 0;
        }
        if (!track.running) continue;
        // Takes everything due up to now, including events whose frame has passed. Screenshots and
        // probes are stepped over here; FinishFrame finds them with nextOutput.
        for (; track.nextKey < track.events.size(); ++track.nextKey) {
            const Event& event = m_events[track.events[track.nextKey]];
            if (event.frame > track.frame) break;
            if (event.kind == kKind_Down) {
                // Read before the key is marked down, so an Alt press does not report itself as
                // held, while Alt then Return reports true for Return.
                const bool alt = AltDown();
                // Marked even when the window keeps the key or the keyboard is disabled, because
                // AltDown must follow what the script holds and not what the game received.
                m_down[event.virtualKey] = 1;
                // As a real key press: what the window keeps does not reach the game, and nothing does
                // while the keyboard is disabled.
                if (windowKeyHandler && windowKeyHandler(event.virtualKey, alt)) continue;
                if (!input.KeyboardDisabled()) input.PressKey(event.virtualKey);
            } else if (event.kind == kKind_Up) {
                m_down[event.virtualKey] = 0;
                // Releases go through even while the keyboard is disabled, so a key pressed
                // earlier does not stay down.
                input.ReleaseKey(event.virtualKey);
            } else if (event.kind == kKind_Window) {
                if (windowSizeHandler)
                    windowSizeHandler(event.width, event.height);
                else
                    qzPrintf("qzScriptedInput(ERROR) : frame %u asks for a window size, nothing takes it\n",
                             event.frame);
            }
        }
    }
}

bool qzScriptedInput::AltDown() const {
    return m_down[kLeftAlt] || m_down[kRightAlt];
}

void qzScriptedInput::FinishFrame() {
    for (Track& track : m_tracks) {
        if (!track.running) continue;
        // Only the count from Start reports, on frames 0, 60, 120 and so on, before that frame's
        // screenshots and probes.
        if (hashHandler && track.mark.empty() && track.frame % kHashInterval == 0) hashHandler(track.frame);
        for (; track.nextOutput < track.events.size(); ++track.nextOutput) {
            const Event& event = m_events[track.events[track.nextOutput]];
            if (event.frame > track.frame) break;
            if (event.kind == kKind_Shot) {
                if (shotHandler)
                    shotHandler(event.frame, event.path.c_str());
                else
                    qzPrintf("qzScriptedInput(ERROR) : frame %u asks for a screenshot, nothing takes it\n",
                             event.frame);
            } else if (event.kind == kKind_Probe) {
                if (probeHandler)
                    probeHandler(event.frame);
                else
                    qzPrintf("qzScriptedInput(ERROR) : frame %u asks for a probe, nothing takes it\n",
                             event.frame);
            }
        }
        // Advanced last, so that Step and FinishFrame see the same number within a frame.
        ++track.frame;
    }
}
