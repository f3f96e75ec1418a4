#include "engine/ui/qzUIMessageBox.h"

#include <new>

#include "engine/object/qzTextComponent.h"
#include "engine/ui/NineSliceNode.h"
#include "engine/ui/qzUIDynamicButton.h"

int32_t qzUIMessageBox::result = qzUIMessageBox::kResult_Pending;
uint8_t qzUIMessageBox::answered = 0;

namespace {
// How far in front of the box's depth its buttons and message lie.
constexpr float kFrontOffset = 0.0005f;
} // namespace

void qzUIMessageBox::SetMessage(const char* text, uint32_t colour) {
    m_hasMessage = text != nullptr;
    m_message = text ? text : "";
    messageFont = kMessageFont;
    messageFontSize = kMessageFontSize;
    messageColour = colour;
    if (messageText && m_hasMessage)
        messageText->SetText(layer, messageFont, messageFontSize, messageColour, m_message.c_str());
}

qzUIDynamicButton* qzUIMessageBox::MakeButton(const char* text, float x, qzUICallback onPress) {
    auto* button = new (std::nothrow) qzUIDynamicButton();
    if (!button) return nullptr;
    button->SetupLabelled(buttonBank, buttonFont, buttonFontSize, text, x, -buttonOffset[1],
                          childDepth - kFrontOffset, buttonColour, buttonAction);
    button->states[kUIState_Pressed].callback = onPress;
    button->Show();
    return button;
}

void qzUIMessageBox::Build() {
    yesButton = MakeButton("Yes", -buttonOffset[0], &OnYes);
    noButton = MakeButton("No", buttonOffset[0], &OnNo);
    if (backgroundSize[0] > 0.0f && backgroundSize[1] > 0.0f) {
        background = new (std::nothrow) NineSliceNode();
        if (background) {
            background->Setup(backgroundSize[0], backgroundSize[1], backgroundBank);
            background->MakeTransform({0.0f, 0.0f, childDepth});
            AddChild(background);
        }
    }
    if (m_hasMessage) {
        messageText = new (std::nothrow) qzTextComponent(messageFont, messageFontSize, messageColour,
                                                         m_message.c_str(), kMessageAlignment);
        if (messageText) {
            messageText->SetLocalPosition({0.0f, buttonOffset[1], childDepth - kFrontOffset});
            if (!AddComponent(messageText)) {
                delete messageText;
                messageText = nullptr;
            }
        }
    }
    if (yesButton) AddChild(yesButton);
    if (noButton) AddChild(noButton);
    Focus(false);
    answered = 0;
    result = kResult_Pending;
    Show();
}

void qzUIMessageBox::OnYes(qzUINode*, uint8_t) {
    answered = 1;
    result = kResult_Yes;
}

void qzUIMessageBox::OnNo(qzUINode*, uint8_t) {
    answered = 1;
    result = kResult_No;
}
