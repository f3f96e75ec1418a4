#include "game/ui/MenuMessageBox.h"

#include "engine/ui/qzUIDynamicButton.h"
#include "engine/ui/qzUIMessageBox.h"
#include "engine/ui/qzUIRoot.h"

namespace MenuMessageBox {

namespace {
constexpr float kSlide = 128.0f;
constexpr float kSlideSeconds = 0.01f;
constexpr int32_t kSlideEase = 35;
} // namespace

qzUIMessageBox* Create(const char* name, float sizeX, float sizeY) {
    if (!qzUI::IsInitialised()) return nullptr;
    qzUIMessageBox* box = qzUI::CreateMessageBox(name);
    if (!box) return nullptr;
    box->backgroundBank = "global:messagebox.anb";
    box->backgroundSize[0] = sizeX;
    box->backgroundSize[1] = sizeY;
    // Off to the left until shown: each Show slides it in by the same distance.
    box->SetPosition(-kSlide, 0.0f);
    box->buttonBank = "global:yes_button.anb";
    box->buttonOffset[0] = -4.0f;
    box->buttonOffset[1] = 1.0f;
    box->buttonAction = 5;
    box->buttonFont = "_fonts:inconsolata.otf";
    box->buttonFontSize = 75;
    box->buttonColour = 0xFFFFFFFFu;
    box->SetMessage(" ", 0xFFFFFFFFu);
    box->Build();
    box->ClearEnabled();
    box->Hide();
    box->navigationSound = 119;
    return box;
}

void Show(qzUIMessageBox* box, const char* text, uint32_t alignment) {
    qzUIMessageBox::result = qzUIMessageBox::kResult_Pending;
    qzUIMessageBox::answered = 0;
    if (!box) return;
    box->SetEnabled();
    box->Show();
    box->MoveBy(kSlide, 0.0f, kSlideSeconds, kSlideEase, nullptr);
    box->SetMessage(text, 0xFFFFFFFFu);
    (void)alignment; // the message text keeps the box kit's alignment until it takes one per box
    box->Focus(false);
    // The one-pass focus lands on the first button, Yes: a stray Return must not answer it.
    box->SetFocus(box->noButton);
}

void Hide(qzUIMessageBox* box) {
    if (!box) return;
    box->ClearEnabled();
    box->MoveBy(-kSlide, 0.0f, kSlideSeconds, kSlideEase, nullptr);
}

int32_t TakeAnswer() {
    if (qzUIMessageBox::result == qzUIMessageBox::kResult_Pending) return -1;
    const bool yes = qzUIMessageBox::result == qzUIMessageBox::kResult_Yes;
    qzUIMessageBox::result = qzUIMessageBox::kResult_Pending;
    return yes ? 1 : 0;
}

} // namespace MenuMessageBox
