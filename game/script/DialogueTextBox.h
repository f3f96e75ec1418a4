// One page of a conversation: a typewriter text box placed inside the dialogue box sprite that also
// carries the page's portraits, speaker side and new-character flags. It pages through a long text
// only while the portraits rest, and never pages back.
#pragma once

#include <cstdint>
#include <string>

#include "game/ui/ButtonTextBox.h"

class Dialogue;
class EntityEnvironment;

class DialogueTextBox : public ButtonTextBox {
public:
    static constexpr const char* kFontName = "arial12b3.dsfont";
    static constexpr int32_t kLabelX = 94, kLabelY = 262, kLineSpacing = 20;
    static constexpr int32_t kTextLeft = 12, kTextTop = 153; // from the box sprite's box 0
    static constexpr int32_t kPageSound = 120;               // "EFFECTS_INTERFACE_TEXT_ADVANCE_PROMPT"

    // The text is copied. ownsText marks a yes/no page.
    DialogueTextBox(EntityEnvironment* environment, Dialogue* manager, const char* text,
                    std::string rightTexture, std::string leftTexture, uint8_t speaker, uint8_t rightNew,
                    uint8_t leftNew, uint8_t ownsText);

    // The typewriter alone: the box has no child widgets.
    int Update() override;
    void NextPage() override;
    void PreviousPage() override {}
    // Places the text in the manager's box sprite and types it from its first character; without the
    // sprite the box keeps its empty rectangle.
    void Layout();

    EntityEnvironment* environment;
    Dialogue* manager;
    std::string pageText;
    std::string rightTexture, leftTexture; // empty: no portrait
    uint8_t speaker = 0;
    uint8_t rightNew = 0, leftNew = 0;
    uint8_t ownsText = 0;
};
