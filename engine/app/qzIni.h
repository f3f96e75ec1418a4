// The settings file "qzEngine.ini" in the user folder: a store of up to 32 key/value texts, keys
// compared without regard to case, read at start-up and written back whole at quit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The number of displays enumerated before the primary one (the display at the desktop's origin);
// 0 when no display qualifies or the video system is not running.
int32_t GetPrimaryDisplayIndex();

class qzIni {
public:
    static constexpr uint32_t kMaxEntries = 32;
    // A longer value never replaces the value of an existing key.
    static constexpr size_t kMaxValueLength = 127;
    // Larger files are not settings files; they are refused whole.
    static constexpr size_t kMaxFileSize = 1 << 20;
    // So is a file with more than this many control bytes besides tab, CR and LF (zero bytes among
    // them) that are also more than one in kControlByteShare bytes. Fewer drop their lines.
    static constexpr size_t kMaxStrayControlBytes = 8;
    static constexpr size_t kControlByteShare = 64;
    static constexpr uint32_t kMaxSetAsideNumber = 99;
    static constexpr const char* kFileName = "qzEngine.ini";

    struct Entry {
        std::string key;
        std::string value;
    };

    // The file in the user folder.
    static std::string Path();

    // Clears the store, sets the defaults, then reads the file when it exists. False when there is a
    // file that is refused whole (it cannot be read, is too large or is not text; the defaults stay).
    // A file that was refused, or of which any line was dropped, is set aside by the next save to it.
    static bool Load();
    static bool LoadFrom(const char* path);
    // Reads settings text into the store and gives how many lines it dropped, each with a log line
    // naming its number, plus the pairs the store did not keep (past its 32 entries, or too long
    // for a key it holds). A line is dropped whole, none of its pairs kept, when it holds a byte
    // that is not text, a name with a double quote or a byte outside printable ASCII, a name without
    // a value, a value without a name, or a quote that is not closed (a quoted value may run over
    // several lines only when its closing quote ends a line). A UTF-8 byte-order mark is skipped.
    static uint32_t Parse(const char* text, size_t size);
    // Writes every entry, creating or replacing the file. A file that the last load refused or read
    // only in part is first renamed to the first free name of "<path>.bad", "<path>.bad.1", ... up
    // to "<path>.bad.99"; when none is free or the rename fails, nothing is written. False, with a
    // log line, when the file is not written.
    static bool Save();
    static bool SaveTo(const char* path);
    // The file's text for the current store.
    static std::string Serialise();

    static const Entry* Find(const char* key);
    // The key's value, or null.
    static const char* Get(const char* key);
    // Ignored when the store is full.
    static void Add(const char* key, const char* value);
    static void SetString(const char* key, const char* value);
    static void SetInt(const char* key, int32_t value);
    static void SetFloat(const char* key, float value);
    static void Clear();
    // "windowed", "resolutionX/Y", "monitorIdx", "windowPosX/Y", "windowWidth/Height", "resMode",
    // from the primary display where the video system runs.
    static void SetDefaults();
    // The value SetDefaults gave the key, or null.
    static const char* DefaultValue(const char* key);

    // Readers for the start-up: a missing key, or a value that is not a number within the range,
    // gets the default (SetDefaults' value when it has one, else the fallback), which is also
    // stored so that the file written back is sound.
    static int32_t ReadInt(const char* key, int32_t fallback, int32_t minimum, int32_t maximum);
    static float ReadFloat(const char* key, float fallback, float minimum, float maximum);
    // "false" in any case or "0" is false, any other value true; a missing key gets the fallback.
    static bool ReadFlag(const char* key, bool fallback);

    static uint32_t Count();
    // Entry i in store order; i below Count().
    static const Entry* At(uint32_t index);
};
