// Writer of text tables (".ltb"): texts of every region, string ids and region names in hash buckets,
// as a relocatable blob (the layout is described in engine/resource/EngineTextTable.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct qzTextTableSource {
    // A name and the value stored with it: a string index for string ids, a region index for regions.
    struct Entry {
        std::string name;
        uint32_t value = 0;
    };

    uint32_t stringsPerRegion = 0;
    // Every region's texts in one list: the text of string s in region r at s + r x stringsPerRegion.
    std::vector<std::string> texts;
    std::vector<Entry> strings;
    std::vector<Entry> regions;
    // Buckets of each hash table; 0 chooses one per name (at least one).
    uint32_t stringBucketCount = 0;
    uint32_t regionBucketCount = 0;
};

// A table of the given regions (region index = position) whose texts[r][s] is the text of ids[s] in
// region r; a region with fewer texts than ids gets empty texts.
qzTextTableSource MakeTextTableSource(const std::vector<std::string>& ids,
                                      const std::vector<std::string>& regions,
                                      const std::vector<std::vector<std::string>>& texts);

// The bucket a name lies in: HashString of its bytes modulo the bucket count.
uint32_t TextTableBucket(const std::string& name, uint32_t bucketCount);

// The table's bytes; empty when the source cannot be written.
std::vector<uint8_t> WriteTextTable(const qzTextTableSource& source);
