// A text drawn over an offset copy of itself: two text components, the second (the shadow) moved by
// (-0.01, +0.01, +0.01) times the first's local scale so that it shows slightly behind the first.
// Update and attaching forward to both. Engine thread only.
#pragma once

#include <cstdint>

#include "engine/object/qzTextComponent.h"

class qzShadowedTextComponent : public qzComponent {
    QZ_OBJECT_CLASS(qzShadowedTextComponent, qzComponent, qzClassId::qzShadowedTextComponent)

public:
    qzShadowedTextComponent() = default;
    qzShadowedTextComponent(const char* fontName, int32_t pixelSize, uint32_t color, uint32_t shadowColor,
                            const char* text, uint32_t alignment = 0, qzTextWrap wrap = {},
                            qzTextBox box = {});

    void Update(float step) override;
    void OnAttach() override;
    void OnDetach() override;

    qzTextComponent& Text() { return m_text; }
    qzTextComponent& Shadow() { return m_shadow; }

    uint8_t flag = 1;

private:
    qzTextComponent m_text;
    qzTextComponent m_shadow;
};
