/*
 * Assembles a button from a background, a highlight and an icon sprite, and shows on it which
 * action pressed it. Build reads the node's depth and the main sprite's layer, so both must be set
 * before it is called. Update then keeps scale and alpha equal across the sprites, while
 * ComputeVisualState answers a press by looking trigger up in iconActions, whose entries pair by
 * index with iconAnimations.
 */
#include "engine/ui/qzUIRadioButton.h"

#include <new>

#include "engine/object/qzAnimInstance.h"
#include "engine/render/qzAnimNamedSet.h"

namespace {

uint32_t LowByteOf(const qzAnimInstance* sprite, const char* name) {
    const uint8_t* entry = sprite->FindNamedEntryByName(name);
    return entry ? qzAnimNamedSet::U32(entry, 4) & 0xFFu : 0u;
}

uint32_t Alpha(const qzAnimInstance* sprite) {
    return sprite->Quad().color & 0xFF000000u;
}

void SetSpriteAlpha(qzAnimInstance* sprite, uint32_t alpha) {
    // Only the top byte changes: alpha 0x80000000 on 0xFF102030 gives 0x80102030.
    if (sprite) sprite->Quad().color = (sprite->Quad().color & 0x00FFFFFFu) | alpha;
}

} // namespace

uint32_t ReadColorProperties(const qzAnimInstance* sprite) {
    if (!sprite) return 0xFF000000u;
    // Red 255, green 128 and blue 0 give 0xFFFF8000.
    return 0xFF000000u | LowByteOf(sprite, "color_red") << 16 | LowByteOf(sprite, "color_green") << 8 |
           LowByteOf(sprite, "color_blue");
}

void qzUIRadioButton::Build(uint8_t* flag) {
    banks[0] = banks[1] = kBackgroundBank;
    bankName = kBackgroundBank;
    toggled = flag;
    const float z = Position().z;
    qzAnimInstance* main = sprite;
    if (!main) main = new (std::nothrow) qzAnimInstance();
    if (!main) return;
    qzRenderLayer* layer = main->Layer();
    main->PlayByName(kBackgroundBank, "default", 1.0f);
    main->visible = 1;
    main->local.position.z += z;

    highlight = new (std::nothrow) qzAnimInstance(layer);
    if (highlight) {
        highlight->PlayByName(kHighlightBank, "Default", 1.0f);
        // The small offsets give the highlight and the icon depths of their own, each a little
        // less than the node's z.
        highlight->local.position = {0.0f, 0.0f, z - 0.0001f};
        highlight->visible = 0;
        if (!AddComponent(highlight)) {
            delete highlight;
            highlight = nullptr;
        }
    }
    // SetSprite assigns sprite only on success, so clearing it first keeps it from pointing at
    // main after the delete.
    sprite = nullptr;
    if (!SetSprite(main)) delete main;

    icon = new (std::nothrow) qzAnimInstance(layer);
    if (icon) {
        icon->PlayByName(kIconBank, "default", 1.0f);
        icon->local.position = {0.8f, -0.8f, z - 0.0002f};
        icon->local.scale = {0.8f, 0.8f, 1.0f};
        icon->visible = 0;
        if (!AddComponent(icon)) {
            delete icon;
            icon = nullptr;
        }
    }
}

void qzUIRadioButton::Update(float step) {
    qzUIButton::Update(step);
    if (!highlight) return;
    if (sprite) highlight->local.scale = sprite->local.scale;
    // The highlight is the source of the alpha: a value written directly to the main sprite or the
    // icon is overwritten here.
    const uint32_t alpha = Alpha(highlight);
    SetSpriteAlpha(sprite, alpha);
    SetSpriteAlpha(icon, alpha);
}

void qzUIRadioButton::ComputeVisualState() {
    qzUIButton::ComputeVisualState();
    if (visualState != kUIState_Pressed) return;
    if (toggled) *toggled = !*toggled;
    if (icon) icon->visible = 0;
    if (highlight) highlight->visible = 0;
    // The shorter list bounds the loop. It does not stop at a match, so if an action is listed
    // twice the later animation stays.
    for (size_t i = 0; i < iconActions.size() && i < iconAnimations.size(); ++i) {
        if (iconActions[i] != trigger) continue;
        if (icon) {
            icon->visible = 1;
            icon->PlayByName(kControllerBank, iconAnimations[i], 1.0f);
        }
        if (highlight) {
            highlight->visible = 1;
            // The colour must be read after PlayByName, so that it comes from the icon just
            // chosen. The highlight keeps its own alpha, which Update hands to the other sprites.
            const uint32_t colour = ReadColorProperties(icon);
            highlight->Quad().color = (highlight->Quad().color & 0xFF000000u) | (colour & 0x00FFFFFFu);
        }
    }
}
