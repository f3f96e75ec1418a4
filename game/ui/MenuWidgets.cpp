/*
 * Builds the buttons, bars and yes/no box that menu screens share, and switches a group's tint
 * between dark and white. The box works in two steps: MakeMessageBox leaves it built but hidden to
 * one side, and OpenMessageBox later brings it in. A button or box that cannot be made comes back
 * as null, which callers have to check.
 */
#include "game/ui/MenuWidgets.h"

#include "engine/ui/qzUIButton.h"
#include "engine/ui/qzUIDynamicButton.h"
#include "engine/ui/qzUIGroup.h"
#include "engine/ui/qzUIMessageBox.h"
#include "engine/ui/qzUIRoot.h"

namespace MenuWidgets {

qzUIButton* AddButton(qzUIGroup* group, float x, float y, const char* bank, const char* up, const char* down,
                      const char* selected) {
    // The engine call takes x, then bank and animation, then y, unlike this function's own order.
    qzUIButton* button = qzUIGroup::AddButton(group, x, bank, up, y, nullptr, kPressAction);
    if (!button) return nullptr;
    button->states[kUIState_Default].animation = up;
    button->states[kUIState_Up].animation = up;
    button->states[kUIState_Pressed].animation = down;
    button->states[kUIState_Selected].animation = selected;
    return button;
}

void AddBars(qzUIGroup* group) {
    qzUIGroup::AddImage(group, 0.0f, "global:blackboxes.anb", "horizontal", 11.5f);
    qzUIGroup::AddImage(group, 0.0f, "global:blackboxes.anb", "horizontal", -11.5f);
}

qzUIMessageBox* MakeMessageBox(const char* name, float backgroundFactor, bool labelledButtons) {
    qzUIMessageBox* box = qzUI::CreateMessageBox(name);
    if (!box) return nullptr;
    box->backgroundBank = "global:messagebox.anb";
    box->backgroundSize[0] = box->backgroundSize[1] = backgroundFactor;
    // Starts at x = -128; OpenMessageBox moves it by +128, which brings it to 0.
    box->SetPosition(kBoxOffX, 0.0f);
    box->buttonBank = "global:yes_button.anb";
    box->buttonOffset[0] = -4.0f;
    box->buttonOffset[1] = 1.0f;
    box->buttonAction = kPressAction;
    if (labelledButtons) {
        box->buttonFont = qzUIMessageBox::kMessageFont;
        box->buttonFontSize = qzUIMessageBox::kMessageFontSize;
        box->buttonColour = kWhiteTint;
    }
    box->SetMessage(" ", kWhiteTint);
    box->Build();
    box->ClearEnabled();
    box->Hide();
    return box;
}

void OpenMessageBox(qzUIMessageBox* box, const char* text) {
    if (!box) return;
    box->SetEnabled();
    box->Show();
    // A relative move: the box has to stand at its off place, or it ends 128 units too far.
    box->MoveBy(-kBoxOffX, 0.0f, kBoxSeconds, kBoxEase, nullptr);
    box->SetMessage(text, kWhiteTint);
    box->Focus(false);
    box->SetFocus(box->noButton);
}

void Darken(qzUIGroup* group) {
    if (group) group->SetTint(&kDarkTint);
}

void Untint(qzUIGroup* group) {
    if (group) group->SetTint(&kWhiteTint);
}

} // namespace MenuWidgets
