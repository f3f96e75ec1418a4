/*
 * Builds a relocatable blob from lists of texts and named values: a header, the texts, then one
 * hash table for string ids and one for regions. WriteTextTable creates the labels of these parts
 * before the header, so that offsets can point forward, and binds each label where its part
 * begins. WriteBuckets serves both hash tables and places names by TextTableBucket, so a lookup
 * has to use the same hash and the bucket count stored in the header.
 */
#include "tools/qzTextTableWriter.h"

#include "engine/core/qzHash.h"
#include "tools/qzBlobWriter.h"

namespace {

using Label = qzBlobWriter::Label;

// With no names and no requested count the result is still 1, so the table gets one empty bucket
// and the modulo has a divisor.
uint32_t BucketCount(uint32_t requested, size_t names) {
    if (requested) return requested;
    return names ? uint32_t(names) : 1;
}

// The bucket table at table: each bucket {count, pad, entry table}, the entry table and its entries
// relative to the bucket, each entry {value, pad, name} with its name relative to the entry.
void WriteBuckets(qzBlobWriter& w, Label table, uint32_t bucketCount,
                  const std::vector<qzTextTableSource::Entry>& entries) {
    // Entries are sorted into buckets first because a bucket's count is written ahead of its
    // entries. Names that share a bucket keep their source order, and a repeated name is stored
    // twice.
    std::vector<std::vector<const qzTextTableSource::Entry*>> buckets(bucketCount);
    for (const qzTextTableSource::Entry& entry : entries)
        buckets[TextTableBucket(entry.name, bucketCount)].push_back(&entry);

    std::vector<Label> bucketLabels;
    for (uint32_t b = 0; b < bucketCount; ++b) bucketLabels.push_back(w.NewLabel());
    w.Align(8);
    w.Bind(table);
    w.AppendOffsetTable(bucketLabels);

    for (uint32_t b = 0; b < bucketCount; ++b) {
        const auto& list = buckets[b];
        w.Align(8);
        w.Bind(bucketLabels[b]);
        Label entryTable = w.NewLabel();
        w.AppendU32(uint32_t(list.size()));
        w.AppendU32(0);
        // An empty bucket holds count 0 and a null in place of the entry table's offset. Its
        // entryTable label stays unbound, and no offset refers to it.
        if (list.empty()) {
            w.AppendNull();
            continue;
        }
        w.AppendOffset(entryTable, bucketLabels[b]);
        std::vector<Label> entryLabels;
        for (size_t i = 0; i < list.size(); ++i) entryLabels.push_back(w.NewLabel());
        w.Bind(entryTable);
        w.AppendOffsetTable(entryLabels, bucketLabels[b]);
        for (size_t i = 0; i < list.size(); ++i) {
            // Names vary in length, so each entry is aligned again after the text before it.
            w.Align(8);
            w.Bind(entryLabels[i]);
            Label name = w.NewLabel();
            w.AppendU32(list[i]->value);
            w.AppendU32(0);
            w.AppendOffset(name, entryLabels[i]);
            w.Bind(name);
            w.AppendText(list[i]->name);
        }
    }
}

} // namespace

uint32_t TextTableBucket(const std::string& name, uint32_t bucketCount) {
    return bucketCount ? HashString(name.data(), name.size()) % bucketCount : 0;
}

qzTextTableSource MakeTextTableSource(const std::vector<std::string>& ids,
                                      const std::vector<std::string>& regions,
                                      const std::vector<std::vector<std::string>>& texts) {
    qzTextTableSource source;
    source.stringsPerRegion = uint32_t(ids.size());
    for (size_t r = 0; r < regions.size(); ++r) {
        source.regions.push_back({regions[r], uint32_t(r)});
        // Missing texts are filled in to keep the stride: with 3 ids, string 1 of region 1 must
        // lie at 1 + 1 x 3 = 4.
        for (size_t s = 0; s < ids.size(); ++s)
            source.texts.push_back(r < texts.size() && s < texts[r].size() ? texts[r][s] : std::string());
    }
    for (size_t s = 0; s < ids.size(); ++s) source.strings.push_back({ids[s], uint32_t(s)});
    return source;
}

std::vector<uint8_t> WriteTextTable(const qzTextTableSource& source) {
    qzBlobWriter w;
    const Label texts = w.NewLabel(), stringBuckets = w.NewLabel(), regionBuckets = w.NewLabel();
    const uint32_t stringBucketCount = BucketCount(source.stringBucketCount, source.strings.size());
    const uint32_t regionBucketCount = BucketCount(source.regionBucketCount, source.regions.size());

    w.AppendU8(0); // relocated flag
    w.AppendZeros(3);
    w.AppendU32(source.stringsPerRegion);
    w.AppendCountAndOffset(uint32_t(source.texts.size()), texts);
    w.AppendCountAndOffset(stringBucketCount, stringBuckets);
    w.AppendCountAndOffset(regionBucketCount, regionBuckets);

    std::vector<Label> textLabels;
    for (size_t i = 0; i < source.texts.size(); ++i) textLabels.push_back(w.NewLabel());
    w.Bind(texts);
    w.AppendOffsetTable(textLabels);
    for (size_t i = 0; i < source.texts.size(); ++i) {
        w.Bind(textLabels[i]);
        w.AppendText(source.texts[i]);
    }

    WriteBuckets(w, stringBuckets, stringBucketCount, source.strings);
    WriteBuckets(w, regionBuckets, regionBucketCount, source.regions);
    w.Align(8);
    return w.Finish();
}
