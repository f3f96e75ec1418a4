// A dialogue whose box sprite has box 0 of 200 x 33 pixels: the box art is not loaded in the tests, so
// the sprite gives the box its page rectangle (three lines of the test font a page).
#pragma once

#include <memory>

#include "game/script/Dialogue.h"

namespace dialogue_test {

class BoxSprite : public DialogueSprite {
public:
    explicit BoxSprite(EntityEnvironment* environment) : DialogueSprite(environment, 0, 0) {}
    void GetCollisionBox(CollisionBox& out, uint32_t n) override {
        out = CollisionBox{};
        if (n == 0) out.left = 0, out.top = 0, out.right = 200, out.bottom = 33;
    }
};

class TestDialogue : public Dialogue {
public:
    explicit TestDialogue(EntityEnvironment* environment = nullptr) : Dialogue(environment) {}

protected:
    std::unique_ptr<DialogueSprite> MakeSprite(bool selection, uint32_t frame) override {
        (void)selection, (void)frame;
        return std::make_unique<BoxSprite>(environment);
    }
};

} // namespace dialogue_test
