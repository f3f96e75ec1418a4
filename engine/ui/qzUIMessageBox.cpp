#include "engine/ui/qzUIMessageBox.h"

#include <cmath>
#include <new>

#include "engine/object/qzTextComponent.h"
#include "engine/object/qzTransformComponent.h"
#include "engine/ui/NineSliceNode.h"
#include "engine/ui/qzUIDynamicButton.h"
#include "engine/ui/qzUIRoot.h"

int32_t qzUIMessageBox::result = qzUIMessageBox::kResult_Pending;
uint8_t qzUIMessageBox::answered = 0;

namespace {
// How far in front of the box's depth its buttons and message lie.
constexpr float kFrontOffset = 0.0005f;
// How far the box's farthest node lies in front of the nearest node of the other groups: one node step.
constexpr float kFrontGap = 1.0f;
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

void qzUIMessageBox::Show() {
    qzUIGroup::Show();
    // Each group starts a ten-thousandth nearer than the one before and each of its nodes a whole unit
    // nearer, so at its own depth a box would lie under the later nodes of the screen it asks over.
    if (!m_transform) return;
    Vec3 position;
    m_transform->GetPosition(&position);
    position.z = std::fmin(0.0f, qzUIRoot::Get().FrontDepth(this) - kFrontGap - childDepth);
    m_transform->SetPosition(position);
}

void qzUIMessageBox::OnYes(qzUINode*, uint8_t) {
    answered = 1;
    result = kResult_Yes;
}

void qzUIMessageBox::OnNo(qzUINode*, uint8_t) {
    answered = 1;
    result = kResult_No;
}
