/*
 * Builds a button around a nine-slice background that joins the node tree late. The setup methods
 * leave the background detached, and Update drives it by hand until its geometry is ready, scales
 * it if needed and adds it as a child. From then on the child list owns it, while the button goes
 * on borrowing its sprite.
 */
#include "engine/ui/qzUIDynamicButton.h"

#include <algorithm>
#include <new>

#include "engine/object/qzAnimInstance.h"
#include "engine/object/qzTextComponent.h"
#include "engine/text/OutlineLayout.h"
#include "engine/ui/NineSliceNode.h"

qzUIDynamicButton::~qzUIDynamicButton() {
    sprite = nullptr; // the background's, gone with it
    // Once attached, the background belongs to the child list and must not be deleted here as
    // well.
    if (background && !attached) delete background;
}

void qzUIDynamicButton::MakeBackground(const char* bank, float xFactor, float yFactor) {
    if (!bank) return;
    background = new (std::nothrow) NineSliceNode();
    if (background) background->Setup(xFactor, yFactor, bank);
}

void qzUIDynamicButton::SetupLabelled(const char* bank, const char* font, int32_t fontSize, const char* text,
                                      float x, float y, float z, uint32_t colour, uint8_t action) {
    MakeTransform({x, y, z});
    MakeBackground(bank, 1.0f, 1.0f);
    if (font && text) {
        label = new (std::nothrow) qzTextComponent(font, fontSize, colour, text, kLabelAlignment);
        if (label) {
            label->SetLocalPosition({0.0f, 0.0f, -0.0001f});
            // A label that was not added has no other owner, so it is freed here and cleared for
            // the null checks in Update.
            if (!AddComponent(label)) {
                delete label;
                label = nullptr;
            }
        }
    }
    boundActions.push_back(action);
    attached = 0;
}

void qzUIDynamicButton::SetupSized(const char* bank, float w, float h, float x, float y, float z) {
    MakeTransform({x, y, z});
    width = w;
    height = h;
    MakeBackground(bank, w, h);
    if (background) background->SetScale(w, h);
    boundActions.push_back(0);
    attached = 0;
}

void qzUIDynamicButton::Update(float step) {
    if (background) {
        if (background->GeometryReady() && !attached) {
            if (label && (width <= 0.0f || height <= 0.0f)) {
                const float bw = background->naturalWidth, bh = background->naturalHeight;
                if (bw > 0.0f && bh > 0.0f) {
                    const OutlineLayout& layout = label->Layout();
                    // Label width plus 2 units, as a factor of the natural width: a label 198 wide
                    // on a background 64 wide gives 200 / 64 = 3.125.
                    const float sx = std::max(1.0f / bw, (label->MaxLineWidth() + 2.0f) / bw);
                    const float sy =
                        std::max(1.0f / bh, (float(layout.lineCount) * layout.lineHeight + 1.0f) / bh);
                    background->SetScale(sx, sy);
                }
            }
            AddChild(background);
            attached = 1;
        }
        // Not a child yet, so the node update below does not reach it; a zero step updates it
        // without moving time on.
        if (!background->GeometryReady() && !attached) background->Update(0.0f);
        if (flags & kFlagSelected) {
            background->Select();
        } else {
            background->Deselect();
            background->visualState = kUIState_Default;
        }
    }
    const bool shown = flags & kFlagVisible;
    if (background) {
        if (shown)
            background->Show();
        else
            background->Hide();
    }
    if (label) {
        label->SetVisible(shown);
        label->SetOpacity(shown ? 1.0f : 0.0f);
    }
    if (background && background->sprite) {
        sprite = background->sprite;
        // Clears only the alpha byte, 0xFF336699 becoming 0x00336699, and does so again on each
        // update.
        sprite->Quad().color &= 0x00FFFFFFu;
    }
    // The node update runs directly, and FinishUpdate must follow it to complete the button's
    // part.
    qzUINode::Update(step);
    FinishUpdate();
}

bool qzUIDynamicButton::GetCollisionSize(float* w, float* h) {
    *w = *h = 1.0f;
    if (!background || !attached) return true;
    background->GetCollisionSize(w, h);
    // Only negative sides are replaced; a side of 0 is passed on as it is.
    if (*w < 0.0f) *w = 1.0f;
    if (*h < 0.0f) *h = 1.0f;
    return true;
}
