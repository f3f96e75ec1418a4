// Every loader that refuses outside data says which file it refused, as "pak:entry" (or the plain file
// name), so that a broken data folder can be mended from the log alone; and a zeroed start-up table
// that would read as a valid empty one is refused the same way.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/qzLog.h"
#include "engine/core/qzServices.h"
#include "engine/object/qzMoviePlayer.h"
#include "engine/particles/qzEffectBank.h"
#include "engine/render/qzAnimBank.h"
#include "engine/resource/EngineTextTable.h"
#include "engine/resource/qzEntityTypeDatabase.h"
#include "engine/resource/qzResourceManager.h"
#include "engine/state/qzStateManager.h"
#include "game/core/PreloadTable.h"
#include "sys/sound/sound.h"
#include "tests/support/AlignedBlob.h"
#include "tests/support/LogCapture.h"
#include "tools/qzPreloadTableWriter.h"
#include "tools/qzStateTableWriter.h"
#include "tools/qzTextTableWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A loaded resource of the given name and bytes, served through the engine's resource manager as the
// game's loaders find their files.
class ServedFile {
public:
    // The manager goes into the engine's service slot first, because the loaders under test take
    // no bytes or handle and must find the file by name through that slot. The bytes come from
    // m_blob, a member, so they stay in place for as long as the handle does.
    ServedFile(const char* name, const Bytes& bytes) : m_blob(bytes) {
        qzServices::Set(qzServices::kSlot_ResourceManager, &m_manager);
        m_handle = m_manager.Acquire(name, m_blob.data(), uint32_t(m_blob.size));
    }
    // Undoes the setup from the user's end: first the tables a loader may have built on the served
    // bytes, then the handle, then the slot. Both tables are released whichever loader ran.
    // Leaving the slot set would let the next case reach a manager that has been destroyed.
    ~ServedFile() {
        ReleaseEngineText();
        qzStateManager::ReleaseStateTable();
        // The constructor does not check what Acquire returned, so a null handle is skipped here.
        if (m_handle) m_manager.Release(m_handle);
        qzServices::ClearIf(qzServices::kSlot_ResourceManager, &m_manager);
    }
    // A copy would release the same handle a second time, and the service slot knows the address
    // of one manager only.
    ServedFile(const ServedFile&) = delete;
    ServedFile& operator=(const ServedFile&) = delete;

private:
    qzResourceManager m_manager;
    qzTest::AlignedBlob m_blob;
    qzResourceHandle* m_handle = nullptr;
};

// The parentheses matter: they ask for size bytes of value 0, while braces would be read as a list
// of elements.
Bytes Zeros(size_t size) {
    return Bytes(size, 0);
}

// One key, one language, one text. The table serves both as the whole file that must load and as
// the base of the damaged ones, so that a refusal there comes from the damage alone.
Bytes GoodTextTable() {
    return WriteTextTable(MakeTextTableSource({"HELLO"}, {"English"}, {{"Hello"}}));
}

// Works on its own copy, so a good table can be passed in and damaged in one expression. The index
// is not checked: at must be below the size.
Bytes Edited(Bytes bytes, size_t at, uint8_t value) {
    bytes[at] = value;
    return bytes;
}

// Loads bytes as the file named name through one loader; false when the loader refused them.
using Loader = std::function<bool(const char* name, const Bytes& bytes)>;

// The loader's answer is taken before file goes out of scope, and its destructor then releases the
// table again, so no case sees what an earlier one loaded.
bool TextTable(const char* name, const Bytes& bytes) {
    ServedFile file(name, bytes);
    return LoadEngineText();
}

// Takes the same path as TextTable: the state table is found by name through the manager and
// released when file goes.
bool StateTable(const char* name, const Bytes& bytes) {
    ServedFile file(name, bytes);
    return qzStateManager::LoadStateTable();
}

// This loader is handed its bytes and the name for its log line directly, so no manager is needed.
// The database is declared after the blob and is therefore destroyed before the bytes it was
// opened on.
bool EntityTypes(const char* name, const Bytes& bytes) {
    qzTest::AlignedBlob blob(bytes);
    qzEntityTypeDatabase database;
    return database.Open(blob.data(), blob.size, name);
}

// Relocation is given the blob's bytes, not the case's own, and only its verdict leaves the
// function.
bool AnimBank(const char* name, const Bytes& bytes) {
    qzTest::AlignedBlob blob(bytes);
    return qzAnimBank::Relocate(blob.data(), blob.size, name);
}

bool EffectBank(const char* name, const Bytes& bytes) {
    qzTest::AlignedBlob blob(bytes);
    return FixUpEffectBank(blob.data(), blob.size, name);
}

// The callback has to be in place before the parse, or the refusal would never reach the log that
// the test reads. The "%s" keeps a percent sign within a line from being taken for a format.
bool SoundProject(const char* name, const Bytes& bytes) {
    // The sound layer's lines reach the engine's log as the sound system forwards them.
    sys::sound::SetLogCallback([](const char* line) { qzPrintf("%s", line); });
    sys::sound::ProjectDef project;
    // The result is held in a variable so that the callback can be taken away before returning;
    // otherwise later tests would inherit it.
    const bool parsed = sys::sound::ParseProject(bytes.data(), bytes.size(), &project, name);
    sys::sound::SetLogCallback(nullptr);
    return parsed;
}

