/*
 * Makes the text components that sit on buttons and rewrites them later, with one font and one
 * alignment for all of them.
 */
#include "game/ui/ButtonLabel.h"

#include <new>

#include "engine/object/qzTextComponent.h"
#include "engine/ui/qzUINode.h"

namespace ButtonLabel {

namespace {
constexpr const char* kFont = "_fonts:inconsolata.otf";
constexpr uint32_t kCentred = 12;
constexpr float kInFront = -0.00001f;
} // namespace

qzTextComponent* Attach(qzUINode* button, int32_t pixelSize, const char* text, uint32_t colour) {
    if (!button) return nullptr;
    auto* label = new (std::nothrow) qzTextComponent(kFont, pixelSize, colour, text, kCentred);
    if (!label) return nullptr;
    label->SetLocalPosition({0.0f, 0.0f, kInFront});
    // Until the button accepts the component it still belongs to this function, so a refusal has
    // to delete it here or it would leak.
    if (!button->AddComponent(label)) {
        delete label;
        return nullptr;
    }
    return label;
}

void Set(qzTextComponent* label, int32_t pixelSize, const char* text, uint32_t colour) {
    if (label) label->SetText(nullptr, kFont, pixelSize, colour, text);
}

} // namespace ButtonLabel
