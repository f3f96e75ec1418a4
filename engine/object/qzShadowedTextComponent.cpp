/*
 * Keeps two text components as a pair, built with the same font, text and layout but different
 * colours. Update derives the shadow's position and scale from the text each time, so values set
 * directly on the shadow are overwritten.
 */
#include "engine/object/qzShadowedTextComponent.h"

#include "engine/text/qzTextNode.h"

qzShadowedTextComponent::qzShadowedTextComponent(const char* fontName, int32_t pixelSize, uint32_t color,
                                                 uint32_t shadowColor, const char* text, uint32_t alignment,
                                                 qzTextWrap wrap, qzTextBox box)
    : m_text(fontName, pixelSize, color, text, alignment, wrap, box),
      m_shadow(fontName, pixelSize, shadowColor, text, alignment, wrap, box) {}

void qzShadowedTextComponent::Update(float step) {
    // The shadow follows the text's scale: a hundredth of it to the left, up and behind.
    const Vec3& scale = m_text.LocalScale();
    const Vec3& position = m_text.LocalPosition();
    // A text at x 2 with scale 3 puts the shadow at x 1.97. Placing it before its own update lets
    // that update see this frame's transform.
    m_shadow.SetLocalPosition(
        Vec3{position.x - 0.01f * scale.x, position.y + 0.01f * scale.y, position.z + 0.01f * scale.z});
    m_shadow.SetLocalScale(scale);
    m_shadow.Update(step);
    m_text.Update(step);
}

void qzShadowedTextComponent::OnAttach() {
    m_text.OnAttach();
    m_shadow.OnAttach();
}

void qzShadowedTextComponent::OnDetach() {
    m_text.OnDetach();
    m_shadow.OnDetach();
}
