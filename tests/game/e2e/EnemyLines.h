// The enemy lines the level's probe writes, one per enemy and shot, and its particle emitters' lines, read
// back from a run's log.
#pragma once

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace game_run {

// The crab's enemy type in the probe's lines.
constexpr int kCrab = 24;

// One enemy line of a probe.
struct EnemyLine {
    int frame = -1;
    char list = '?';
    int type = 0, state = 0, health = 0, mode = 0, x = 0, y = 0;
};

inline std::vector<EnemyLine> EnemyLinesOf(const std::string& log) {
    std::vector<EnemyLine> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        EnemyLine e;
        if (std::sscanf(line.c_str(),
                        "EnemyProbe: frame %d list %c type %d state %d health %d mode %d x %d y %d", &e.frame,
                        &e.list, &e.type, &e.state, &e.health, &e.mode, &e.x, &e.y) == 8)
            lines.push_back(e);
    }
    return lines;
}

// The lines of one type at a frame.
inline std::vector<EnemyLine> Of(const std::vector<EnemyLine>& lines, int frame, int type) {
    std::vector<EnemyLine> out;
    for (const EnemyLine& e : lines)
        if (e.frame == frame && e.type == type && e.list == 'E') out.push_back(e);
    return out;
}

// The first frame at or after from that an enemy line of type shows state; 0 for none.
inline int FirstInState(const std::vector<EnemyLine>& lines, int type, int state, int from = 0) {
    for (const EnemyLine& e : lines)
        if (e.list == 'E' && e.type == type && e.state == state && e.frame >= from) return e.frame;
    return 0;
}

// The boss's line at each frame (it has one line a frame while it lives).
inline std::map<int, EnemyLine> BossLines(const std::vector<EnemyLine>& enemies, int type) {
    std::map<int, EnemyLine> lines;
    for (const EnemyLine& e : enemies)
        if (e.list == 'E' && e.type == type) lines[e.frame] = e;
    return lines;
}

// The runs of equal states, each with its first frame and its last.
struct FightRun {
    int state, first, last;
};
inline std::vector<FightRun> FightRuns(const std::map<int, EnemyLine>& lines) {
    std::vector<FightRun> runs;
    for (const auto& [frame, line] : lines) {
        if (!runs.empty() && runs.back().state == line.state && runs.back().last == frame - 1)
            runs.back().last = frame;
        else
            runs.push_back({line.state, frame, frame});
    }
    return runs;
}

// One line of the probe's pickup list: what enemies drop, and the props listed with the pickups.
struct PickupLine {
    int frame = -1;
    int type = 0, state = 0, x = 0, y = 0;
};

inline std::vector<PickupLine> PickupLinesOf(const std::string& log) {
    std::vector<PickupLine> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        PickupLine p;
        if (std::sscanf(line.c_str(), "PickupProbe: frame %d type %d state %d x %d y %d", &p.frame, &p.type,
                        &p.state, &p.x, &p.y) == 5)
            lines.push_back(p);
    }
    return lines;
}

// One particle emitter's line of a probe: X of the effect list, I of the item display list.
struct EmitterLine {
    int frame = -1;
    char list = '?';
    int count = 0, x = 0, y = 0, rate = 0, live = 0, left = 0;
    int box[4] = {}; // left top right bottom of its live particles
};

inline std::vector<EmitterLine> EmitterLinesOf(const std::string& log) {
    std::vector<EmitterLine> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        EmitterLine e;
        if (std::sscanf(
                line.c_str(),
                "EmitterProbe: frame %d list %c count %d x %d y %d rate %d live %d left %d box %d %d %d %d",
                &e.frame, &e.list, &e.count, &e.x, &e.y, &e.rate, &e.live, &e.left, &e.box[0], &e.box[1],
                &e.box[2], &e.box[3]) == 12)
            lines.push_back(e);
    }
    return lines;
}

} // namespace game_run
