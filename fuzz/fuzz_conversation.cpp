// Runs a conversation of a ".loctext" table through the dialogue: the first bytes pick the
// conversation, the layout, the timer flag and the box; the rest is either the table itself or the
// texts and key values of sections written into a well-formed one. 600 updates follow, pressing
// confirm, left, right and skip, clicking the answer buttons and reporting script runs as the input
// says. Nothing may be read outside the table, nothing may hang or leak, and every box, label and
// element must be gone once the dialogue is.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/qzEngineServices.h"
#include "engine/core/qzServices.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/resource/qzResourceManager.h"
#include "fuzz/qzFuzzSupport.h"
#include "game/gfx/GuiManager.h"
#include "game/progress/AchievementTable.h"
#include "game/progress/GameData.h"
#include "game/script/Dialogue.h"
#include "game/ui/TextBox.h"
#include "game/world/GameTick.h"
#include "tools/qzDsFontWriter.h"
#include "tools/qzLocTextWriter.h"

namespace {

// The box art is not loaded here: the input gives the box its size.
class FuzzSprite : public DialogueSprite {
public:
    FuzzSprite(int16_t width, int16_t height) : DialogueSprite(nullptr, 0, 0), width(width), height(height) {}
    void GetCollisionBox(CollisionBox& out, uint32_t n) override {
        out = CollisionBox{};
        if (n == 0) out.right = width, out.bottom = height;
    }
    int16_t width, height;
};

class FuzzDialogue : public Dialogue {
public:
    FuzzDialogue(int16_t width, int16_t height) : Dialogue(nullptr), width(width), height(height) {}

protected:
    std::unique_ptr<DialogueSprite> MakeSprite(bool, uint32_t) override {
        return std::make_unique<FuzzSprite>(width, height);
    }
    int16_t width, height;
};

const char* const kKeys[] = {"ConversationEnd",   "IsYesNo",          "Lab2Time",     "Speaker",
                             "RightPortraitAnim", "LeftPortraitAnim", "RightNewChar", "LeftNewChar"};
const char* const kValues[] = {"0", "1", "2", "-1", "x", "tavinka_normal", "mayor_normal", "99999999999"};

// Sections of the bytes: texts split at '\n', each followed by a byte of key bits and one of values.
std::vector<uint8_t> WrittenTable(const uint8_t* data, size_t size, uint32_t first) {
    std::vector<qzConversationSection> sections;
    size_t i = 0;
    while (i < size && sections.size() < 80) {
        qzConversationSection section;
        while (i < size && data[i] != '\n') section.text.push_back(char(data[i++]));
        ++i;
        const uint8_t bits = i < size ? data[i++] : 0, values = i < size ? data[i++] : 0;
        for (uint32_t k = 0; k < 8; ++k)
            if (bits >> k & 1) section.keys.push_back({kKeys[k], kValues[(values + k) % 8]});
        sections.push_back(std::move(section));
    }
    qzLocTextSource source;
    AddConversation(source, first, sections);
    return WriteLocText(source);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (AchievementTable::Init(), true);
    (void)ready;
    if (size < 6 || size > (1u << 16)) return 0;
    const uint8_t pick = data[0];
    const uint32_t id = uint32_t(data[1] | data[2] << 8);
    const int16_t width = int16_t(data[3] * 2 - 64), height = int16_t(data[4] - 16);
    const uint8_t presses = data[5];
    const uint8_t* rest = data + 6;
    const size_t restSize = size - 6;

    std::vector<uint8_t> table =
        (pick & 1) ? std::vector<uint8_t>(rest, rest + restSize) : WrittenTable(rest, restSize, id);
    if (table.empty()) table.push_back(0);
    qzFuzz::Buffer tableBytes(table.data(), table.size());
    std::vector<uint8_t> font = WriteDsFont(MakeTestDsFont());

    GameData::Get().MakeFresh();
    GameData::Get().SetList1Bit(0, pick & 2);
    GameData::Get().SetTimerRecord(uint32_t(id) * 977u);
    qzEngineServices::Get().frameStep = [] { return 1.0f / 60.0f; };
    qzResourceManager manager;
    qzServices::Set(qzServices::kSlot_ResourceManager, &manager);
    std::vector<qzResourceHandle*> held;
    held.push_back(manager.Acquire(Dialogue::kTable, tableBytes.data(), uint32_t(tableBytes.size)));
    held.push_back(manager.Acquire("arial12b3.dsfont", font.data(), uint32_t(font.size())));
    GuiManager gui;
    GuiManager::SetCurrent(&gui);
    {
        FuzzDialogue dialogue(width, height);
        dialogue.layout = uint8_t(pick >> 2 & 3) % 3;
        dialogue.StartConversation(id);
        if (pick & 0x10) dialogue.SetAutoAdvance(uint16_t(presses % 90));
        for (uint32_t frame = 0; frame < 600; ++frame) {
            const uint8_t b = restSize ? rest[frame % restSize] : 0;
            const uint8_t choice = uint8_t((b ^ presses ^ frame) % 16);
            GameTick::Get().newlyPressed = choice == 0                    ? Dialogue::kConfirm
                                           : choice == 1                  ? Dialogue::kLeftButton
                                           : choice == 2                  ? Dialogue::kRightButton
                                           : choice == 3 && (pick & 0x20) ? Dialogue::kSkip
                                                                          : 0;
            if (choice == 4) dialogue.OnButton(b & 1 ? Dialogue::kId_Yes : Dialogue::kId_No);
            dialogue.Update(0);
            if (choice != 5) dialogue.OnScriptsRan();
            qzFuzz::Require(dialogue.pageState <= Dialogue::kPage_Closed);
        }
    }
    // Every box, label and element went with the dialogue.
    qzFuzz::Require(gui.Count() == 0);
    qzFuzz::Require(TextBox::LiveLabelCount() == 0);
    GuiManager::SetCurrent(nullptr);
    // The font atlases wait on the release lists for the frames the GPU might still draw.
    for (uint32_t i = 0; i < 2; ++i) {
        qzGpuReleaseList::Get(i).Run();
        qzGpuReleaseList::Get(i).Rewind();
    }
    GameTick::Get().newlyPressed = 0;
    qzEngineServices::Get().frameStep = nullptr;
    for (qzResourceHandle* handle : held)
        if (handle) manager.Release(handle);
    qzServices::ClearIf(qzServices::kSlot_ResourceManager, &manager);
    qzFuzz::Require(manager.HandleCount() == 0);
    return 0;
}
