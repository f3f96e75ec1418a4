// The presentation actions of level scripts: point the level camera at an actor, fade the level's
// colour overlay, change the music, play a sound, and switch the water of the level's layers. All run
// while the player is on another layer too.
#pragma once

#include <cstdint>

#include "game/script/ScriptAction.h"
#include "game/script/ScriptRect.h"
#include "game/world/GameEntity.h"

struct LevelObjectRecord;

// Type 180: the camera follows an actor (1: the heroine), cutting at once or panning from a start speed
// with an acceleration; a pan holds the key frame until the camera has arrived.
class ScriptActionCameraToActor : public ScriptAction {
public:
    static constexpr uint16_t kType = 180;

    // p1 actor, p2 acceleration 0-255 (of 1 px per frame per frame), p3 non-zero: negative, p4 start
    // speed in 20.12 units per frame (0: a cut).
    ScriptActionCameraToActor(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);

    uint16_t Start() override;
    uint16_t Update() override;

    uint8_t actorId;
    Fixed acceleration;
    Fixed startSpeed;
    GameEntityHandle target; // the actor found by Start
};

// Type 186: fades the level's colour overlay from its level now to a target level over p4 frames.
class ScriptActionFade : public ScriptAction {
public:
    static constexpr uint16_t kType = 186;
    static constexpr int32_t kMaxLevel = 31;

    // p1 colour index, p2 target level 0-31, p4 frames (0: at once).
    ScriptActionFade(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);

    uint16_t Start() override;
    uint16_t Update() override;

    uint32_t colour;
    uint8_t targetLevel;
    uint16_t frames;
    uint16_t counter = 0;
    Fixed current = 0;
    Fixed step = 0;

private:
    void Apply(int32_t level);
};

// Type 187: a new area track or a jingle, everywhere or only for a player inside a rect (tested once),
// optionally ending the script. In key frame 0 it waits one frame first.
class ScriptActionMusic : public ScriptAction {
public:
    static constexpr uint16_t kType = 187;

    // p1 track, p2 non-zero: jingle, p3 rect (0: anywhere), p4 non-zero: end the script.
    ScriptActionMusic(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);

    uint16_t Update() override;

    uint8_t track;
    uint8_t jingle;
    uint8_t anywhere;
    uint8_t endScript;
    uint8_t firstFrameDelay;
    uint8_t rectValid = 0; // a rect index past the layer's table is refused: the action does nothing
    ScriptRect rect;
};

// Type 188: plays the sound of a script sound code.
class ScriptActionSound : public ScriptAction {
public:
    static constexpr uint16_t kType = 188;

    // p1 sound code 93-100.
    ScriptActionSound(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);

    // The sound id of a code; 0 for codes outside the table.
    static int32_t SoundFor(uint8_t code);

    uint16_t Update() override;

    uint8_t code;
};

// Type 190: switches the ripple of the layers on, over the rows of a rect, or off.
class ScriptActionWater : public ScriptAction {
public:
    static constexpr uint16_t kType = 190;
    static constexpr uint32_t kAllKinds = 255;

    // p1 rect, p2 non-zero: on, p3 layer-kind mask (0: all).
    ScriptActionWater(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);

    uint16_t Update() override;

    uint8_t on;
    uint8_t rectValid = 1; // an on with a rect past the layer's table does nothing
    int32_t top = 0;       // px
    int32_t height = 0;    // px
    uint32_t mask = 0;
};

// Type 191: moves the water line of the translucent layers to the top of a rect.
class ScriptActionWaterLine : public ScriptAction {
public:
    static constexpr uint16_t kType = 191;

    // p1 rect.
    ScriptActionWaterLine(EnvBase* env, LevelScript* script, const LevelObjectRecord& record);

    uint16_t Update() override;

    uint8_t rectValid = 0;
    int32_t top = 0; // px
};
