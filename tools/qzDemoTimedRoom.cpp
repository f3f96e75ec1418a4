/*
 * Builds the timed room's three assets in memory: the playfield layer, the scene that wraps it and
 * the countdown's script layer. Files() pairs each with its asset name and keeps no state between
 * calls. The two layers are tied together by numbers alone: the room's action names a rect and a
 * script, and the script names the room's rect to leave through, so the order in which rects are
 * added matters.
 */
#include "tools/qzDemoTimedRoom.h"

#include <array>

#include "game/level/Jug.h"
#include "game/script/ScriptActionsStory.h"
#include "game/script/ScriptActionsTriggers.h"
#include "tools/qzDemoBossRooms.h"
#include "tools/qzDemoWarpRooms.h"
#include "tools/qzLayerWriter.h"

namespace demo_timed_room {

namespace {

std::vector<uint8_t> RoomLayer() {
    std::vector<demo_level::Cell> doors = demo_level::DoorCells(kExitDoorColumn);
    // Only the two Up doors get door cells; the retry door is left out, since it lies in the wall
    // and the script alone takes it.
    for (const demo_level::Cell& cell : demo_level::DoorCells(kOnwardDoorColumn)) doors.push_back(cell);
    qzLayerWriter writer = demo_level::PlainRoomLayer("cave_pf.ts4", doors);
    // Her arrival, the countdown's rect and the way out, in the order of their indices.
    static_assert(kArrival == 0 && kCountdownRect == 1 && kRetryDoor == 2);
    for (const demo_level::Door& r : {kArrivalArea, kCountdownArea})
        writer.AddRect16({r.left, r.top, r.right, r.bottom, r.kind, r.target, 0, 0});
    const demo_level::Door& retry = kRetryDoorArea;
    // The area constant holds 0 as its kind; the real kind is worked out here from the scene's
    // name.
    writer.AddRect16({retry.left, retry.top, retry.right, retry.bottom, demo_level::LevelExitKind(kSceneName),
                      retry.target, 0, kRetryDoorMode});
    static_assert(kExitDoor == kRetryDoor + 1);
    const demo_level::Door& out = kExitDoorArea;
    writer.AddRect16({out.left, out.top, out.right, out.bottom,
                      demo_level::LevelExitKind(demo_warp_rooms::kForestScene), demo_warp_rooms::kArrival, 0,
                      demo_level::kDoorModeUp});
    static_assert(kOnwardDoor == kExitDoor + 1);
    const demo_level::Door& on = kOnwardDoorArea;
    writer.AddRect16({on.left, on.top, on.right, on.bottom,
                      demo_level::LevelExitKind(demo_boss_rooms::kSceneName), demo_boss_rooms::kSpyStart, 0,
                      demo_level::kDoorModeUp});
    writer.AddActionRecord(ScriptActionEnterRect::kType, 0, kCountdownRect, kCountdownScript);
    std::array<uint8_t, 20> jug =
        demo_level::ObjectRecord({kJugType, kJugX, kFloorY, demo_level::AssetIndex("jug.anm")});
    // Byte 1 picks the drop, byte 2 its size and byte 4 how many.
    jug[1] = Jug::kDrop_TimeBonus, jug[2] = kLargeBonus, jug[4] = 1;
    writer.AddObjectRecord(jug);
    return writer.Write();
}

std::vector<uint8_t> CountdownScript() {
    qzLayerWriter writer = demo_level::ScriptLayer("cave_pf.ts4");
    // Rising key frames run the steps in turn. Without the bonus she leaves after 240 + 60 frames,
    // 5 s.
    writer.AddActionRecord(ScriptActionCountdown::kType, 0, 0, 0, 0, kCountdownFrames);
    // Time up: her control is gone; a second on, the way out (a black fade, no jump).
    writer.AddActionRecord(ScriptActionWaitTimer::kType, 1, 0, 0, 0, kTimeUpHoldFrames);
    // kRetryDoor indexes the room layer's rects; this script layer adds none.
    writer.AddActionRecord(ScriptActionPlayerTransition::kType, 2, kRetryDoor, 1);
    return writer.Write();
}

} // namespace

std::vector<std::pair<std::string, std::vector<uint8_t>>> Files() {
    return {
        {kLayerName, RoomLayer()},
        {kSceneName, demo_level::OneLayerScene(kLayerName)},
        {kCountdownScriptName, CountdownScript()},
    };
}

} // namespace demo_timed_room
