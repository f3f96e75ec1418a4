// A group that asks a yes-or-no question: a message over a stretchable background with two labelled
// buttons. The answer lands in two words shared by every box (so one question is open at a time),
// which screens poll until the result is no longer pending.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ui/qzUIGroup.h"

class NineSliceNode;
class qzTextComponent;
class qzUIDynamicButton;

class qzUIMessageBox : public qzUIGroup {
    QZ_OBJECT_CLASS_SHARED_ID(qzUIMessageBox)

public:
    enum Result : int32_t { kResult_Yes = 0, kResult_No = 1, kResult_Pending = 2 };
    static constexpr const char* kMessageFont = "_fonts:inconsolata.otf";
    static constexpr int32_t kMessageFontSize = 75;
    static constexpr uint32_t kMessageAlignment = 12;

    // The answer words.
    static int32_t result;
    static uint8_t answered;

    // The message (copied), in the message font at its size and colour; an existing message text is
    // built again with it.
    void SetMessage(const char* text, uint32_t colour);
    // Makes the Yes and No buttons, the background (when both sizes are above 0) and the message text
    // (when a message is set); focuses the box, resets the answer and shows the box.
    void Build();
    // Slot 29: shows the box and its nodes and brings the box in front of every node of the other
    // groups, whose depths it would otherwise interleave with.
    void Show() override;
    // The press callbacks of the buttons.
    static void OnYes(qzUINode* node, uint8_t trigger);
    static void OnNo(qzUINode* node, uint8_t trigger);

    const char* backgroundBank = nullptr;
    const char* buttonBank = nullptr;
    const char* buttonFont = nullptr;
    int32_t buttonFontSize = 0;
    uint32_t buttonColour = 0xFFFFFFFFu;
    const char* messageFont = nullptr;
    int32_t messageFontSize = 0;
    uint32_t messageColour = 0xFFFFFFFFu;
    float buttonOffset[2] = {};
    float backgroundSize[2] = {};
    uint8_t buttonAction = 0;
    qzTextComponent* messageText = nullptr;
    NineSliceNode* background = nullptr;
    qzUIDynamicButton* yesButton = nullptr;
    qzUIDynamicButton* noButton = nullptr;

    bool HasMessage() const { return m_hasMessage; }
    const char* Message() const { return m_hasMessage ? m_message.c_str() : nullptr; }

private:
    qzUIDynamicButton* MakeButton(const char* text, float x, qzUICallback onPress);

    std::string m_message;
    bool m_hasMessage = false;
};
