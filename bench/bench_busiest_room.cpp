// The demo's busiest room, the second arena (the heroine, nine enemies of six kinds, their shots, the
// effects, the HUD), played in process through the game's own flow, as a share of the 1/60 s frame
// budget on one core: each iteration is what the engine thread does in a frame (the main state's
// update: one game tick with the level's update and draw, the UI root; the render list's culling and
// recording) and then what the render thread does with the recorded frame (the commands executed on
// the device, the frame's end and present), one after the other on the benchmark's thread. The device
// is the fake one with its pixels and its record of the calls off, so no graphics driver's or GPU's work
// is counted, only the calls into it. The data is the demo data folder the build makes, its paks read
// into memory. The sound system is not started: its mixing runs on a thread of its own. She plays a
// fixed pattern of keys; when she dies or leaves, the room starts again from its arrival (untimed). A
// run's 1200 frames are played once untimed first, so that what the first sight of each enemy, shot and
// effect loads is loaded.
#include <bit>
#include <iterator>
#include <string>

#include "bench/qzBench.h"
#include "bench/qzBenchRoom.h"
#include "game/world/EntityLayer.h"
#include "game/world/GameEntity.h"
#include "tools/qzDemoLevel.h"

namespace {

using bench_room::kFrames;
using bench_room::qzBenchRoom;
using bench_room::SetPattern;

// What the frames showed.
struct Played {
    uint32_t frame = 0, restarts = 0, met = 0, mostShots = 0, mostEffects = 0, leastRecorded = UINT32_MAX;
    int mostEnemies = 0;
};

// One frame of the pattern; false when she died or left the room in it.
bool PlayFrame(qzBenchRoom& room, Played& played) {
    SetPattern(played.frame++);
    room.Frame();
    played.leastRecorded = std::min(played.leastRecorded, room.recorded);
    if (!room.InTheRoom()) return false;
    const uint32_t alive = room.EnemiesOfTheRoom();
    played.met |= alive;
    played.mostEnemies = std::max(played.mostEnemies, std::popcount(alive));
    if (EntityLayer* playfield = room.Level()->GetCurrentPlayfield()) {
        played.mostShots =
            std::max<uint32_t>(played.mostShots, playfield->GetList(kEntityList_Projectiles)->count);
        played.mostEffects =
            std::max<uint32_t>(played.mostEffects, playfield->GetList(kEntityList_Effects)->count);
    }
    return true;
}

// The room again from its arrival, as it was at the first start; false when it could not be.
bool RestartRoom(qzBenchRoom& room, Played& played, uint32_t atArrival) {
    ++played.restarts;
    played.frame = 0;
    return room.Restart() && room.EnemiesOfTheRoom() == atArrival;
}

void BusiestRoomFrame(benchmark::State& state) {
    qzBenchRoom room;
    if (!room.ok) {
        state.SkipWithError("the demo data or the fake device could not be set up, or the level never ran");
        return;
    }
    // The enemies in sight at the arrival are there and whole; the rest come as she goes on.
    bool dead = false;
    const uint32_t atArrival = room.EnemiesOfTheRoom(&dead);
    if (!room.InTheRoom() || atArrival == 0 || dead) {
        state.SkipWithError("not at the busiest room's arrival with its enemies alive");
        return;
    }
    // The same frames once untimed first: what the first sight of each enemy, shot and effect loads
    // and makes is loaded and made when the timed frames start, and then the room from its start.
    Played warmUp;
    for (int i = 0; i < kFrames; ++i)
        if (!PlayFrame(room, warmUp) && !RestartRoom(room, warmUp, atArrival)) break;
    Played played;
    if (!RestartRoom(room, played, atArrival)) {
        state.SkipWithError("the room could not be started again");
        return;
    }
    played.restarts = 0;
    for (auto _ : state) {
        if (PlayFrame(room, played)) continue;
        // She died or left: the room again from its arrival.
        state.PauseTiming();
        const bool again = RestartRoom(room, played, atArrival);
        state.ResumeTiming();
        if (!again) {
            state.SkipWithError("the room could not be started again");
            break;
        }
    }
    // Every enemy of the room must have been in the frames.
    const int records = int(std::size(demo_level::kSecondArenaObjects));
    if (std::popcount(played.met) != records)
        state.SkipWithError(("only " + std::to_string(std::popcount(played.met)) + " of the room's " +
                             std::to_string(records) + " enemies were met")
                                .c_str());
    state.counters["enemies_met"] = std::popcount(played.met);
    state.counters["most_enemies_at_once"] = played.mostEnemies;
    state.counters["restarts"] = played.restarts;
    state.counters["most_shots"] = played.mostShots;
    state.counters["most_effects"] = played.mostEffects;
    state.counters["least_bytes_recorded"] = played.leastRecorded;
}

} // namespace

BENCHMARK(BusiestRoomFrame)->Iterations(kFrames)->UseRealTime();

QZ_FIGURE_CONST(busiestRoom, "busiest-room-frame-share", "BusiestRoomFrame/iterations:1200/real_time",
                1.0 / 60, "<0.0021", "1/60 s frame budget");
