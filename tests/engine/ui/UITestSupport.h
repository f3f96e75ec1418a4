// Shared pieces of the UI kit's tests: the kit initialised over the animation fixture (banks written
// with the bank writer, a recording render device), an input frame the tests fill in place of the
// input manager, a sound recorder, and banks with "world_collision" entries.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/object/qzAnimInstance.h"
#include "engine/object/qzTextComponent.h"
#include "engine/text/qzTextNode.h"
#include "engine/ui/NineSliceNode.h"
#include "engine/ui/qzUIButton.h"
#include "engine/ui/qzUIGroup.h"
#include "engine/ui/qzUIInput.h"
#include "engine/ui/qzUIRoot.h"
#include "engine/ui/qzUISound.h"
#include "tests/engine/render/AnimTestSupport.h"

namespace ui_test {

struct PlayedSound {
    qzGameObject* owner;
    int32_t id;
    float volume;
};

inline std::vector<PlayedSound>& Sounds() {
    static std::vector<PlayedSound> sounds;
    return sounds;
}

inline void RecordSound(qzGameObject* owner, int32_t id, float volume) {
    Sounds().push_back({owner, id, volume});
}

// A bank of one 4 x 4 page whose animations each show one frame carrying the named entries.
inline qzAnimBankSource BankWithEntries(const std::vector<const char*>& animations,
                                        const qzAnimNamedSetSource& named) {
    qzAnimBankSource source = anim_test::PagesOf({0xFFFFFFFFu}, {});
    for (const char* name : animations) {
        qzAnimAnimationSource animation = qzAnimBankWriter::Animation(name, {0}, 0.1f);
        animation.frames[0].named = named;
        source.animations.push_back(animation);
    }
    return source;
}

// The depths the UI layer orders the shown pictures and texts of object and under it by (the nearer,
// the smaller): each sprite, nine-slice and text as last placed.
inline void DrawnDepths(const qzGameObject* object, std::vector<float>& depths) {
    const auto* node = dynamic_cast<const qzUINode*>(object);
    if (node && !(node->flags & qzUINode::kFlagVisible)) return;
    const auto* slice = dynamic_cast<const NineSliceNode*>(object);
    if (slice && slice->GeometryReady()) depths.push_back(slice->renderable.world.m[2][3]);
    for (uint32_t slot = 0; slot < object->GetSlotCapacity(); ++slot) {
        const qzComponent* component = object->GetComponentInSlot(slot);
        const auto* sprite = dynamic_cast<const qzAnimInstance*>(component);
        // A nine-slice's own sprite is never drawn.
        if (sprite && sprite->visible && sprite->Bank() && !slice)
            depths.push_back(sprite->Quad().world.m[2][3]);
        const auto* text = dynamic_cast<const qzTextComponent*>(component);
        if (text && text->IsVisible() && text->Node()) depths.push_back(text->Node()->world.m[2][3]);
    }
    for (const qzGameObject* child = object->FirstChild(); child; child = child->NextSibling())
        DrawnDepths(child, depths);
}

class UIFixture : public anim_test::AnimFixture {
protected:
    static constexpr const char* kButtonBank = "global:button.anb";
    static constexpr float kStep = 1.0f / 60.0f;

    void SetUp() override {
        AnimFixture::SetUp();
        Sounds().clear();
        m_previousSound = qzUISound::SetPlayHook(&RecordSound);
        qzUIInput::SetOverride(&input);
        qzUI::Init(1920.0f, 1080.0f, 1920.0f, 1080.0f);
        // A 128-pixel square box centred on the sprite; "default" and "pressed".
        AddBank(kButtonBank,
                BankWithEntries({"default", "pressed"}, {AnimNamedBox("world_collision", 0, 0, 128, 128)}));
    }

    void TearDown() override {
        qzUI::Shutdown();
        qzUIInput::SetOverride(nullptr);
        qzUISound::SetPlayHook(m_previousSound);
        AnimFixture::TearDown();
    }

    // One frame of the root with the input as it stands; the one-frame inputs are cleared afterwards.
    void Frame(float step = kStep) {
        qzUIRoot::Get().Update(step);
        input.enterPressed = false;
        input.leftPressed = false;
        for (float& pressed : input.actionPressed) pressed = 0.0f;
    }

    qzUIButton* Button(qzUIGroup* group, float x, float y, qzUICallback onPress = nullptr,
                       uint8_t action = 5) {
        return qzUIGroup::AddButton(group, x, kButtonBank, "default", y, onPress, action);
    }

    qzUIInputFrame input;

private:
    qzUISound::PlayFn m_previousSound = nullptr;
};

} // namespace ui_test
