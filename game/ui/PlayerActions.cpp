/*
 * Gives menu screens one place to read the player's buttons and the frame time.
 */
#include "game/ui/PlayerActions.h"

#include "engine/app/qzEngine.h"

ButtonInput ReadPlayerActions() {
    ButtonInput input;
    const GameTick& tick = GameTick::Get();
    if (GameTick::InputSource source = tick.GetInputSource()) {
        // A source that fails may have filled part of the input, so it is reset.
        if (!source(input)) input = ButtonInput{};
        return input;
    }
    if (const qzInputMap* map = tick.InputMap()) input = ReadButtonInput(*map);
    return input;
}

float MenuFrameSeconds() {
    const qzEngine* engine = qzEngine::Instance();
    return engine ? engine->LastFrameTime() : 1.0f / 60.0f;
}
