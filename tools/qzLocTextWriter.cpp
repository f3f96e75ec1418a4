/*
 * Builds a localized text file whose ids and languages are found by hash. Names are hashed,
 * grouped into a power-of-two number of buckets, and stored in that grouped order, which the hash
 * list, the language records and the text table share. LocTextStringIndices repeats the id half of
 * this work to tell where an id ends up, so it has to make the same choices as WriteLocText.
 * AddConversation and the demo source fill the input structure.
 */
#include "tools/qzLocTextWriter.h"

#include <algorithm>
#include <numeric>

#include "engine/core/qzHash.h"
#include "tools/qzBlobWriter.h"

namespace {

using Label = qzBlobWriter::Label;

constexpr int kMaxBucketLog2 = 20;
constexpr uint32_t kMaxBucketEntries = 1023;
// A bucket word holds the count of its names in the low 10 bits and the position of the first one
// in the 22 bits above.
constexpr uint32_t kBucketCountBits = 10;

uint32_t Hash(const std::string& text) {
    return Lookup2Hash(text.data(), text.size());
}

// A negative request means choose: the smallest power of two that reaches count, so 5 names get
// log2 3 (8 buckets) and 0 or 1 name gets log2 0. A requested value is passed on unchecked, and
// the callers compare it with kMaxBucketLog2 before using it.
int ChooseLog2(int requested, size_t count) {
    if (requested >= 0) return requested;
    int log2 = 0;
    while ((size_t(1) << log2) < count && log2 < kMaxBucketLog2) ++log2;
    return log2;
}

// The order of names grouped by bucket (stable within a bucket) and the bucket words; false when a
// bucket would hold too many names.
bool Bucket(const std::vector<uint32_t>& hashes, int log2, std::vector<uint32_t>* order,
            std::vector<uint32_t>* words) {
    // The bucket is the hash's low bits. With hashes 5, 2, 4 and log2 1 the buckets are 1, 0, 0,
    // so the order becomes 1, 2, 0 and the words 2 (start 0, count 2) and 2049 (start 2, count 1).
    const uint32_t mask = (1u << log2) - 1;
    order->resize(hashes.size());
    std::iota(order->begin(), order->end(), 0u);
    std::stable_sort(order->begin(), order->end(),
                     [&](uint32_t a, uint32_t b) { return (hashes[a] & mask) < (hashes[b] & mask); });
    words->assign(size_t(1) << log2, 0);
    for (uint32_t k = 0; k < order->size(); ++k) {
        uint32_t& word = (*words)[hashes[(*order)[k]] & mask];
        // Zero means no name yet. This holds for the bucket starting at position 0 as well, since
        // its count is raised right away.
        if (word == 0) word = k << kBucketCountBits;
        // Must come before the increment: one more than 1023 would carry into the start position.
        if ((word & kMaxBucketEntries) == kMaxBucketEntries) return false;
        ++word;
    }
    return true;
}

} // namespace

// The result is indexed by an id's place in source.ids and gives its place in the written file. It
// is empty when the buckets cannot be built, and also when there are no ids.
std::vector<uint32_t> LocTextStringIndices(const qzLocTextSource& source) {
    std::vector<uint32_t> hashes, order, words, indices(source.ids.size());
    for (const std::string& id : source.ids) hashes.push_back(Hash(id));
    const int log2 = ChooseLog2(source.idBucketLog2, source.ids.size());
    if (log2 > kMaxBucketLog2 || !Bucket(hashes, log2, &order, &words)) return {};
    // Turns the order around: an order of 1, 2, 0 gives the indices 2, 0, 1.
    for (uint32_t k = 0; k < order.size(); ++k) indices[order[k]] = k;
    return indices;
}

