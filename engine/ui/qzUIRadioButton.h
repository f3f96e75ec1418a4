// An item of a radial quick-assign menu: a round button with a highlight and a controller icon. A
// press flips its creator's toggled flag and shows the icon of the action that pressed it, with the
// highlight tinted by the icon's colour entries.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ui/qzUIButton.h"

class qzAnimInstance;

// An opaque colour from the "color_red", "color_green" and "color_blue" entries of the sprite's current
// frame (the low byte of each value word; a missing entry counts as 0).
uint32_t ReadColorProperties(const qzAnimInstance* sprite);

class qzUIRadioButton : public qzUIButton {
    QZ_OBJECT_CLASS(qzUIRadioButton, qzUIButton, qzClassId::qzUIRadioButton)

public:
    static constexpr const char* kBackgroundBank = "hud:radial_bg.anb";
    static constexpr const char* kHighlightBank = "hud:radial_highlight.anb";
    static constexpr const char* kIconBank = "hud:x_button.anb";
    static constexpr const char* kControllerBank = "hud:controller.anb";

    // Attaches the highlight, the main sprite (made beforehand, not yet attached; none: one is made)
    // and the icon, in that order, so that the highlight is the first sprite component.
    void Build(uint8_t* toggled);
    // Slot 11: the button update; the highlight follows the main sprite's scale and lends its alpha
    // to the main sprite and the icon.
    void Update(float step) override;
    // Slot 18: the button rule; a press flips the toggled flag and shows the icon of its trigger.
    void ComputeVisualState() override;

    const char* banks[2] = {kBackgroundBank, kBackgroundBank};
    uint8_t* toggled = nullptr;
    qzUINode* imageNode = nullptr;
    qzAnimInstance* icon = nullptr;
    qzAnimInstance* highlight = nullptr;
    std::vector<const char*> iconAnimations;
    std::vector<uint8_t> iconActions;
};
