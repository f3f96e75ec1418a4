/*
 * Checks paks from both ends: the bytes the writer lays out, and the handles the resource manager
 * registers when it mounts such bytes from memory. The mounting tests build a pak, pass its buffer
 * to the manager under a file name, then acquire entries by name and compare reference and handle
 * counts. Mounted entries point into that buffer instead of copying it, so the vector has to stay
 * alive and unmoved until the handles are released. Damaged paks must leave just the pak's own
 * handle and a logged error, and the last tests cover paks stored inside paks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/resource/qzPakArchive.h"
#include "engine/resource/qzResourceManager.h"
#include "tests/support/LogCapture.h"
#include "tools/qzPakWriter.h"

namespace pak_test {

// Copies through memcpy because `at` need not be aligned. The value is read in the host's byte
// order, and at + 4 must not exceed the size of the vector.
uint32_t U32(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t v;
    std::memcpy(&v, &bytes[at], 4);
    return v;
}

void PutU32(std::vector<uint8_t>* bytes, size_t at, uint32_t v) {
    std::memcpy(&(*bytes)[at], &v, 4);
}

std::string Text(const qzResourceHandle* handle) {
    // Takes the length from the handle, because file data in a pak has no terminator.
    return std::string(reinterpret_cast<const char*>(handle->data), handle->size);
}

bool PointsInto(const qzResourceHandle* handle, const std::vector<uint8_t>& bytes) {
    // The end comparison is inclusive, so an entry that finishes on the pak's last byte still
    // counts as inside.
    return handle->data >= bytes.data() && handle->data + handle->size <= bytes.data() + bytes.size();
}


TEST(qzPak, EntriesTakeTwentyFourBytesAndTheirPaddedName) {
    qzPakWriter writer;
    writer.Add("abc:def", std::string("12345"));   // 7 characters: 24 + 8
    writer.Add("abc:defg", std::string("abcdef")); // 8 characters: 24 + 16
    const std::vector<uint8_t> pak = writer.Write();
    ASSERT_FALSE(pak.empty());
    // The name field includes a terminator: 7 characters plus 1 fill 8 bytes exactly, while an
    // eighth character pushes the field to 16.
    EXPECT_EQ(PakEntrySize(7), 24u + 8u);
    EXPECT_EQ(PakEntrySize(8), 24u + 16u);

    // The header is 8 bytes, the data offset at 0 and the entry count at 4, so the first entry
    // starts at 8. Within an entry the file's offset is at 16, its size at 20 and its name at 24.
    EXPECT_EQ(U32(pak, 4), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&pak[8 + 24])), "abc:def");
    EXPECT_EQ(pak[8 + 24 + 7], 0);
    const size_t second = 8 + 32;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&pak[second + 24])), "abc:defg");
    for (size_t i = second + 24 + 8; i < second + 40; ++i) EXPECT_EQ(pak[i], 0) << i;

    // The table ends at 80: the data area starts at the next multiple of 64, 128 = 64 + data offset.
    EXPECT_EQ(U32(pak, 0), 64u);
    EXPECT_EQ(U32(pak, 8 + 16), 0u);       // offset of the first file
    EXPECT_EQ(U32(pak, 8 + 20), 5u);       // its size
    EXPECT_EQ(U32(pak, second + 16), 16u); // files start 16-byte aligned
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&pak[128 + 16]), 6), "abcdef");
    // The second file begins 16 bytes into the data area although the first is only 5 long, and
    // nothing is padded after the last file.
    EXPECT_EQ(pak.size(), 128u + 16u + 6u);
}

TEST(qzPak, SmallTableLeavesTheDataAreaAtSixtyFour) {
    qzPakWriter writer;
    writer.Add("a:b", std::string("xyz"));
    const std::vector<uint8_t> pak = writer.Write();
    // The header and one 32-byte entry end at 40, below 64, so the stored data offset is 0 and the
    // three file bytes come right at 64.
    ASSERT_EQ(pak.size(), 64u + 3u);
    EXPECT_EQ(U32(pak, 0), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&pak[64]), 3), "xyz");
}

TEST(qzPak, WriterRefusesNamesTheEngineCannotHold) {
    for (const std::string& name : {std::string(), std::string(128, 'n')}) {
        qzPakWriter writer;
        writer.Add(name, std::string("x"));
        // The refusal shows in Write, which returns no bytes at all instead of a pak without the
        // bad entry.
        EXPECT_TRUE(writer.Write().empty());
    }
}

TEST(qzPak, MountedEntriesPointIntoThePakWithoutARead) {
    qzPakWriter writer;
    writer.Add("demo:one.bin", std::string("first file"));
    writer.Add("demo:two.txt", std::string("second"));
    writer.Add("demo:empty", std::string());
    std::vector<uint8_t> pak = writer.Write();
    const std::vector<uint8_t> original = pak;

    qzResourceManager manager; // no reader: any read would complete as missing
    qzResourceHandle* handle = manager.Acquire("demo.pak", pak.data(), static_cast<uint32_t>(pak.size()));
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(handle->IsLoaded());
    // The pak itself and its three entries, all registered by the one Acquire above.
    EXPECT_EQ(manager.HandleCount(), 4u);

    qzResourceHandle* one = manager.Acquire("demo:one.bin");
    ASSERT_NE(one, nullptr);
    EXPECT_TRUE(one->IsLoaded());
    EXPECT_TRUE(PointsInto(one, pak));
    EXPECT_EQ(Text(one), "first file");
    EXPECT_EQ(one->RefCount(), 2); // the pak's and ours
    qzResourceHandle* two = manager.Acquire("demo:two.txt");
    EXPECT_EQ(Text(two), "second");
    qzResourceHandle* empty = manager.Acquire("demo:empty");
    EXPECT_TRUE(empty->IsLoaded());
    EXPECT_EQ(empty->size, 0u);
    // Acquiring mounted names found the existing handles and created none.
    EXPECT_EQ(manager.HandleCount(), 4u);
    EXPECT_EQ(pak, original); // the pak's bytes are not written

    manager.Release(one);
    manager.Release(two);
    manager.Release(empty);
    // With our references to the entries gone, only the pak's own remain. Dropping the last
    // reference to the pak releases those too, which brings the count to 0.
    EXPECT_EQ(manager.Release(handle), 0);
    EXPECT_EQ(manager.HandleCount(), 0u);
}

TEST(qzPak, GlobalEntriesAnswerToBothNamesUntilThePakGoes) {
    qzPakWriter writer;
    writer.Add("global:tavinka.anm", std::string("animation"));
    writer.Add("global:sub/dir.bin", std::string("nested"));
    std::vector<uint8_t> pak = writer.Write();
    qzResourceManager manager;
    qzResourceHandle* handle = manager.Acquire("global.pak", pak.data(), static_cast<uint32_t>(pak.size()));
    // The pak plus two handles for each of its two entries, one under the full name and one
    // without the "global:" prefix.
    EXPECT_EQ(manager.HandleCount(), 5u);

    qzResourceHandle* full = manager.Acquire("global:tavinka.anm");
    qzResourceHandle* alias = manager.Acquire("tavinka.anm");
    // The two names have separate handles with separate reference counts, but both point at the
    // same bytes.
    ASSERT_NE(full, alias);
    EXPECT_EQ(full->data, alias->data);
    EXPECT_EQ(full->size, alias->size);
    EXPECT_EQ(Text(alias), "animation");
    EXPECT_EQ(alias->RefCount(), 2);
    manager.Release(full);
    manager.Release(alias);

    manager.Release(handle);
    EXPECT_EQ(manager.HandleCount(), 0u);
}

TEST(qzPak, BrokenPaksRegisterNothing) {
    qzPakWriter base;
    base.Add("t:first.bin", std::string(10, 'a'));  // entry at 8, 40 bytes
    base.Add("t:second.bin", std::string(20, 'b')); // entry at 48, 40 bytes; data area at 128
    // The first file takes bytes 128 to 137 and the second, aligned to 16, bytes 144 to 163. The
    // positions patched below depend on this layout.
    const std::vector<uint8_t> valid = base.Write();
    ASSERT_EQ(U32(valid, 0), 64u);

    // Each helper returns a mutation to be run later on a fresh copy of the valid pak. The
    // closures capture by value because the helper's parameters are gone by then.
    auto truncate = [](size_t size) { return [size](std::vector<uint8_t>* pak) { pak->resize(size); }; };
    auto put = [](size_t at, uint32_t value) {
        return [at, value](std::vector<uint8_t>* pak) { PutU32(pak, at, value); };
    };
    // Builds a whole new pak instead of patching one. The good entry comes first and the bad name
    // second, so the handle count also shows that entries before a bad one are not registered.
    auto rewrite = [](const char* name) {
        return [name](std::vector<uint8_t>* pak) {
            qzPakWriter writer;
            writer.Add("t:first.bin", std::string(10, 'a'));
            writer.Add(name, std::string("x"));
            *pak = writer.Write();
        };
    };
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>*)> mutate;
    };
    // The numbers aim at single fields: 30 cuts the first entry's 24 fixed bytes, which span 8 to
    // 31, and 48 + 16 is the second entry's file offset. There 0xFFFFFFF0 plus the size 20 wraps
    // to 4 in 32 bits, which would look like a small, valid end.
    const Case cases[] = {
        {"empty file", truncate(0)},
        {"zeroed", [](std::vector<uint8_t>* pak) { std::fill(pak->begin(), pak->end(), 0); }},
        {"no entries, yet data", put(4, 0)},
        {"shorter than the header", truncate(7)},
        {"cut inside the first entry", truncate(30)},
        {"cut inside the first name", truncate(8 + 24 + 5)},
        {"cut inside the first file's data", truncate(130)},
        {"entry count too large for the bytes", put(4, 0xFFFFFFFFu)},
        {"one entry more than the table holds", put(4, 3)},
        {"offset that overflows 32 bits", put(48 + 16, 0xFFFFFFF0u)},
        {"size past the end", put(48 + 20, 0xFFFFFFFFu)},
        {"data offset past the end", put(0, 0xFFFFFFFFu)},
        {"name without a terminator",
         [](std::vector<uint8_t>* pak) { std::memset(pak->data() + 32, 'x', pak->size() - 32); }},
        {"name that leaves the data folder", rewrite("t:../evil.bin")},
        {"backslash form", rewrite("t:..\\evil.bin")},
        {"global entry without a short name", rewrite("global:")},
        {"global entry whose short name escapes", rewrite("global:../x")},
        {"entry named like its pak", rewrite("broken.pak")},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> pak = valid;
        c.mutate(&pak);
        qzResourceManager manager;
        LogCapture log;
        // An empty vector may return a null pointer, so the empty case passes the address of a
        // real byte with size 0.
        uint8_t dummy = 0;
        qzResourceHandle* handle = manager.Acquire("broken.pak", pak.empty() ? &dummy : pak.data(),
                                                   static_cast<uint32_t>(pak.size()));
        ASSERT_NE(handle, nullptr) << c.what;
        // A pak that cannot be mounted is still a loaded file; only its entries are missing.
        EXPECT_TRUE(handle->IsLoaded()) << c.what;
        EXPECT_EQ(manager.HandleCount(), 1u) << c.what;
        EXPECT_TRUE(log.Contains("(ERROR)")) << c.what;
        EXPECT_TRUE(log.Contains("broken.pak")) << c.what;
        EXPECT_EQ(manager.Release(handle), 0) << c.what;
    }

    // The unmodified pak mounts, so each case above fails for its own fault.
    std::vector<uint8_t> pak = valid;
    qzResourceManager manager;
    qzResourceHandle* handle = manager.Acquire("broken.pak", pak.data(), static_cast<uint32_t>(pak.size()));
    // The pak and its two entries.
    EXPECT_EQ(manager.HandleCount(), 3u);
    manager.Release(handle);
}

TEST(qzPak, AnEmptyPakEndsWhereItsDataAreaBegins) {
    std::vector<uint8_t> empty = qzPakWriter().Write();
    ASSERT_EQ(empty.size(), 64u);
    std::vector<qzPakEntryView> entries;
    LogCapture log;
    // With no entries, the pak is valid only if the file stops exactly where the data area starts,
    // at 64.
    EXPECT_TRUE(qzPakArchive::Parse(empty.data(), 64, 127, "empty.pak", &entries));
    EXPECT_TRUE(entries.empty());
    EXPECT_FALSE(log.Contains("(ERROR)"));
    // One byte more and the header no longer describes the file.
    std::vector<uint8_t> longer = empty;
    longer.push_back(0);
    EXPECT_FALSE(qzPakArchive::Parse(longer.data(), 65, 127, "longer.pak", &entries));
    EXPECT_TRUE(log.Contains("longer.pak is not a pak: no entries"));
}

TEST(qzPak, ParseAcceptsAnEmptyFileAtTheVeryEnd) {
    qzPakWriter writer;
    writer.Add("p:data", std::string("abc"));
    writer.Add("p:last", std::string());
    std::vector<uint8_t> pak = writer.Write();
    std::vector<qzPakEntryView> entries;
    ASSERT_TRUE(qzPakArchive::Parse(pak.data(), static_cast<uint32_t>(pak.size()), 127, "p.pak", &entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].size, 0u);
    // The pointer is one past the pak's last byte. The range check must therefore compare offset
    // plus size with the end; demanding that the offset itself lie inside would refuse this entry.
    EXPECT_EQ(entries[1].data, pak.data() + pak.size());
}


// Level k holds "lk:leaf.bin" and, below the last level, the next level's pak "lk:next.pak".
std::vector<uint8_t> NestedPak(int level, int levels) {
    qzPakWriter writer;
    const std::string prefix = "l" + std::to_string(level) + ":";
    writer.Add(prefix + "leaf.bin", "leaf " + std::to_string(level));
    // The inner pak is complete before it is added as ordinary file data, so the outermost pak
    // contains the bytes of all deeper levels. The recursion stops at level levels - 1, which has
    // only a leaf.
    if (level + 1 < levels) writer.Add(prefix + "next.pak", NestedPak(level + 1, levels));
    return writer.Write();
}


TEST(qzPak, PaksInsidePaksMountFromMemoryUpToALimit) {
    std::vector<uint8_t> pak = NestedPak(0, 6);
    qzResourceManager manager;
    LogCapture log;
    qzResourceHandle* outer = manager.Acquire("outer.pak", pak.data(), static_cast<uint32_t>(pak.size()));
    // This needs the six levels to exceed kMaxPakNesting; if that limit is raised to 6 or more,
    // the fixture has to grow with it.
    EXPECT_TRUE(log.Contains("paks nested too deep"));
    for (int level = 0; level < 6; ++level) {
        const std::string name = "l" + std::to_string(level) + ":leaf.bin";
        qzResourceHandle* leaf = manager.Acquire(name.c_str());
        ASSERT_NE(leaf, nullptr);
        if (level < qzResourceManager::kMaxPakNesting) {
            // Inner paks are mounted in place, so even a deep leaf points into the outermost
            // buffer.
            EXPECT_TRUE(PointsInto(leaf, pak)) << name;
            EXPECT_EQ(Text(leaf), "leaf " + std::to_string(level));
        } else {
            // Acquire still returns a handle for the unknown name, so it has to be released like
            // the others for the final count to reach 0.
            EXPECT_EQ(leaf->data, nullptr) << name; // never registered: a missing file
        }
        manager.Release(leaf);
    }
    manager.Release(outer);
    EXPECT_EQ(manager.HandleCount(), 0u);
}

TEST(qzPak, AnInnerPakNamingItsOuterPakIsRefused) {
    qzPakWriter inner;
    // Were this name accepted, the inner pak would take a reference to the very handle that keeps
    // it mounted, and releasing the outer pak could never reach 0.
    inner.Add("outer.pak", std::string("would hold the outer pak forever"));
    qzPakWriter outer;
    outer.Add("o:inner.pak", inner.Write());
    outer.Add("o:file.bin", std::string("kept"));
    std::vector<uint8_t> pak = outer.Write();
    qzResourceManager manager;
    LogCapture log;
    qzResourceHandle* handle = manager.Acquire("outer.pak", pak.data(), static_cast<uint32_t>(pak.size()));
    EXPECT_TRUE(log.Contains("entry name refused: outer.pak"));
    EXPECT_EQ(manager.HandleCount(), 3u); // the outer pak and its two entries
    // Reaching 0 here proves that no such reference was taken.
    EXPECT_EQ(manager.Release(handle), 0);
    EXPECT_EQ(manager.HandleCount(), 0u);
}

} // namespace pak_test
