// Shared pieces of the UI kit's tests: the kit initialised over the animation fixture (banks written
// with the bank writer, a recording render device), an input frame the tests fill in place of the
// input manager, a sound recorder, and banks with "world_collision" entries.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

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
