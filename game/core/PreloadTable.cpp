/*
 * Reads the preload file into memory, checks it and turns it into pairs and groups that are looked
 * up by asset index. Load fetches the bytes and hands them to Parse, which builds both lists in
 * locals and moves them into the table at the very end. Both clear the table first, so a failed
 * read leaves it empty. Groups refer to pairs by position, so the pair list keeps its rejected
 * entries.
 */
#include "game/core/PreloadTable.h"

#include <cstring>

#include "engine/core/qzLog.h"
#include "game/core/AssetNameTable.h"
#include "game/core/PanicLog.h"
#include "sys/os/os.h"

namespace {

constexpr uint32_t kMaxPaletteRow = 15;

// Copies the word out with memcpy because the byte pointer need not be aligned for a 32-bit read;
// index counts words, not bytes.
uint32_t Word(const uint8_t* bytes, size_t index) {
    uint32_t v;
    std::memcpy(&v, bytes + index * 4, sizeof v);
    return v;
}

} // namespace

PreloadTable& PreloadTable::Get() {
    static PreloadTable table;
    return table;
}

void PreloadTable::Clear() {
    magic = kMagic;
    groups.clear();
    pairs.clear();
}

bool PreloadTable::Load(const char* path) {
    Clear();
    sys::File* file = sys::OpenFileForRead(path);
    if (!file) return false;
    uint64_t size = 0;
    std::vector<uint8_t> bytes;
    // The length is cast to 32 bits for ReadFileAt, so a larger file is refused before the cast
    // could cut it.
    bool read = sys::GetFileSize(file, &size) && size <= 0xFFFFFFFFu;
    if (read) {
        bytes.resize(size_t(size));
        read = size == 0 || sys::ReadFileAt(file, bytes.data(), uint32_t(size), 0);
    }
    sys::CloseFile(file);
    if (!read) {
        qzPrintf("PreloadTable(ERROR) : cannot read %s\n", path);
        return false;
    }
    return Parse(bytes.data(), bytes.size(), path);
}

bool PreloadTable::Parse(const uint8_t* bytes, size_t size, const char* name) {
    Clear();
    if (!name) name = kFileName;
    const size_t words = size / 4;
    // Not a preload table at all: the game runs without one and says nothing.
    if (!bytes || words < 3 || Word(bytes, 0) != kMagic) return false;
    const uint32_t pairCount = Word(bytes, 1);
    const uint32_t groupCount = Word(bytes, 2);
    size_t at = 3;
    // Dividing the words left, rather than multiplying the count, keeps a huge count from wrapping
    // past the check: a file of 25 words has 22 after the header, room for 5 pairs.
    if (pairCount > (words - at) / 4) {
        qzPrintf("PreloadTable(ERROR) : %s: %u pairs do not fit in %zu bytes\n", name, pairCount, size);
        return false;
    }
    std::vector<PreloadPair> readPairs(pairCount);
    // A rejected pair keeps its slot, since dropping it would shift the indices stored in the
    // groups; its names stay null and this list keeps it out of every group.
    std::vector<uint8_t> pairValid(pairCount, 1);
    for (uint32_t i = 0; i < pairCount; ++i, at += 4) {
        PreloadPair& pair = readPairs[i];
        pair.assetA = Word(bytes, at);
        pair.assetB = Word(bytes, at + 1);
        pair.flagsA = uint8_t(Word(bytes, at + 2));
        pair.flagsB = uint8_t(Word(bytes, at + 3));
        if (pair.assetA >= AssetNameTable::kCount || pair.assetB >= AssetNameTable::kCount) {
            Panicf("%s: preload pair %u names asset %u or %u outside the asset table", name, i, pair.assetA,
                   pair.assetB);
            pairValid[i] = 0;
            continue;
        }
        if (pair.PaletteRow() > kMaxPaletteRow) {
            Panicf("%s: preload pair %u uses palette row %u", name, i, pair.PaletteRow());
            pairValid[i] = 0;
            continue;
        }
        pair.nameA = AssetNameTable::Name(pair.assetA);
        pair.nameB = AssetNameTable::Name(pair.assetB);
    }
    std::vector<PreloadGroup> readGroups;
    // The group count has not been checked against the file yet, so the reservation is capped; the
    // vector still grows past it if needed.
    readGroups.reserve(groupCount < 4096 ? groupCount : 4096);
    for (uint32_t g = 0; g < groupCount; ++g) {
        if (words - at < 2) {
            qzPrintf("PreloadTable(ERROR) : %s: group %u of %u cut short in %zu bytes\n", name, g, groupCount,
                     size);
            return false;
        }
        PreloadGroup group;
        group.assetIndex = Word(bytes, at);
        const uint32_t n = Word(bytes, at + 1);
        at += 2;
        // A group without pairs still carries one (ignored) word.
        const size_t listWords = n == 0 ? 1 : n;
        if (listWords > words - at) {
            qzPrintf("PreloadTable(ERROR) : %s: group %u's %u pairs do not fit in %zu bytes\n", name, g, n,
                     size);
            return false;
        }
        if (group.assetIndex >= AssetNameTable::kCount) {
            Panicf("%s: preload group %u names asset %u outside the asset table", name, g, group.assetIndex);
            // Step over the skipped group's list, or the next group would be read from the middle
            // of it.
            at += listWords;
            continue;
        }
        group.name = AssetNameTable::Name(group.assetIndex);
        group.pairs.reserve(n);
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t pair = Word(bytes, at + k);
            if (pair >= pairCount) {
                Panicf("%s: preload group %u names pair %u of %u", name, g, pair, pairCount);
                continue;
            }
            if (pairValid[pair]) group.pairs.push_back(pair);
        }
        at += listWords;
        readGroups.push_back(std::move(group));
    }
    pairs = std::move(readPairs);
    groups = std::move(readGroups);
    return true;
}

// Scans in file order; the pointer holds until the next Load, Parse or Clear.
const PreloadGroup* PreloadTable::FindGroup(uint32_t assetIndex) const {
    for (const PreloadGroup& group : groups)
        if (group.assetIndex == assetIndex) return &group;
    return nullptr;
}
