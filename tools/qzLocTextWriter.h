// Writer of ".loctext" string tables (the layout is described in game/ui/LocTable.h).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct qzLocTextSource {
    struct Language {
        std::string name;
        // texts[i] is the text of ids[i]; missing or empty texts are stored as not translated.
        std::vector<std::string> texts;
    };

    std::vector<std::string> ids;
    std::vector<Language> languages;
    // log2 of the bucket counts; -1 chooses about one id (or language) per bucket. Strings are stored
    // grouped by bucket and in the given order within one, so with one bucket (log2 0) string i of the
    // file is ids[i].
    int idBucketLog2 = -1;
    int languageBucketLog2 = -1;
};

// One numbered section of a conversation: its text and the values of its key columns.
struct qzConversationSection {
    std::string text;
    std::vector<std::pair<std::string, std::string>> keys; // column ("IsYesNo", ...), value
};

// Adds ids (the decimal section numbers from firstId) with their texts in language, and a column per
// key the sections name, holding each section's value (columns are languages named after the key).
void AddConversation(qzLocTextSource& source, uint32_t firstId,
                     const std::vector<qzConversationSection>& sections,
                     const std::string& language = "English");

// The table's bytes; empty when the source cannot be written (a bucket log2 above 20, a bucket of more
// than 1023 entries).
std::vector<uint8_t> WriteLocText(const qzLocTextSource& source);

// The index each of source.ids gets in the written table.
std::vector<uint32_t> LocTextStringIndices(const qzLocTextSource& source);

// A small table in "English" and "French" for the demo data: menu labels, a two-page dialogue with a
// "|PLAYER|" token, an item name, and one id left untranslated in French. The source, for tables that
// add to it, and the written table.
qzLocTextSource MakeDemoLocTextSource();
std::vector<uint8_t> MakeDemoLocText();