std::vector<uint8_t> WriteLocText(const qzLocTextSource& source) {
    const int idLog2 = ChooseLog2(source.idBucketLog2, source.ids.size());
    const int languageLog2 = ChooseLog2(source.languageBucketLog2, source.languages.size());
    // Checked before Bucket, which shifts by these values and allocates that many words.
    if (idLog2 > kMaxBucketLog2 || languageLog2 > kMaxBucketLog2) return {};

    std::vector<uint32_t> idHashes, languageHashes;
    for (const std::string& id : source.ids) idHashes.push_back(Hash(id));
    for (const qzLocTextSource::Language& language : source.languages)
        languageHashes.push_back(Hash(language.name));
    std::vector<uint32_t> idOrder, idWords, languageOrder, languageWords;
    if (!Bucket(idHashes, idLog2, &idOrder, &idWords) ||
        !Bucket(languageHashes, languageLog2, &languageOrder, &languageWords))
        return {};

    qzBlobWriter w;
    const Label idBuckets = w.NewLabel(), languageBuckets = w.NewLabel(), hashList = w.NewLabel(),
                records = w.NewLabel(), textTable = w.NewLabel();
    const uint32_t strings = uint32_t(source.ids.size()), languages = uint32_t(source.languages.size());

    w.AppendU8(0); // relocated flag
    w.AppendU8(uint8_t(idLog2));
    w.AppendU8(uint8_t(languageLog2));
    w.AppendU8(0);
    w.AppendOffset32(idBuckets);
    w.AppendOffset32(languageBuckets);
    w.AppendU32(strings);
    w.AppendOffset32(hashList);
    w.AppendU32(languages);
    w.AppendOffset32(records);
    w.AppendOffset32(textTable);

    w.Bind(idBuckets);
    for (uint32_t word : idWords) w.AppendU32(word);
    w.Bind(languageBuckets);
    for (uint32_t word : languageWords) w.AppendU32(word);
    // Hashes in grouped order, so a bucket word's start and count select a slice of this list. The
    // ids themselves are not written, just their hashes.
    w.Bind(hashList);
    for (uint32_t i : idOrder) w.AppendU32(idHashes[i]);

    std::vector<Label> names;
    w.Bind(records);
    for (uint32_t j : languageOrder) {
        names.push_back(w.NewLabel());
        w.AppendOffset32(names.back());
        w.AppendU32(languageHashes[j]);
    }
    std::vector<Label> texts;
    w.Bind(textTable);
    // The table has one run of strings per language: with 8 strings, the third text of the second
    // language is entry 10. The cast makes the product a size_t, so it is not cut to 32 bits.
    for (size_t k = 0; k < size_t(strings) * languages; ++k) {
        texts.push_back(w.NewLabel());
        w.AppendOffset32(texts.back());
    }
    for (size_t k = 0; k < names.size(); ++k) {
        w.Bind(names[k]);
        w.AppendText(source.languages[languageOrder[k]].name);
    }
    size_t t = 0;
    // Has to go through languages and strings in the same order as the table above, since t pairs
    // texts with labels by count alone.
    for (uint32_t j : languageOrder) {
        const std::vector<std::string>& list = source.languages[j].texts;
        for (uint32_t i : idOrder) {
            w.Bind(texts[t++]);
            // A language with fewer texts than ids gets empty ones, so no table entry is left
            // without a target.
            w.AppendText(i < list.size() ? list[i] : std::string());
        }
    }
    w.Align(4);
    return w.Finish();
}

void AddConversation(qzLocTextSource& source, uint32_t firstId,
                     const std::vector<qzConversationSection>& sections, const std::string& language) {
    // Finds a language by name or adds it. Adding may move the vector's elements, so a returned
    // reference is to be used before the next call, as the loop below does.
    auto column = [&source](const std::string& name) -> std::vector<std::string>& {
        for (qzLocTextSource::Language& l : source.languages)
            if (l.name == name) return l.texts;
        source.languages.push_back({name, {}});
        return source.languages.back().texts;
    };
    for (size_t k = 0; k < sections.size(); ++k) {
        const size_t index = source.ids.size();
        // Ids are decimal numbers counting up: firstId 100 with three sections gives "100", "101"
        // and "102".
        source.ids.push_back(std::to_string(firstId + k));
        std::vector<std::string>& texts = column(language);
        // Texts are matched to ids by index. Growing the list to index + 1 gives a language that
        // lacked earlier ids empty texts for them, so the new text lines up with its id.
        texts.resize(index + 1);
        texts[index] = sections[k].text;
        // A section's keys are stored as further languages named after the key. When a key occurs
        // twice in a section, the later value stays.
        for (const auto& [key, value] : sections[k].keys) {
            std::vector<std::string>& values = column(key);
            values.resize(index + 1);
            values[index] = value;
        }
    }
}

qzLocTextSource MakeDemoLocTextSource() {
    qzLocTextSource source;
    source.ids = {"MENU_START", "MENU_OPTIONS",     "MENU_QUIT",   "MENU_YES",
                  "MENU_NO",    "DIALOGUE_WELCOME", "ITEM_POTION", "SHOP_THANKS"};
    // The texts follow the order of ids. The French welcome is split after \xA9 because the next
    // letter, e, is a hex digit and would otherwise be read as part of the escape.
    source.languages = {
        {"English",
         {"Start", "Options", "Quit", "Yes", "No",
          "Welcome, |PLAYER|! The tide is low today, so the caves along the shore are open.\n"
          "Take this potion before you go \xE2\x80\x94 you\xE2\x80\x99ll need it\xE2\x80\xA6",
          "Potion", "Thank you! Come again."}},
        {"French",
         {"Commencer", "Options", "Quitter", "Oui", "Non",
          "Bienvenue, |PLAYER|\xC2\xA0! La mar\xC3\xA9"
          "e est basse aujourd\xE2\x80\x99hui, les grottes du "
          "rivage sont ouvertes.\nPrends cette potion avant de partir\xC2\xA0: tu en auras "
          "besoin\xE2\x80\xA6",
          "Potion", ""}},
    };
    return source;
}

std::vector<uint8_t> MakeDemoLocText() {
    return WriteLocText(MakeDemoLocTextSource());
}