bool Movie(const char* name, const Bytes& bytes) {
    qzIvfInfo info;
    return qzReadIvfHeader(bytes.data(), bytes.size(), &info, name);
}

// The table reads straight from the vector and is dropped at once: only whether Parse accepted the
// bytes counts.
bool Preload(const char* name, const Bytes& bytes) {
    PreloadTable table;
    return table.Parse(bytes.data(), bytes.size(), name);
}

// Writes a valid table of one pair and one group that uses it, then drops the last 4 bytes. What
// the table announces is then more than what follows, which is a different fault from a file too
// short for its header.
Bytes PreloadCutShort() {
    qzPreloadTableWriter writer;
    const uint32_t pair = writer.AddPair(384, 313, 0, 0);
    writer.AddGroup(0, {pair});
    Bytes bytes = writer.Write();
    bytes.resize(bytes.size() - 4);
    return bytes;
}

} // namespace

TEST(DataRefusalLines, EachRefusalNamesItsFile) {
    const struct {
        const char* what;
        Loader load;
        const char* file;
        Bytes bytes;
        const char* fault; // part of the line that says what is wrong
    } cases[] = {
        {"text table of 3 bytes", TextTable, EngineTextTable::kName, Zeros(3), "no room for its header"},
        {"zeroed text table", TextTable, EngineTextTable::kName, Zeros(EngineTextTable::kHeaderSize),
         "holds no texts"},
        {"text table without regions", TextTable, EngineTextTable::kName,
         [] {
             Bytes b = GoodTextTable();
             for (size_t i = 40; i < 44; ++i) b[i] = 0;
             return b;
         }(),
         "holds no regions"},
        {"text table marked relocated", TextTable, EngineTextTable::kName, Edited(GoodTextTable(), 0, 1),
         "is marked relocated"},
        {"text table with a text outside", TextTable, EngineTextTable::kName,
         Edited(GoodTextTable(), 19, 0x7f), "lies outside"},
        {"state table of 3 bytes", StateTable, qzStateManager::kStateTableName, Zeros(3),
         "no room for its header"},
        {"state table marked relocated", StateTable, qzStateManager::kStateTableName,
         Edited(BuildDemoStateTable(), 0, 1), "is marked relocated"},
        {"state table with its entries outside", StateTable, qzStateManager::kStateTableName,
         Edited(BuildDemoStateTable(), 11, 0x7f), "outside"},
        {"entity types of 3 bytes", EntityTypes, qzEntityTypeDatabase::kName, Zeros(3),
         "no room for its header"},
        {"zeroed entity types", EntityTypes, qzEntityTypeDatabase::kName,
         Zeros(qzEntityTypeDatabase::kHeaderSize), "holds no descriptors"},
        {"animation bank of 3 bytes", AnimBank, "global:tavinka_menu.anb", Zeros(3), "no bank header"},
        {"zeroed animation bank", AnimBank, "global:tavinka_menu.anb", Zeros(qzAnimBank::kHeaderSize + 16),
         "holds no pages and no animations"},
        {"effect bank of 3 bytes", EffectBank, "global:fx_title_screen.pfb", Zeros(3),
         "shorter than its header"},
        {"sound project of junk", SoundProject, "sound.fev", Bytes(64, 0x5a), "not a project"},
        {"movie of junk", Movie, "movies:intro.ivf", Bytes(64, 0x5a), "no IVF file"},
        {"movie of 3 bytes", Movie, "movies:intro.ivf", Zeros(3), "shorter than its header"},
        {"preload table cut short", Preload, "preloadsf.bin", PreloadCutShort(), "pairs do not fit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh capture for each case, so that a line logged by an earlier loader cannot satisfy
        // this one.
        LogCapture log;
        EXPECT_FALSE(c.load(c.file, c.bytes));
        bool named = false;
        // Both parts must stand in the same line. A file name in one line and the fault in another
        // would not tell a reader which file to mend.
        for (const std::string& line : log.Lines())
            named |= line.find(c.file) != std::string::npos && line.find(c.fault) != std::string::npos;
        // On failure the first logged line is shown; the emptiness check keeps the message itself
        // from indexing an empty list.
        EXPECT_TRUE(named) << (log.Lines().empty() ? std::string("no line") : log.Lines()[0]);
    }
}

// The same tables whole load, so that the refusals above come from the faults and not from the way the
// bytes are served.
TEST(DataRefusalLines, WholeTablesLoadWithoutALine) {
    const struct {
        const char* what;
        Loader load;
        const char* file;
        Bytes bytes;
    } cases[] = {
        {"text table", TextTable, EngineTextTable::kName, GoodTextTable()},
        {"state table", StateTable, qzStateManager::kStateTableName, BuildDemoStateTable()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        EXPECT_TRUE(c.load(c.file, c.bytes));
        // The first line is only read when the expectation fails, which means there is at least
        // one, so indexing it is fine here.
        EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0];
    }
}
