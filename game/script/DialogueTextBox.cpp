/*
 * Builds one dialogue page by fitting its text into the manager's box sprite and starting the
 * typewriter there. The constructor clears the reveal first and then calls Layout, which starts it
 * only when the sprite's rectangle is known. Later groups of lines come from NextPage, which
 * restarts the same reveal.
 */
#include "game/script/DialogueTextBox.h"

#include <utility>

#include "game/core/GameSoundPlayer.h"
#include "game/script/Dialogue.h"

DialogueTextBox::DialogueTextBox(EntityEnvironment* environment, Dialogue* manager, const char* text,
                                 std::string rightTexture, std::string leftTexture, uint8_t speaker,
                                 uint8_t rightNew, uint8_t leftNew, uint8_t ownsText)
    : ButtonTextBox(text, kFontName, kLabelX, kLabelY, kLineSpacing, 0, TextBoxRect{}, nullptr, nullptr),
      environment(environment), manager(manager), pageText(text ? text : ""),
      rightTexture(std::move(rightTexture)), leftTexture(std::move(leftTexture)), speaker(speaker),
      rightNew(rightNew), leftNew(leftNew), ownsText(ownsText) {
    fontFlags = 1;
    revealed = 0;
    revealSpeed = 0;
    Layout();
}

void DialogueTextBox::Layout() {
    TextBoxRect box;
    if (!manager || !manager->BoxRect(&box)) return;
    // Both edges get the same offset, so the box moves without changing size: x edges 10 and 200
    // become 22 and 212.
    rect = TextBoxRect{box.x0 + kTextLeft, box.y0 + kTextTop, box.x1 + kTextLeft, box.y1 + kTextTop};
    SetText(pageText.c_str(), fontSlot);
    revealed = kOne;
    revealSpeed = kOne;
}

int DialogueTextBox::Update() {
    return TextBox::Update();
}

void DialogueTextBox::NextPage() {
    if (manager && !manager->PortraitsAtRest()) return;
    ShowLines(int32_t(FirstLine()) + LinesPerPage(), LinesPerPage());
    PlaySoundEffect(kPageSound);
    revealed = kOne;
    revealSpeed = kOne;
}
