// Arbitrary bytes as the credits' string table. A table that opens gives one line per key found from
// credits0, each showing its text after at most three prefix characters, a length that follows from
// the line heights, and a scroll that only ever places lines inside the window.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/qzFuzzSupport.h"
#include "game/gfx/GuiFontRegistry.h"
#include "game/gfx/GuiText.h"
#include "game/ui/CreditsScreen.h"
#include "game/ui/LocTable.h"

using qzFuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool fonts = (GuiFontRegistry::Create(), true);
    (void)fonts;
    qzFuzz::Buffer blob(data, size);
    LocTable table;
    if (!table.Open(blob.data(), blob.size)) return 0;
    CreditsScreen screen;
    screen.BuildLines(table);
    const std::vector<GuiText*>& lines = screen.Lines();
    Require(lines.size() <= table.StringCount());
    int32_t height = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string key = "credits" + std::to_string(i);
        const char* text = table.LookupByLanguageHash(key.c_str(), LocTable::CurrentLanguage());
        const std::string& shown = lines[i]->Text();
        const size_t length = std::strlen(text);
        Require(shown.size() <= length && length - shown.size() <= 3);
        Require(std::memcmp(text + (length - shown.size()), shown.data(), shown.size()) == 0);
        Require(lines[i]->measuredLines >= 0);
        height += lines[i]->measuredLines * CreditsScreen::kLineHeight;
    }
    Require(screen.TotalLength() == CreditsScreen::LengthOf(height));
    for (int32_t frame = 0; frame < 400; ++frame) {
        screen.Scroll();
        for (const GuiText* line : lines)
            if (line->visible) Require(line->y < CreditsScreen::kVisibleBottom && line->y + line->measuredLines * 17 > 0);
    }
    return 0;
}
