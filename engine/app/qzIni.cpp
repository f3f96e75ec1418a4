#include "engine/app/qzIni.h"

#include <SDL2/SDL.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/app/qzMainWindow.h"
#include "engine/core/qzCommandLine.h"
#include "engine/core/qzLog.h"
#include "sys/os/SetAside.h"
#include "sys/os/os.h"

namespace {

qzIni::Entry g_entries[qzIni::kMaxEntries];
// What SetDefaults stored last: a value that cannot be read falls back to it.
std::vector<qzIni::Entry> g_defaults;
uint32_t g_start = 0;
uint32_t g_count = 0;
// The file the last load refused or read in part: the next save to it renames it first, so that
// what the store could not keep is never overwritten.
std::string g_setAsidePath;

// Each CR and LF inside one quoted value counts. The bound keeps a file full of stray quotes from
// being scanned once per line to its end.
constexpr uint32_t kMaxQuotedLineBreaks = 64;

qzIni::Entry& Slot(uint32_t index) {
    return g_entries[(g_start + index) % qzIni::kMaxEntries];
}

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

// Tab, CR and LF are control bytes too; callers let through the ones they allow.
bool IsControl(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

// Names are printable ASCII without blanks and double quotes; anything else is garbage, not a name.
bool IsNameByte(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u > 0x20 && u < 0x7F && c != '"';
}

// CR LF is one line break, a lone CR or LF one each.
bool IsLineBreakAt(const char* text, size_t size, size_t pos) {
    return text[pos] == '\n' || (text[pos] == '\r' && (pos + 1 >= size || text[pos + 1] != '\n'));
}

// A settings file holds few control bytes besides tab, CR and LF; a file with many is binary.
bool IsText(const char* text, size_t size) {
    size_t controls = 0;
    for (size_t i = 0; i < size; ++i) {
        if (IsControl(text[i]) && text[i] != '\t' && !IsLineEnd(text[i])) ++controls;
    }
    return controls <= qzIni::kMaxStrayControlBytes || controls * qzIni::kControlByteShare <= size;
}

struct Pair {
    std::string key;
    std::string value;
};

// Reads the pairs of the line at pos, leaving pos at its end (a quoted value may carry it over
// further lines). Null when the line reads cleanly, else what is wrong with it.
const char* ReadLine(const char* text, size_t size, size_t& pos, std::vector<Pair>& pairs) {
    auto atEnd = [&] { return pos >= size; };
    auto atLineEnd = [&] { return pos >= size || IsLineEnd(text[pos]); };
    const char* notText = "a byte that is not text";
    while (true) {
        while (!atLineEnd() && IsBlank(text[pos])) ++pos;
        if (atLineEnd()) return nullptr;

        Pair pair;
        while (!atLineEnd() && !IsBlank(text[pos]) && text[pos] != '=') {
            char c = text[pos++];
            if (IsControl(c)) return notText;
            if (!IsNameByte(c)) return "a name with a double quote or a byte outside ASCII";
            pair.key.push_back(c);
        }
        bool sawEquals = false;
        while (!atLineEnd() && (IsBlank(text[pos]) || text[pos] == '=')) {
            sawEquals |= text[pos] == '=';
            ++pos;
        }
        if (pair.key.empty()) return "a value without a name";
        // A value never starts on the next line: a line with a key alone would swallow the next key.
        if (atLineEnd()) {
            if (!sawEquals) return "a name without a value";
            pairs.push_back(std::move(pair));
            continue;
        }

        if (text[pos] == '"') {
            ++pos;
            bool closed = false;
            uint32_t lineBreaks = 0;
            while (!atEnd()) {
                char c = text[pos++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\') {
                    if (atEnd()) break;
                    c = text[pos++];
                }
                if (IsLineEnd(c)) {
                    if (++lineBreaks > kMaxQuotedLineBreaks) break;
                } else if (IsControl(c) && c != '\t') {
                    return notText;
                }
                pair.value.push_back(c);
            }
            if (!closed) return "a quote that is not closed";
            // A quote left open would otherwise take the lines below into its value, up to the next
            // quote, and read what follows that as names.
            if (lineBreaks > 0) {
                size_t after = pos;
                while (after < size && IsBlank(text[after])) ++after;
                if (after < size && !IsLineEnd(text[after])) return "a quote that is not closed";
            }
        } else {
            while (!atLineEnd() && !IsBlank(text[pos])) {
                char c = text[pos++];
                if (IsControl(c)) return notText;
                pair.value.push_back(c);
            }
        }
        pairs.push_back(std::move(pair));
    }
}

// The whole file, when it can be read and is a settings file at all; else false with a log line.
bool ReadSettingsFile(const char* path, std::vector<char>* text) {
    sys::File* file = sys::OpenFileForRead(path);
    uint64_t size = 0;
    if (!file || !sys::GetFileSize(file, &size)) {
        sys::CloseFile(file);
        qzPrintf("qzIni: cannot read %s; defaults kept\n", path);
        return false;
    }
    if (size > qzIni::kMaxFileSize) {
        sys::CloseFile(file);
        qzPrintf("qzIni: %s is %llu bytes, not a settings file; defaults kept\n", path,
                 static_cast<unsigned long long>(size));
        return false;
    }
    text->resize(static_cast<size_t>(size));
    bool read = size == 0 || sys::ReadFileAt(file, text->data(), static_cast<uint32_t>(size), 0);
    sys::CloseFile(file);
    if (!read) {
        qzPrintf("qzIni: cannot read %s; defaults kept\n", path);
        return false;
    }
    if (!IsText(text->data(), text->size())) {
        qzPrintf("qzIni: %s is not text, not a settings file; defaults kept\n", path);
        return false;
    }
    return true;
}

// Renames the file to the first free name of "<path>.bad", "<path>.bad.1", ...; false when it cannot.
bool SetAside(const char* path) {
    std::string aside;
    if (sys::SetAside(path, qzIni::kMaxSetAsideNumber, &aside)) {
        qzPrintf("qzIni: %s was not read whole; kept as %s\n", path, aside.c_str());
        return true;
    }
    if (!aside.empty())
        qzPrintf("qzIni: cannot rename %s to %s; settings not written\n", path, aside.c_str());
    else
        qzPrintf("qzIni: %s was not read whole and %s.bad to .bad.%u are taken; settings not written\n", path,
                 path, qzIni::kMaxSetAsideNumber);
    return false;
}

// A value that starts with "=" is quoted too: read back bare, its leading "=" would be taken for the
// separator and lost.
bool NeedsQuotes(const std::string& value) {
    if (!value.empty() && value[0] == '=') return true;
    for (char c : value)
        if (IsBlank(c) || IsLineEnd(c) || c == '\\' || c == '"') return true;
    return false;
}

bool ParseInt(const char* text, int32_t* out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return false;
    *out = static_cast<int32_t>(value);
    return true;
}

bool ParseFloat(const char* text, float* out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    float value = std::strtof(text, &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(value)) return false;
    *out = value;
    return true;
}

} // namespace

int32_t GetPrimaryDisplayIndex() {
    int count = SDL_GetNumVideoDisplays();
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

const char* qzIni::Get(const char* key) {
    const Entry* entry = Find(key);
    return entry ? entry->value.c_str() : nullptr;
}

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
    if (length > kMaxValueLength) {
        qzPrintf("qzIni: value of \"%s\" longer than %zu characters ignored\n", key, kMaxValueLength);
        return;
    }
    entry->value.assign(value, length);
}

void qzIni::SetInt(const char* key, int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    SetString(key, text);
}

void qzIni::SetFloat(const char* key, float value) {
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
    for (uint32_t i = 0; i < g_count; ++i) g_defaults.push_back(Slot(i));
}

const char* qzIni::DefaultValue(const char* key) {
    for (const Entry& entry : g_defaults)
        if (StrEqualNoCase(entry.key.c_str(), key)) return entry.value.c_str();
    return nullptr;
}

uint32_t qzIni::Parse(const char* text, size_t size) {
    size_t pos = 0;
    if (size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) pos = 3;
    uint32_t line = 1;
    size_t counted = 0;
    uint32_t dropped = 0;
    std::vector<Pair> pairs;
    while (true) {
        while (pos < size && (IsBlank(text[pos]) || IsLineEnd(text[pos]))) ++pos;
        if (pos >= size) return dropped;
        for (; counted < pos; ++counted)
            if (IsLineBreakAt(text, size, counted)) ++line;

        // A line is taken whole or not at all: a pair beside garbage may be garbage too.
        const size_t start = pos;
        pairs.clear();
        if (const char* fault = ReadLine(text, size, pos, pairs)) {
            qzPrintf("qzIni: line %u skipped: %s\n", line, fault);
            ++dropped;
            pos = start;
            while (pos < size && !IsLineEnd(text[pos])) ++pos;
            continue;
        }
        for (const Pair& pair : pairs) {
            SetString(pair.key.c_str(), pair.value.c_str());
            // A full store or a long value for a key that exists already: this one is not kept.
            const char* stored = Get(pair.key.c_str());
            if (!stored || pair.value != stored) ++dropped;
        }
    }
}

bool qzIni::Load() {
    return LoadFrom(Path().c_str());
}

bool qzIni::LoadFrom(const char* path) {
    Clear();
    SetDefaults();
    g_setAsidePath.clear();
    if (!sys::FileExists(path)) return true;
    std::vector<char> text;
    if (!ReadSettingsFile(path, &text)) {
        g_setAsidePath = path;
        return false;
    }
    uint32_t dropped = Parse(text.data(), text.size());
    if (dropped > 0) {
        qzPrintf("qzIni: %s was read in part (%u dropped); it is kept aside when settings are written\n",
                 path, dropped);
        g_setAsidePath = path;
    }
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
    if (!g_setAsidePath.empty() && g_setAsidePath == path && sys::FileExists(path)) {
        if (!SetAside(path)) return false;
    }
    if (g_setAsidePath == path) g_setAsidePath.clear();
    std::string text = Serialise();
    if (!sys::WriteWholeFile(path, text.data(), text.size())) {
        qzPrintf("qzIni: cannot write %s\n", path);
        return false;
    }
    return true;
}

int32_t qzIni::ReadInt(const char* key, int32_t fallback, int32_t minimum, int32_t maximum) {
    int32_t value = 0;
    if (ParseInt(Get(key), &value) && value >= minimum && value <= maximum) return value;
    if (ParseInt(DefaultValue(key), &value) && value >= minimum && value <= maximum) fallback = value;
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
    SetFloat(key, fallback);
    return fallback;
}

bool qzIni::ReadFlag(const char* key, bool fallback) {
    const char* value = Get(key);
    if (!value) {
        SetString(key, fallback ? "true" : "false");
        return fallback;
    }
    return !(StrEqualNoCase(value, "false") || StrEqual(value, "0"));
}

uint32_t qzIni::Count() {
    return g_count;
}

const qzIni::Entry* qzIni::At(uint32_t index) {
    return index < g_count ? &Slot(index) : nullptr;
}
