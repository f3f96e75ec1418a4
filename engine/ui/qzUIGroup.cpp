/*
 * Manages a set of child nodes as one unit. The builders create children and link them at falling
 * depths, and Focus then joins the buttons into a navigation graph. Navigate walks that graph from
 * the focused button and turns actions into presses, while HitTest does the same for the pointer.
 * Both only mark a button as pressed; the button's own update reports it. The focus pointer is
 * shared by all these paths and may be null.
 */
#include "engine/ui/qzUIGroup.h"

#include <new>

#include "engine/object/qzAnimInstance.h"
#include "engine/object/qzTextComponent.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzTransformStack.h"
#include "engine/text/qzTextNode.h"
#include "engine/ui/qzUIButton.h"
#include "engine/ui/qzUIInput.h"
#include "engine/ui/qzUIRadioButton.h"
#include "engine/ui/qzUIRoot.h"
#include "engine/ui/qzUISlider.h"
#include "engine/ui/qzUISound.h"

namespace {

// The next sibling is read after f returns, so f must not unlink or delete the child it is given.
template <typename F> void ForEachNodeChild(qzGameObject* parent, F&& f) {
    for (qzGameObject* child = parent->FirstChild(); child; child = child->NextSibling())
        if (child->IsA(qzUINode::kClassId)) f(static_cast<qzUINode*>(child));
}

} // namespace

qzUIGroup::qzUIGroup() {
    MakeTransform(kZeroVector);
    layer = qzRenderList::Layer(qzRenderLayer::kBit_UserInterface);
    flags |= kFlagEnabled | kFlagVisible | kFlagActive;
}

bool qzUIGroup::HitTest(const Vec3& point) {
    // Moves the hit test into the group's space; both ways out must pop this transform again.
    PushHitTransform();
    for (qzGameObject* child = FirstChild(); child; child = child->NextSibling()) {
        if (!child->IsA(qzUIButton::kClassId)) continue;
        auto* button = static_cast<qzUIButton*>(child);
        if (!button->HitTest(point)) continue;
        button->Press(qzUIButton::kTriggerPointer);
        focus = button;
        button->Select();
        qzTransformStack::Pop(qzTransformStack::kSceneStack);
        return true;
    }
    qzTransformStack::Pop(qzTransformStack::kSceneStack);
    return false;
}

void qzUIGroup::FadeTo(float from, float to, float duration, qzUICallback onDone) {
    // The callback goes to each child's own fade, so it is not gathered into a single call for the
    // group.
    ForEachNodeChild(this, [&](qzUINode* child) { child->FadeTo(from, to, duration, onDone); });
}

void qzUIGroup::SetEnabled() {
    qzUINode::SetEnabled();
    ForEachNodeChild(this, [](qzUINode* child) { child->SetEnabled(); });
}
void qzUIGroup::ClearEnabled() {
    qzUINode::ClearEnabled();
    ForEachNodeChild(this, [](qzUINode* child) { child->ClearEnabled(); });
}
void qzUIGroup::Show() {
    qzUINode::Show();
    ForEachNodeChild(this, [](qzUINode* child) { child->Show(); });
}
void qzUIGroup::Hide() {
    qzUINode::Hide();
    ForEachNodeChild(this, [](qzUINode* child) { child->Hide(); });
}
void qzUIGroup::Activate() {
    qzUINode::Activate();
    ForEachNodeChild(this, [](qzUINode* child) { child->Activate(); });
}
void qzUIGroup::Deactivate() {
    qzUINode::Deactivate();
    ForEachNodeChild(this, [](qzUINode* child) { child->Deactivate(); });
}

void qzUIGroup::Focus(bool twoPasses) {
    qzUIRoot::Get().focusedGroup = this;
    const int32_t passes = twoPasses ? 2 : 1;
    // The wrapping pass follows the chains that the first pass made, so the first pass has to
    // finish for all buttons before the second begins.
    for (int32_t pass = 1; pass <= passes; ++pass) {
        for (qzGameObject* child = FirstChild(); child; child = child->NextSibling()) {
            if (!child->IsA(qzUIButton::kClassId)) continue;
            auto* button = static_cast<qzUIButton*>(child);
            if (button->linked) continue;
            button->LinkNeighbours(pass);
            // Set only in the last pass; set earlier, it would make the second pass skip the
            // button. Later calls then link only buttons added since.
            if (pass == passes) button->linked = 1;
            if (!focus) focus = button;
        }
    }
}

