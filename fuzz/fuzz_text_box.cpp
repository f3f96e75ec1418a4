// A text box over arbitrary UTF-8 and rectangles: the first 16 bytes pick the rectangle, the font slot,
// the line spacing, the reveal speed and the buttons; the rest is the text. The box is laid out, run
// for 90 frames with the buttons pressed, drawn, paged to fuzzed lines and queued in a manager. Every
// line lies inside the text, a page never has more labels than lines, label ids stay unique and in
// their range, a glyph limit never passes its label, and every label leaves the GUI with its box.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/text/TextStream.h"
#include "fuzz/qzFuzzSupport.h"
#include "game/gfx/GuiManager.h"
#include "game/ui/DsFont.h"
#include "game/ui/TextBox.h"
#include "game/ui/TextBoxManager.h"
#include "game/world/GameTick.h"
#include "tools/qzDsFontWriter.h"

namespace {

using qzFuzz::Require;

int16_t S16(const uint8_t* p) {
    return int16_t(uint16_t(p[0] | p[1] << 8));
}

uint32_t CodePoints(const std::string& text) {
    TextStream stream(text.c_str());
    uint32_t count = 0;
    while (stream.Next() != 0) ++count;
    return count;
}

void Check(const TextBox& box, const GuiManager& gui) {
    const std::string& text = box.Text();
    for (uint32_t i = 0; i < box.LineCount(); ++i) {
        const LineRecord& line = box.Line(i);
        Require(line.start >= text.c_str() && line.start <= text.c_str() + text.size());
    }
    Require(box.LineCount() <= TextBox::kMaxLines);
    Require(box.LabelIds().size() <= box.LineCount() - std::min(box.FirstLine(), box.LineCount()));
    Require(int64_t(box.LabelIds().size()) <= std::max(box.LinesPerPage(), 0));
    std::set<uint32_t> ids;
    for (uint32_t id : box.LabelIds()) {
        Require(id >= TextBox::kFirstLabelId && id < TextBox::kFirstLabelId + TextBox::kLabelIdCount);
        Require(ids.insert(id).second);
        const GuiOverlay* e = const_cast<GuiManager&>(gui).Find(id);
        Require(e != nullptr);
        Require(e->glyphLimit == GuiOverlay::kNoGlyphLimit || e->glyphLimit <= CodePoints(e->content) ||
                e->glyphLimit == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> fontBytes = WriteDsFont(MakeTestDsFont());
    static DsFont font;
    static const bool opened =
        font.Open(const_cast<uint8_t*>(fontBytes.data()), fontBytes.size(), "fuzz.dsfont");
    Require(opened);
    if (size < 16 || size > (1u << 16)) return 0;
    const TextBoxRect rect{S16(data), S16(data + 2), S16(data + 4), S16(data + 6)};
    const uint8_t slot = data[8] % 3;
    const int32_t extra = int32_t(int8_t(data[9])) * 1024;
    const int32_t speed = int32_t(int8_t(data[10])) * 512;
    const uint16_t buttons = uint16_t(data[11] | data[12] << 8);
    const int32_t first = int8_t(data[13]), count = int8_t(data[14]);
    const bool queue = data[15] & 1;
    const std::string text(reinterpret_cast<const char*>(data + 16), size - 16);

    GuiManager gui;
    GuiManager::SetCurrent(&gui);
    {
        TextBoxManager manager;
        auto* box = new TextBox("", nullptr, 100, 50, 20, slot, rect);
        box->UseFont(&font, 0);
        box->UseFont(&font, 1);
        box->extraLineSpacing = extra;
        box->SetText(text.c_str(), slot);
        box->revealed = 0;
        box->revealSpeed = speed;
        Check(*box, gui);
        TextBox* second = manager.CreateBox(text.c_str(), 10, 10, rect);
        if (queue) {
            manager.Enqueue(box, true);
            manager.Enqueue(second, true);
            manager.Enqueue(box, false);
        } else {
            box->owner = &manager;
            box->Show();
        }
        for (int frame = 0; frame < 90; ++frame) {
            GameTick::Get().newlyPressed = uint16_t(frame % 3 == 0 ? buttons : 0);
            manager.Update(frame & 1);
            manager.Draw();
            if (!queue || !manager.IsIdle()) {
                // The box may have been popped: only the manager's lists are looked at then.
                for (const TextBox* b = manager.List(TextBox::kList_Active).head; b;
                     b = b->links[TextBox::kList_Active].next)
                    Check(*b, gui);
            }
        }
        for (const TextBox* b = manager.List(TextBox::kList_Active).head; b;
             b = b->links[TextBox::kList_Active].next)
            const_cast<TextBox*>(b)->ShowLines(first, count);
        manager.Draw();
        for (const TextBox* b = manager.List(TextBox::kList_Active).head; b;
             b = b->links[TextBox::kList_Active].next)
            Check(*b, gui);
    }
    GameTick::Get().newlyPressed = 0;
    Require(gui.Count() == 0);
    Require(TextBox::LiveLabelCount() == 0);
    GuiManager::SetCurrent(nullptr);
    return 0;
}
