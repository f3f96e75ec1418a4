/*
 * Runs the game one frame at a time and owns the current state object. GameStart loads the game
 * data and publishes the first state; each GameFrameTick then steps the fades, samples the
 * buttons, swaps the state object if one is pending, updates it and lets the state stack advance
 * its switch. The stack acts after the swap step, so a state it publishes there is made on the
 * following tick. The singleton tick holds the shared masks and state numbers, and the world and
 * menu makers must be installed before their states are created.
 */
#include "game/world/GameTick.h"

#include "engine/core/qzEngineServices.h"
#include "engine/core/qzLog.h"
#include "engine/input/qzInputMap.h"
#include "game/core/DebugMenu.h"
#include "game/core/GameSoundPlayer.h"
#include "game/gfx/ScreenFade.h"
#include "game/gfx/TextureSetKeepAlive.h"
#include "game/gfx/TileLayer.h"
#include "game/progress/AchievementTable.h"
#include "game/progress/GameData.h"
#include "game/world/GameStateStack.h"

uint32_t UiTextTableId = 0;
uint32_t UiTextTableCompanion = 0;

namespace {
constexpr uint32_t kEnterKey = 13;
constexpr uint32_t kEscapeKey = 27;
constexpr uint32_t kTextTableId = 0x51691f7b;

// Pairs a button bit with the action index that sets it in the arrays of ButtonInput.
struct HeldBit {
    uint16_t bit;
    uint8_t action;
};
constexpr HeldBit kHeldBits[] = {
    {kButton_Left, 8},   {kButton_Right, 10}, {kButton_Up, 12},  {kButton_Down, 4},  {kButton_Jump, 7},
    {kButton_Attack, 0}, {kButton_Dance, 2},  {kButton_Dash, 3}, {kButton_Magic, 9},
};
// These actions set their bit from pressed rather than held, so keeping the button down does not
// by itself keep the bit set.
constexpr HeldBit kPressedBits[] = {
    {kButton_Interact, 5},
    {kButton_Cancel, 1},
    {kButton_Inventory, 6},
    {kButton_Pause, 11},
};

bool ReadInstalledMap(const qzInputMap* map, ButtonInput& out) {
    if (!map) return false;
    out = ReadButtonInput(*map);
    return true;
}
} // namespace

ButtonInput ReadButtonInput(const qzInputMap& map) {
    ButtonInput input;
    for (uint32_t action = 0; action < ButtonInput::kActionCount; ++action) {
        input.held[action] = map.GetActionHeldTime(action) != 0.0f;
        input.pressed[action] = map.GetActionPressed(action) != 0.0f;
    }
    input.stickX = map.LeftStick()[0];
    input.stickY = map.LeftStick()[1];
    // Enter and Escape answer on every device.
    input.enterPressed = map.IsKeyDown(kEnterKey);
    input.escapePressed = map.IsKeyDown(kEscapeKey);
    return input;
}

uint16_t ButtonMaskOf(const ButtonInput& input) {
    uint16_t mask = 0;
    for (const HeldBit& entry : kHeldBits)
        if (input.held[entry.action]) mask |= entry.bit;
    for (const HeldBit& entry : kPressedBits)
        if (input.pressed[entry.action]) mask |= entry.bit;
    const float t = GameTick::kStickThreshold;
    if (input.stickX < -t) mask |= kButton_Left;
    if (input.stickX > t) mask |= kButton_Right;
    if (input.stickY > t) mask |= kButton_Up;
    if (input.stickY < -t) mask |= kButton_Down;
    if (input.enterPressed) mask |= kButton_Interact;
    if (input.escapePressed) mask |= kButton_Cancel;
    return mask;
}

GameTick& GameTick::Get() {
    static GameTick tick;
    return tick;
}

GameTick::GameTick() {
    // The tile layers get the address of the counter, not a copy, so the counter has to outlive
    // them; the static instance in Get provides that.
    TileLayer::SetFrameCounter(&frameCounter);
}

// The input map and input source are kept, so input need not be installed again after a reset.
void GameTick::Reset() {
    current.reset();
    pendingState = 3;
    currentState = -1;
    fadeSteps = 1;
    frameCounter = 0;
    endingVariant = 1;
    held = newlyPressed = stillHeld = released = lastMask = 0;
    frameRate = 0.0f;
    m_meterSeconds = 0.0f;
    m_meterTicks = 0;
}

void MapInputToButtonMask() {
    GameTick& tick = GameTick::Get();
    ButtonInput input;
    // An installed source replaces the map entirely; the map is not tried when the source returns
    // false.
    const bool read =
        tick.m_inputSource ? tick.m_inputSource(input) : ReadInstalledMap(tick.m_inputMap, input);
    // A failed read counts as no buttons, so whatever was down last tick shows up in released.
    const uint16_t mask = read ? ButtonMaskOf(input) : 0;
    const uint16_t last = tick.lastMask;
    tick.held = mask;
    // With last 0x0040 and mask 0x0240, newlyPressed is 0x0200, stillHeld 0x0040 and released 0.
    // The casts cut off the high bits that ~ sets after promotion to int.
    tick.newlyPressed = uint16_t(mask & ~last);
    tick.stillHeld = uint16_t(mask & last);
    tick.released = uint16_t(last & ~mask);
    tick.lastMask = mask;
}

