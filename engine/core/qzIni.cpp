/*
 * Keeps the settings as text pairs in a fixed array, in the order they were added, and moves them
 * to and from a file of key=value lines. Loading clears the list, stores the defaults and then
 * lets Parse overwrite them through SetString, so a key the file lacks keeps its default. ReadInt
 * and ReadFloat convert the text at each call and write a replacement back when it is missing or
 * unusable, so that the next save holds it. The state is shared by the whole process and has no
 * lock.
 */
#include "engine/core/qzIni.h"

#include <SDL2/SDL.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/qzCommandLine.h"
#include "engine/core/qzLog.h"
#include "engine/core/qzMainWindow.h"
#include "sys/os/os.h"

namespace {

qzIni::Entry g_entries[qzIni::kMaxEntries];
// What SetDefaults stored last: a value that cannot be read falls back to it.
std::vector<qzIni::Entry> g_defaults;
uint32_t g_start = 0;
uint32_t g_count = 0;

// Maps a position in the order of adding to its place in the array, wrapping at the end; readers
// keep index below g_count.
qzIni::Entry& Slot(uint32_t index) {
    return g_entries[(g_start + index) % qzIni::kMaxEntries];
}

// Keys compare without regard to case, and the earliest entry wins.
qzIni::Entry* FindEntry(const char* key) {
    for (uint32_t i = 0; i < g_count; ++i)
        if (StrEqualNoCase(Slot(i).key.c_str(), key)) return &Slot(i);
    return nullptr;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// A value that starts with "=" is quoted too: read back bare, its leading "=" would be taken for the
// separator and lost.
bool NeedsQuotes(const std::string& value) {
    // An empty value goes out bare, since Parse reads a key with an equals sign and nothing after
    // it as the empty string.
    if (!value.empty() && value[0] == '=') return true;
    for (char c : value)
        if (IsBlank(c) || IsLineEnd(c) || c == '\\' || c == '"') return true;
    return false;
}

bool ParseInt(const char* text, int32_t* out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    // strtol reports overflow only through errno and does not reset it on success, so an old error
    // would otherwise count against this number.
    errno = 0;
    long value = std::strtol(text, &end, 10);
    // The end test refuses trailing text such as "12px"; the range test matters where long is
    // wider than 32 bits. On failure the output is left alone.
    if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return false;
    *out = static_cast<int32_t>(value);
    return true;
}

bool ParseFloat(const char* text, float* out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    float value = std::strtof(text, &end);
    // strtof accepts "inf" and "nan" without an error, hence the separate finite test.
    if (errno != 0 || *end != '\0' || !std::isfinite(value)) return false;
    *out = value;
    return true;
}

} // namespace

int32_t GetPrimaryDisplayIndex() {
    int count = SDL_GetNumVideoDisplays();
    // SDL places the primary display at the origin of the desktop. When none is found there, or
    // the count is an error below 0, display 0 is taken.
    for (int i = 0; i < count; ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) == 0 && bounds.x == 0 && bounds.y == 0) return i;
    }
    return 0;
}

std::string qzIni::Path() {
    return sys::UserFolder() + "/" + kFileName;
}

void qzIni::Clear() {
    for (uint32_t i = 0; i < g_count; ++i) {
        Slot(i).key.clear();
        Slot(i).value.clear();
    }
    g_start = 0;
    g_count = 0;
}

const qzIni::Entry* qzIni::Find(const char* key) {
    return key ? FindEntry(key) : nullptr;
}

// The text belongs to the entry, so a later SetString on that key or a Clear can invalidate the
// pointer.
const char* qzIni::Get(const char* key) {
    const Entry* entry = Find(key);
    return entry ? entry->value.c_str() : nullptr;
}

// Appends without looking for the key. SetString searches first, because an entry behind an equal
// key would never be found.
void qzIni::Add(const char* key, const char* value) {
    if (!key || !value) return;
    if (g_count == kMaxEntries) {
        qzPrintf("qzIni: more than %u keys, \"%s\" dropped\n", kMaxEntries, key);
        return;
    }
    Entry& entry = Slot(g_count);
    entry.key = key;
    entry.value = value;
    ++g_count;
}

void qzIni::SetString(const char* key, const char* value) {
    if (!key || !value) return;
    Entry* entry = FindEntry(key);
    if (!entry) {
        Add(key, value);
        return;
    }
    size_t length = std::strlen(value);
    // The old value stays when the new one is too long; it is not cut short.
    if (length > kMaxValueLength) {
        qzPrintf("qzIni: value of \"%s\" longer than %zu characters ignored\n", key, kMaxValueLength);
        return;
    }
    entry->value.assign(value, length);
}

