// What the human form's states ask of the form manager, the level environment and the save slot: spells
// and items, room edges and doors, playfield changes, death and transformation, the world's freeze
// flag and the top HUD. The defaults answer as a level without those parts, so a form runs on its own.
#pragma once

#include <cstdint>

#include "game/core/Fixed.h"

class Wobble2D;

class HumanFormHost {
public:
    static constexpr uint8_t kNoEdge = 255;

    virtual ~HumanFormHost() = default;

    // Magic and its drain, kept by the form manager.
    virtual uint8_t MagicDrain() const { return 0; }
    virtual void SetMagicDrain(uint8_t framesPerPoint) { (void)framesPerPoint; }
    virtual uint16_t Magic() const { return 0; }
    virtual void SetMagic(uint16_t points) { (void)points; }
    // Adds points up to the slot's maximum.
    virtual void AddMagic(uint16_t points) { (void)points; }
    // Magic costs halve in the summer costume.
    virtual bool WearsSummerCostume() const { return false; }

    // The save slot's drinks: potions and vials left, and one taken (kind 1 a potion, 2 a vial).
    virtual uint8_t Potions() const { return 0; }
    virtual uint8_t Vials() const { return 0; }
    virtual void UseRecoveryItem(uint8_t kind) { (void)kind; }
    // The pike ball's level kept in the slot (0 off, 1 to 3).
    virtual uint8_t SavedPikeBallLevel() const { return 0; }

    // Sounds the states play through the game's effect player.
    virtual void PlayEffectSound(int32_t id);

    // The level: the horizontal room edge at a point (0 left, 1 right, kNoEdge none), the area title, the
    // world's freeze flag, doors (false: the index names no door).
    virtual uint8_t FindHorizontalRoomEdge(const FixedVec2& at) {
        (void)at;
        return kNoEdge;
    }
    virtual void ShowAreaTitle() {}
    // The level camera follows again from rest, gaining speedGain per frame (a slow catch-up).
    virtual void ResetCameraFollow(Fixed speedGain) { (void)speedGain; }
    // Hands a shake to the level camera, which deletes the one it held; without a camera it goes.
    virtual void InstallCameraShake(Wobble2D* shake);
    virtual void SetWorldFrozen(bool frozen) { (void)frozen; }
    virtual bool UseDoor(int16_t index) {
        (void)index;
        return false;
    }
    // The sparkles that fly in to her while she spins, for frames frames.
    virtual void SpawnSavePointSparkles(const FixedVec2& at, uint16_t frames) { (void)at, (void)frames; }
    // The environment's confirm byte of a script object id.
    virtual void SetConfirmByte(uint8_t scriptObjectId) { (void)scriptObjectId; }

    // The form manager.
    virtual bool DoorEnteredFromLeft() const { return false; }
    virtual void StartDeath(bool respawn) { (void)respawn; }
    virtual void StartTransformation(uint8_t form) { (void)form; }
    virtual void RequestPlayfieldChange(bool next) { (void)next; }
    // The mermaid's: the manager's underwater-zone byte, the vertical room edge at a point (0 a room
    // begins just above, 1 just below, kNoEdge none) and the top HUD's mermaid-run marker.
    virtual bool InUnderwaterZone() const { return false; }
    virtual uint8_t FindVerticalRoomEdge(const FixedVec2& at) {
        (void)at;
        return kNoEdge;
    }
    virtual void ClearMermaidRunMarker() {}

    // The save slot.
    virtual bool TestList3Bit(uint32_t bit) const {
        (void)bit;
        return false;
    }
    virtual void SetSlotCostume(uint8_t costume) { (void)costume; }
    virtual void SendAnalytics(const char* category, const char* action, const char* label) {
        (void)category, (void)action, (void)label;
    }

    // The one a form without a host asks.
    static HumanFormHost& None();
};
