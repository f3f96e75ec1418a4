// The handheld game's tick, once per engine frame: fades, the button masks, the switch of the handheld
// state object, its update, the state stack's fade-driven switching, sound focus and texture-set
// keep-alives. Engine thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "game/core/GameStateObject.h"

class qzInputMap;

// What the button masks read of player 0's input for one tick.
struct ButtonInput {
    static constexpr uint32_t kActionCount = 13;
    bool held[kActionCount] = {};    // as qzInputMap::GetActionHeldTime reports, non-zero
    bool pressed[kActionCount] = {}; // as qzInputMap::GetActionPressed reports, non-zero
    float stickX = 0.0f;
    float stickY = 0.0f; // up positive
    bool enterPressed = false;
    bool escapePressed = false;
};

// Reads one tick's input from an input map, whichever device it plays with.
ButtonInput ReadButtonInput(const qzInputMap& map);

// Handheld button bits.
enum ButtonBit : uint16_t {
    kButton_Attack = 0x0004,
    kButton_Left = 0x0100,
    kButton_Right = 0x0200,
    kButton_Up = 0x0080,
    kButton_Down = 0x0400,
    kButton_Jump = 0x0040,
    kButton_Interact = 0x4000,
    kButton_Cancel = 0x8000,
    kButton_Dance = 0x0002,
    kButton_Dash = 0x0008,
    kButton_Magic = 0x0010,
    kButton_Inventory = 0x0800,
    kButton_Pause = 0x0001,
};

// The 16-bit mask of one tick's input.
uint16_t ButtonMaskOf(const ButtonInput& input);

class GameTick {
public:
    static constexpr float kStickThreshold = 0.333f;
    static constexpr uint32_t kFrameRateTicks = 120;

    // Fills the tick's input; false leaves it empty. The default reads the installed input map.
    using InputSource = bool (*)(ButtonInput& out);

    static GameTick& Get();
    // Hands the frame counter to the tile layers, whose rebuild budget counts this tick's frames.
    GameTick();

    // Player 0's input map (none: no buttons).
    void SetInputMap(const qzInputMap* map) { m_inputMap = map; }
    // The current input map the whole game reads.
    const qzInputMap* InputMap() const { return m_inputMap; }
    // Replaces the input reader (none: back to the input map).
    void SetInputSource(InputSource source) { m_inputSource = source; }
    InputSource GetInputSource() const { return m_inputSource; }

    // Back to the load-time values: pending state 3, no object, counters 0, masks clear.
    void Reset();

    int32_t pendingState = 3;
    std::unique_ptr<GameStateObject> current;
    int32_t currentState = -1;
    uint32_t fadeSteps = 1;
    uint32_t frameCounter = 0;
    uint32_t endingVariant = 1;
    uint16_t held = 0;
    uint16_t newlyPressed = 0;
    uint16_t stillHeld = 0;
    uint16_t released = 0;
    uint16_t lastMask = 0;
    // The average frame rate over the last kFrameRateTicks ticks (diagnostics).
    float frameRate = 0.0f;

private:
    friend void GameFrameTick();
    friend void MapInputToButtonMask();

    const qzInputMap* m_inputMap = nullptr;
    InputSource m_inputSource = nullptr;
    float m_meterSeconds = 0.0f;
    uint32_t m_meterTicks = 0;
};

// One tick.
void GameFrameTick();
// Turns the current input into the four masks.
void MapInputToButtonMask();
// The object of a state; none for numbers that have no state (logged).
std::unique_ptr<GameStateObject> CreateGameState(int32_t state);
// Makes the object of a state whose class lives above the tick: the worlds (13 to 255), made by the
// game's flow.
using GameStateMaker = std::unique_ptr<GameStateObject> (*)(int32_t state);
void SetWorldStateMaker(GameStateMaker maker);
GameStateMaker InstalledWorldStateMaker();
// Makes the menu engine of a screen type for the menu states; the game's flow installs it. Without one
// the menu states have no object.
using MenuStateMaker = std::unique_ptr<GameStateObject> (*)(uint8_t screenType);
void SetMenuStateMaker(MenuStateMaker maker);
MenuStateMaker InstalledMenuStateMaker();
// The handheld game's start-up: text table, game data, and the first switch to the title screen.
void GameStart(const uint8_t* savedGameData = nullptr, size_t savedSize = 0);

// The text table the user-interface text calls take, and its companion word.
extern uint32_t UiTextTableId;
extern uint32_t UiTextTableCompanion;
