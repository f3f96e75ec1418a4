// Scripted input's probe for runs of the real program: one log line with where the heroine and the
// level camera are, in whole pixels of the level, with the room, the fade, her state, the save slot's
// health, magic, her form, the selected item, the shots and effects on her layer, the slot's gems, the
// conversation's page state, the last conversation started, the scripts running, whether she has
// control, whether the cutscene letterbox shows, the colour overlay's level, the area music asked for, the
// slot's keys, the door-state entry of the current room's first door (-1 without a door), the position of
// the room's first track platform (-1 -1 without one), the slot's seal count, the level bytes the
// ship fight leaves (its result, 10, and its sinking, 20), and last the world's pause kind (0 playing,
// 1 the subscreen, 2 the pause menu), the subscreen's mode and cursor and the pause menu's state, the
// slot's level, the level camera's shake offset, and the spy's vats, the hearts and the gems on her layer.
// While the area banner counts down or the subscreen is open, a second line: the banner's countdown
// and the item name the panel's marquee shows. While the level's countdown exists, a line of its frames
// left, whether it runs, and the time bonuses and their rising digits on her layer. A line of the
// sound effects asked for since the last probe, when there were any; a line per layer whose water
// ripple moves (its band) and per translucent layer (its water line and alpha). Then a line per
// enemy and shot, and per particle emitter, of the playfield. The progress block's line comes with the
// first probe and with each later probe that finds the block changed, play time aside.
#pragma once

#include <cstdint>
#include <string>

#include "game/core/Fixed.h"

class EntityLayer;
class EnvBase;
class MenuEngine;
class ScriptManager;

class LevelProbe {
public:
    // What one line says; positions in whole pixels.
    struct Fields {
        uint32_t frame = 0;
        int32_t x = 0, y = 0, cameraX = 0, cameraY = 0, room = 0;
        uint32_t playfield = 0, fade = 0;
        int32_t state = 0;
        uint32_t health = 0, magic = 0, form = 0, item = 0, projectiles = 0, effects = 0, gems = 0;
        uint32_t dialogue = 0, conversation = 0, scripts = 0;
        uint32_t control = 0, letterbox = 0, overlay = 0, music = 0;
        uint32_t keys = 0;
        int32_t door = -1;
        int32_t platformX = -1, platformY = -1;
        uint32_t seals = 0;
        uint32_t shipResult = 0, shipSunk = 0;
        uint32_t pause = 0, panel = 0, cursor = 0, menu = 0;
        uint32_t level = 0; // the slot's level (the asset index of its first scene)
        // The level camera's shake offset this frame, in whole pixels (0 0 without a shake).
        int32_t shakeX = 0, shakeY = 0;
        // On her layer: the spy's vats in flight or burning, the hearts and the gems lying about.
        uint32_t vats = 0, hearts = 0, gemsOut = 0;
    };
    // The line for the fields, with its newline.
    static std::string Line(const Fields& fields);
    // One line per game entity of the layer's enemy list, then of its projectile list (E and P): its
    // object type, state, health, behaviour mode (0 without one) and whole-pixel position.
    static std::string EnemyLines(uint32_t frame, EntityLayer& layer);
    // One line per game entity of the layer's pickup list (what enemies drop, and the props listed with
    // the pickups): its object type, state and whole-pixel position.
    static std::string PickupLines(uint32_t frame, EntityLayer& layer);
    // One line per particle emitter of the layer's effect list, then of its item display list (X and I):
    // its particle count, whole-pixel position, spawn rate (20.12), live particles, emissions left and
    // the whole-pixel box round its live particles (left top right bottom; 0 0 0 0 without any).
    static std::string EmitterLines(uint32_t frame, EntityLayer& layer);
    // While a menu state runs: the frame, the game state, the engine's state, its screen type, the
    // screen's sub-state and input flag (-1 and 0 without a screen) and its GUI manager's widgets.
    static std::string MenuLine(uint32_t frame, int32_t gameState, const MenuEngine& engine);
    // "ProgressProbe: frame F block HEX...", the progress block's bytes in hex, with its newline.
    static std::string ProgressLine(uint32_t frame, const uint8_t* block, size_t size);
    // Whether two blocks differ outside the checksum and the play-time words, which change every frame.
    static bool ProgressChanged(const uint8_t* a, const uint8_t* b, size_t size);
    // Makes Log the scripted input's probe handler.
    static void Install();
    // The running menu's line, else the running level's; a line saying there is none when neither runs.
    static void Log(uint32_t frame);
    // The level the game tick runs, or none.
    static EnvBase* CurrentLevel();
    // The scripts of that level's world, or none.
    static const ScriptManager* CurrentScripts();
    // What the first door standing in the level's current room shows: its door-state entry, or its own
    // state when it has no script object id to mirror it under; -1 without a door in the room.
    static int32_t RoomDoor(const EnvBase& env);
    // The position of the first track platform standing in the level's current room; -1, -1 in whole
    // pixels without one.
    static FixedVec2 RoomTrackPlatform(const EnvBase& env);
};