namespace {

GameStateMaker g_worldStateMaker = nullptr;
MenuStateMaker g_menuStateMaker = nullptr;

std::unique_ptr<GameStateObject> MakeMenuState(uint8_t screenType) {
    return g_menuStateMaker ? g_menuStateMaker(screenType) : nullptr;
}

} // namespace

void SetWorldStateMaker(GameStateMaker maker) {
    g_worldStateMaker = maker;
}

void SetMenuStateMaker(MenuStateMaker maker) {
    g_menuStateMaker = maker;
}

GameStateMaker InstalledWorldStateMaker() {
    return g_worldStateMaker;
}

MenuStateMaker InstalledMenuStateMaker() {
    return g_menuStateMaker;
}

// Stores the stack's destination in the save data before making anything, so the new object can
// read its place from there. Returns null when no maker is installed or the maker yields nothing.
std::unique_ptr<GameStateObject> CreateGameState(int32_t state) {
    const GameStateStack& stack = GameStateStack::Get();
    GameData& data = GameData::Get();
    GameLocation location = data.Location();
    location.valid = 1;
    location.room = stack.room;
    location.playfield = stack.playfield;
    location.stateNumber = uint8_t(state);
    location.levelIndex = stack.levelIndex;
    location.x = stack.locationX;
    location.y = stack.locationY;
    data.SetLocation(location);
    GameStateStack::Get().stateNumber = uint8_t(state);

    // The screen type of each menu state.
    static constexpr uint8_t kMenuTypes[13] = {0, 13, 2, 3, 7, 8, 4, 9, 6, 5, 10, 0, 13};
    GameTick& tick = GameTick::Get();
    if (state == 0) return std::make_unique<DebugMenu>();
    // States 1 and 12 share screen type 13; endingVariant tells them apart and must be set before
    // the menu is made.
    if (state == 1) tick.endingVariant = 1;
    if (state == 12) tick.endingVariant = 3;
    // The range test guards the table index. Type 0 means no menu, so state 11 drops through to
    // the log line, as does a menu state whose maker returns null.
    if (state > 0 && state < 13 && kMenuTypes[state] != 0)
        if (std::unique_ptr<GameStateObject> menu = MakeMenuState(kMenuTypes[state])) return menu;
    if (state >= 13 && state <= 255 && g_worldStateMaker) return g_worldStateMaker(state);
    qzPrintf("CreateGameState: state %d has no object\n", state);
    return nullptr;
}

void GameFrameTick() {
    GameTick& tick = GameTick::Get();

    // 1. Frame-rate meter.
    tick.m_meterSeconds += qzEngineServices::FrameStep();
    // Averages over 120 ticks: 2.0 seconds collected gives 60. The value then stands until the
    // next 120 ticks are complete.
    if (++tick.m_meterTicks == GameTick::kFrameRateTicks) {
        tick.frameRate =
            tick.m_meterSeconds > 0.0f ? float(GameTick::kFrameRateTicks) / tick.m_meterSeconds : 0.0f;
        tick.m_meterSeconds = 0.0f;
        tick.m_meterTicks = 0;
    }
    // 2. Texture sets drawn last tick have been rendered.
    TextureSetKeepAlive::ReleaseAll();
    // 3. Screen fades.
    for (uint32_t step = 0; step < tick.fadeSteps; ++step) ScreenFade::Get().Update();
    // 4. Buttons.
    MapInputToButtonMask();
    // 5. Pending switch: the old object goes before the new one is made.
    if (tick.pendingState != -1) {
        // Moving the object out first leaves current null while the old state's destructor runs,
        // and the old state is gone before the new one allocates or loads anything.
        std::unique_ptr<GameStateObject> old = std::move(tick.current);
        tick.currentState = -1;
        old.reset();
        // A fade speed set during the old state does not carry over into the new one.
        tick.fadeSteps = 1;
        tick.current = CreateGameState(tick.pendingState);
        // Set even when no object could be made; the tick then runs on without a state update.
        tick.currentState = tick.pendingState;
        tick.pendingState = -1;
    }
    // 6. The state's update.
    if (tick.current) tick.current->Update();
    // 7. The stack's switch.
    GameStateStack::Get().UpdateFade();
    // 8. Sound focus.
    UpdateSoundFocus();
    // 9. One keep-alive reference of every listed set.
    TextureSetKeepAlive::ReleaseOne();
    // 10.
    ++tick.frameCounter;
}

namespace {
// A key or button the controls menu captures must not also act in the game.
void ClearButtonMasks() {
    GameTick& tick = GameTick::Get();
    // lastMask is cleared too, so the next tick reports no release for the buttons dropped here.
    tick.held = tick.newlyPressed = tick.stillHeld = tick.released = tick.lastMask = 0;
}
} // namespace

void GameStart(const uint8_t* savedGameData, size_t savedSize) {
    qzInputMap::SetClearButtonMaskHook(&ClearButtonMasks);
    UiTextTableId = kTextTableId;
    UiTextTableCompanion = 0;
    GameData& data = GameData::Get();
    // Init must come before the location is read, and it returns the state number to start in.
    // That number goes into the location because Start takes its destination from there.
    const uint8_t first = savedGameData ? data.Init(savedGameData, savedSize) : data.Init();
    AchievementTable::Init();
    GameLocation location = data.Location();
    location.stateNumber = first;
    data.SetLocation(location);
    GameStateStack::Get().Start();
}