void qzIni::SetInt(const char* key, int32_t value) {
    // The longest number, -2147483648, takes 11 characters and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    SetString(key, text);
}

void qzIni::SetFloat(const char* key, float value) {
    // The largest float prints 39 digits before the point and six after it, 48 bytes with sign,
    // point and terminator.
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    SetString(key, text);
}

void qzIni::SetDefaults() {
    g_defaults.clear();
    SetString("windowed", "true");
    int32_t primary = GetPrimaryDisplayIndex();
    int32_t width = 1280, height = 720;
    SDL_DisplayMode mode;
    bool haveMode = SDL_GetDesktopDisplayMode(primary, &mode) == 0;
    if (haveMode) {
        width = mode.w;
        height = mode.h;
    }
    SetInt("resolutionX", width);
    SetInt("resolutionY", height);
    SetInt("monitorIdx", primary);
    // The first window lies inside what the desktop's panels leave of the primary display; without
    // the display's bounds it keeps the size above.
    qzWindowRect window{kFirstWindowInset, kFirstWindowInset, width, height};
    SDL_Rect area;
    if (SDL_GetDisplayUsableBounds(primary, &area) == 0 || SDL_GetDisplayBounds(primary, &area) == 0)
        window = FirstWindowRect({area.x, area.y, area.w, area.h});
    SetInt("windowPosX", window.x);
    SetInt("windowPosY", window.y);
    SetInt("windowWidth", window.width);
    SetInt("windowHeight", window.height);
    SetInt("resMode", 0);
    // Copies the whole list, so it must hold nothing but defaults at this point; LoadFrom clears
    // it beforehand.
    for (uint32_t i = 0; i < g_count; ++i) g_defaults.push_back(Slot(i));
}

const char* qzIni::DefaultValue(const char* key) {
    for (const Entry& entry : g_defaults)
        if (StrEqualNoCase(entry.key.c_str(), key)) return entry.value.c_str();
    return nullptr;
}

