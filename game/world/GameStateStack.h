// The stack of handheld game states (0 the developer menu, 1..12 menu screens, 13 and up the level
// world of that area) and the switch between them behind a fade to black or white. A switch publishes
// the new top as the game tick's pending state; the next tick swaps the state objects.
#pragma once

#include <cstdint>
#include <vector>

#include "game/progress/GameData.h"

class GameStateStack {
public:
    enum RequestKind : uint32_t {
        kRequest_ClearAndPush = 0,
        kRequest_ReplaceTop = 1,
        kRequest_Push = 2,
        kRequest_Pop = 3,
    };
    static constexpr uint8_t kBottomMarker = 255;
    static constexpr uint16_t kFadeFrames = 30;
    static constexpr uint32_t kMusicFadeFrames = 90;

    // The program-wide stack.
    static GameStateStack& Get();

    // Starts a switch to the place in location; ignored while one runs and onlyWhenIdle is set.
    void Request(uint32_t kind, bool fade, const GameLocation& location, bool onlyWhenIdle, bool white);
    // Writes state into the current save slot's location and requests with that location.
    void RequestWithArea(uint32_t kind, bool fade, uint8_t state, bool onlyWhenIdle, bool white);

    // Stack operations; each returns the new top, or -1 when the stack is left empty. Publishing
    // hands the top to the game tick as its pending state.
    int32_t ClearAndPush(uint8_t state, bool publish);
    int32_t ReplaceTop(uint8_t state, bool publish);
    int32_t Push(uint8_t state, bool publish);
    int32_t Pop(bool publish);

    // Both screens: from white (+16) or black (-16) back to normal; or from normal to white or black.
    void StartFadeIn(bool white);
    void StartFadeOut(bool white);
    // Once per tick: ends a fade-in, or after a fade-out publishes the top. True when it published.
    bool UpdateFade();

    // The switch's start from the game start: the current slot's location, published at once, behind a
    // fade in from black. Nothing while a switch runs.
    void Start();

    // Empties the stack and ends any switch (a new game run).
    void Reset();

    int32_t Top() const { return m_entries.empty() ? -1 : int32_t(m_entries.back()); }
    uint32_t Count() const { return uint32_t(m_entries.size()); }

    int32_t locationX = GameData::kUnsetCoordinate;
    int32_t locationY = GameData::kUnsetCoordinate;
    uint8_t stateNumber = 0;
    uint8_t levelIndex = 255;
    uint8_t room = 0;
    uint8_t playfield = 0;
    bool busy = false;
    bool fadeOutPending = false;
    bool waitScreen[2] = {false, false};
    uint32_t requestKind = kRequest_ClearAndPush;

private:
    void CopyLocation(const GameLocation& location);
    int32_t Publish(bool publish);

    std::vector<uint8_t> m_entries;
};
