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

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The frame, the word and the rest of one line; false when the frame is not a number in range.
bool SplitLine(const std::string& line, uint32_t& frame, std::string& word, std::string& rest) {
    size_t at = 0;
    uint64_t value = 0;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9') {
        value = value * 10 + uint64_t(line[at] - '0');
        if (value > kMaxFrame) return false;
        ++at;
    }
    if (at == 0 || (at < line.size() && line[at] != ' ' && line[at] != '\t')) return false;
    frame = uint32_t(value);
    const std::string tail = Trim(line.substr(at));
    const size_t space = tail.find_first_of(" \t");
    word = tail.substr(0, space);
    rest = space == std::string::npos ? std::string() : Trim(tail.substr(space));
    return true;
}

} // namespace

qzScriptedInput& qzScriptedInput::Get() {
    static qzScriptedInput input;
    return input;
}

void qzScriptedInput::Reset() {
    m_events.clear();
    m_next = 0;
    m_frame = 0;
    m_started = false;
    m_startPending = false;
    shotHandler = nullptr;
    probeHandler = nullptr;
}

bool qzScriptedInput::LoadFromEnvironment() {
    const char* path = std::getenv(kEnvironmentName);
    if (!path || !*path) return false;
    return Load(path);
}

bool qzScriptedInput::Load(const char* path) {
    sys::File* file = sys::OpenFileForRead(path);
    if (!file) {
        qzPrintf("qzScriptedInput(ERROR) : %s cannot be opened; no scripted input\n", path);
        return false;
    }
    uint64_t size = 0;
    std::string text;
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

uint32_t qzScriptedInput::Parse(const char* text, size_t size) {
    m_events.clear();
    m_next = 0;
    uint32_t lineNumber = 0;
    size_t at = 0;
    while (at < size) {
        const char* end = static_cast<const char*>(std::memchr(text + at, '\n', size - at));
        const size_t length = end ? size_t(end - (text + at)) : size - at;
        std::string line(text + at, length);
        at += length + 1;
        ++lineNumber;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        line = Trim(line);
        if (line.empty()) continue;

        Event event;
        std::string word, rest;
        bool good = SplitLine(line, event.frame, word, rest);
        if (good && (word == "down" || word == "up")) {
            event.kind = word == "down" ? kKind_Down : kKind_Up;
            const SDL_Scancode scancode =
                rest.empty() ? SDL_SCANCODE_UNKNOWN : SDL_GetScancodeFromName(rest.c_str());
            event.virtualKey = ScancodeToVirtualKey(scancode);
            good = event.virtualKey != 0;
        } else if (good && word == "shot") {
            event.kind = kKind_Shot;
            event.path = rest;
            good = !rest.empty();
        } else if (good && word == "probe") {
            event.kind = kKind_Probe;
            good = rest.empty();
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
    std::stable_sort(m_events.begin(), m_events.end(),
                     [](const Event& a, const Event& b) { return a.frame < b.frame; });
    return uint32_t(m_events.size());
}

void qzScriptedInput::Start() {
    if (m_started || m_startPending || m_events.empty()) return;
    m_startPending = true;
    qzPrintf("qzScriptedInput: frame 0 is the next\n");
}

void qzScriptedInput::Step(qzInputManager& input) {
    if (m_startPending) {
        m_startPending = false;
        m_started = true;
        m_frame = 0;
    }
    if (!m_started) return;
    for (size_t i = m_next; i < m_events.size() && m_events[i].frame <= m_frame; ++i) {
        const Event& event = m_events[i];
        if (event.kind == kKind_Down) {
            // As a real key press: nothing while the keyboard is disabled.
            if (!input.KeyboardDisabled()) input.PressKey(event.virtualKey);
        } else if (event.kind == kKind_Up) {
            input.ReleaseKey(event.virtualKey);
        }
    }
}

void qzScriptedInput::FinishFrame() {
    if (!m_started) return;
    for (; m_next < m_events.size() && m_events[m_next].frame <= m_frame; ++m_next) {
        const Event& event = m_events[m_next];
        if (event.kind == kKind_Shot) {
            if (shotHandler)
                shotHandler(m_frame, event.path.c_str());
            else
                qzPrintf("qzScriptedInput(ERROR) : frame %u asks for a screenshot, nothing takes it\n",
                         m_frame);
        } else if (event.kind == kKind_Probe) {
            if (probeHandler)
                probeHandler(m_frame);
            else
                qzPrintf("qzScriptedInput(ERROR) : frame %u asks for a probe, nothing takes it\n", m_frame);
        }
    }
    ++m_frame;
}