void qzUIGroup::Navigate(const uint8_t steps[4]) {
    if (!focus || !(flags & kFlagActive)) return;
    focus->Select();
    qzUIButton* const old = focus;
    // A walk longer than the children is a cycle of disabled buttons that misses its start.
    const uint32_t bound = GetChildCount();
    // Each direction starts from the focus the one before it left, so up and right in the same
    // call can move two steps.
    for (int d = 0; d < qzUIButton::kDirectionCount; ++d) {
        if (!steps[d]) continue;
        qzUIButton* const start = focus;
        uint32_t walked = 0;
        for (qzUIButton* r = start->links[d]; r && walked < bound; r = r->links[d], ++walked) {
            if (r == start) {
                focus = nullptr;
                return;
            }
            // Disabled buttons are walked over, and the focus stays where it was if the chain ends
            // without an enabled one.
            if (r->flags & kFlagEnabled) {
                focus = r;
                break;
            }
        }
        // Tested after the move, so the button just reached gets the press: a step right presses
        // action 10 there if it binds it.
        if (focus->BindsAction(kDirectionActions[d])) focus->Press(kDirectionActions[d]);
    }
    // Compared with the focus at entry, so several steps in one call play one sound; a negative
    // index plays none.
    if (focus != old && navigationSound >= 0) qzUISound::Play(this, navigationSound, 1.0f);
    qzUIInputFrame input;
    qzUIInput::Read(&input);
    for (uint8_t action : focus->boundActions)
        if (action < qzUIInputFrame::kActionCount && input.actionPressed[action] != 0.0f)
            focus->Press(action);
    // Press keeps only the latest trigger, so Enter wins over a bound action in the same frame and
    // the trigger ends as 13.
    if (input.enterPressed) focus->Press(qzUIButton::kTriggerEnter);
}

void qzUIGroup::SetFocus(qzUIButton* button) {
    // Deselecting first lets the same button be passed again and still end up selected.
    if (focus) focus->Deselect();
    focus = button;
    if (focus) focus->Select();
}

void qzUIGroup::SetTint(const uint32_t* colour) {
    if (!colour) return;
    const uint32_t rgb = *colour & 0x00FFFFFFu;
    ForEachNodeChild(this, [&](qzUINode* child) {
        if (child->sprite) {
            uint32_t& c = child->sprite->Quad().color;
            // Keeps the alpha, so a tint does not disturb a fade: 0x80FFFFFF tinted with
            // 0xFF3366CC becomes 0x803366CC.
            c = (c & 0xFF000000u) | rgb;
        } else if (child->IsA(qzUISlider::kClassId)) {
            static_cast<qzUISlider*>(child)->SetColor(*colour);
        }
        auto* text = static_cast<qzTextComponent*>(child->FindComponent(qzClassId::qzTextComponent));
        if (text && text->Node()) text->Node()->color = *colour;
    });
}

bool qzUIGroup::Place(qzUINode* node, float x, const char* bank, const char* animation, float y) {
    auto* sprite = new (std::nothrow) qzAnimInstance(layer);
    if (!sprite) return false;
    if (!node->SetSprite(sprite)) {
        // The node did not take the sprite, so it is freed here. On later failures the node holds
        // it, and the caller deletes the node.
        delete sprite;
        return false;
    }
    if (!node->MakeTransform({x, y, childDepth})) return false;
    node->bankName = bank;
    sprite->PlayByName(bank, animation, 1.0f);
    AddChild(node);
    // Moves on only after success, so a failed node uses up no depth: the first node lies at 50,
    // the next at 49.
    childDepth -= 1.0f;
    return true;
}

qzUINode* qzUIGroup::AddImage(qzUIGroup* group, float x, const char* bank, const char* animation, float y) {
    if (!group || !bank || !animation) return nullptr;
    auto* node = new (std::nothrow) qzUINode();
    if (!node) return nullptr;
    node->states[kUIState_Default].animation = animation;
    if (!group->Place(node, x, bank, animation, y)) {
        delete node;
        return nullptr;
    }
    return node;
}

qzUIButton* qzUIGroup::AddButton(qzUIGroup* group, float x, const char* bank, const char* animation, float y,
                                 qzUICallback onPress, uint8_t action) {
    if (!group || !bank || !animation) return nullptr;
    auto* button = new (std::nothrow) qzUIButton();
    if (!button) return nullptr;
    // The callback sits on the pressed state, which lasts one frame, and not on down, which lasts
    // as long as the press is repeated.
    button->states[kUIState_Pressed].callback = onPress;
    button->boundActions.push_back(action);
    if (!group->Place(button, x, bank, animation, y)) {
        delete button;
        return nullptr;
    }
    return button;
}

qzUIRadioButton* qzUIGroup::AddRadialItem(qzUIGroup* group, float x, float y) {
    if (!group) return nullptr;
    auto* item = new (std::nothrow) qzUIRadioButton();
    if (!item) return nullptr;
    if (!item->MakeTransform({x, y, group->childDepth})) {
        delete item;
        return nullptr;
    }
    // Build attaches it after the highlight.
    item->sprite = new (std::nothrow) qzAnimInstance(group->layer);
    item->Build(nullptr);
    // Checked only after Build, so the item is kept only if it still has a sprite by then.
    if (!item->sprite) {
        delete item;
        return nullptr;
    }
    group->AddChild(item);
    group->childDepth -= 1.0f;
    return item;
}