void qzIni::Parse(const char* text, size_t size) {
    size_t pos = 0;
    // A zero byte ends the text as well, even before size is reached.
    auto atEnd = [&] { return pos >= size || text[pos] == '\0'; };
    while (true) {
        while (!atEnd() && (IsBlank(text[pos]) || IsLineEnd(text[pos]))) ++pos;
        if (atEnd()) return;

        size_t keyStart = pos;
        while (!atEnd() && !IsBlank(text[pos]) && !IsLineEnd(text[pos]) && text[pos] != '=') ++pos;
        std::string key(text + keyStart, pos - keyStart);

        bool sawEquals = false;
        // A run of blanks and equals signs is one separator: "a b", "a=b" and "a == b" all set a
        // to b.
        while (!atEnd() && (IsBlank(text[pos]) || text[pos] == '=')) {
            sawEquals |= text[pos] == '=';
            ++pos;
        }
        // A value never starts on the next line: a line with a key alone would swallow the next key.
        if (atEnd() || IsLineEnd(text[pos])) {
            if (sawEquals && !key.empty()) {
                SetString(key.c_str(), "");
            } else {
                qzPrintf("qzIni: line \"%s\" has no value, dropped\n", key.c_str());
            }
            continue;
        }

        std::string value;
        if (text[pos] == '"') {
            ++pos;
            bool closed = false;
            while (!atEnd()) {
                char c = text[pos++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // A backslash makes the next character literal, whatever it is: \" gives a quote,
                // and \n gives the letter n. Line ends inside the quotes belong to the value.
                if (c == '\\') {
                    if (atEnd()) break;
                    c = text[pos++];
                }
                value.push_back(c);
            }
            if (!closed) {
                qzPrintf("qzIni: value of \"%s\" has no closing quote, dropped\n", key.c_str());
                // The search for the closing quote has used up the rest of the text, so nothing is
                // left to parse; pairs set earlier stay.
                return;
            }
        } else {
            // A bare value stops at the first blank. From "name=two words" name becomes "two", and
            // "words" is then read as a key without a value and dropped.
            size_t valueStart = pos;
            while (!atEnd() && !IsBlank(text[pos]) && !IsLineEnd(text[pos])) ++pos;
            value.assign(text + valueStart, pos - valueStart);
        }
        // Tested only after the value has been read, so that a line such as "=5" is consumed and
        // parsing moves on.
        if (key.empty()) {
            qzPrintf("qzIni: value \"%s\" without a key, dropped\n", value.c_str());
            continue;
        }
        SetString(key.c_str(), value.c_str());
    }
}

bool qzIni::Load() {
    return LoadFrom(Path().c_str());
}

bool qzIni::LoadFrom(const char* path) {
    Clear();
    SetDefaults();
    // No file yet is not a failure: the defaults stand and the load succeeds.
    if (!sys::FileExists(path)) return true;
    sys::File* file = sys::OpenFileForRead(path);
    uint64_t size = 0;
    bool ok = file && sys::GetFileSize(file, &size);
    // Checked before the buffer is sized and before the size is narrowed to 32 bits for the read.
    if (ok && size > kMaxFileSize) {
        qzPrintf("qzIni: %s is %llu bytes, not a settings file; defaults kept\n", path,
                 static_cast<unsigned long long>(size));
        ok = false;
    }
    std::vector<char> text;
    if (ok && size > 0) {
        text.resize(static_cast<size_t>(size));
        ok = sys::ReadFileAt(file, text.data(), static_cast<uint32_t>(size), 0);
    }
    if (file) sys::CloseFile(file);
    if (!ok) {
        qzPrintf("qzIni: cannot read %s; defaults kept\n", path);
        return false;
    }
    // An empty file arrives here with size 0, and Parse then returns without touching the pointer.
    Parse(text.data(), text.size());
    return true;
}

std::string qzIni::Serialise() {
    std::string out;
    for (uint32_t i = 0; i < g_count; ++i) {
        const Entry& entry = Slot(i);
        out += entry.key;
        out += '=';
        if (NeedsQuotes(entry.value)) {
            out += '"';
            for (char c : entry.value) {
                // The counterpart of the escape in Parse: the value a"b is written as "a\"b" and
                // reads back unchanged.
                if (c == '"' || c == '\\') out += '\\';
                out += c;
            }
            out += '"';
        } else {
            out += entry.value;
        }
        out += "\r\n";
    }
    return out;
}

bool qzIni::Save() {
    return SaveTo(Path().c_str());
}

bool qzIni::SaveTo(const char* path) {
    std::string text = Serialise();
    if (!sys::WriteWholeFile(path, text.data(), text.size())) {
        qzPrintf("qzIni: cannot write %s\n", path);
        return false;
    }
    return true;
}

// Tries the stored text, then the default kept by SetDefaults, then the caller's fallback, which
// is not checked against the range. With a range of 0 to 3, a stored "9" and a default of "0", the
// result is 0, and "0" replaces the "9".
int32_t qzIni::ReadInt(const char* key, int32_t fallback, int32_t minimum, int32_t maximum) {
    int32_t value = 0;
    if (ParseInt(Get(key), &value) && value >= minimum && value <= maximum) return value;
    if (ParseInt(DefaultValue(key), &value) && value >= minimum && value <= maximum) fallback = value;
    // Only a value that is present but unusable is reported; a missing key is added silently.
    if (Find(key))
        qzPrintf("qzIni: \"%s\" is not a number from %d to %d; %d used\n", key, minimum, maximum, fallback);
    SetInt(key, fallback);
    return fallback;
}

float qzIni::ReadFloat(const char* key, float fallback, float minimum, float maximum) {
    float value = 0.0f;
    if (ParseFloat(Get(key), &value) && value >= minimum && value <= maximum) return value;
    if (ParseFloat(DefaultValue(key), &value) && value >= minimum && value <= maximum) fallback = value;
    if (Find(key))
        qzPrintf("qzIni: \"%s\" is not a number from %f to %f; %f used\n", key, static_cast<double>(minimum),
                 static_cast<double>(maximum), static_cast<double>(fallback));
    // Stored with six decimals, so a very small fallback such as 0.0000001 is returned as it is
    // now but reads back as 0 next time.
    SetFloat(key, fallback);
    return fallback;
}

bool qzIni::ReadFlag(const char* key, bool fallback) {
    const char* value = Get(key);
    if (!value) {
        SetString(key, fallback ? "true" : "false");
        return fallback;
    }
    // Only "false" in any case and "0" mean false; other text, even "no" or an empty value, means
    // true.
    return !(StrEqualNoCase(value, "false") || StrEqual(value, "0"));
}

uint32_t qzIni::Count() {
    return g_count;
}

// Positions follow the order of adding, the same order in which Serialise writes the lines; past
// the end the result is none.
const qzIni::Entry* qzIni::At(uint32_t index) {
    return index < g_count ? &Slot(index) : nullptr;
}
