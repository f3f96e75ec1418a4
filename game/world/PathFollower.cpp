#include "game/world/PathFollower.h"

#include <algorithm>

#include "engine/core/qzLog.h"
#include "game/world/CollisionLayer.h"
#include "game/world/EntityLayer.h"

namespace {

constexpr int32_t kCell = 16;
constexpr int32_t kStepX[8] = {0, 0, -1, 1, -1, 1, -1, 1};
constexpr int32_t kStepY[8] = {-1, 1, 0, 0, -1, -1, 1, 1};
constexpr uint8_t kReverse[9] = {1, 0, 3, 2, 7, 6, 5, 4, 8};

// Anchor offsets inside the cell of corner types 16 to 21.
constexpr int32_t kAnchorX[6] = {0, 7, 15, 0, 7, 15};
constexpr int32_t kAnchorY[6] = {15, 15, 15, 0, 0, 0};

// The direction of a unit step, by [dy + 1][dx + 1]; 8 for no step.
constexpr uint8_t kDirectionOfStep[3][3] = {{4, 0, 5}, {2, 8, 3}, {6, 1, 7}};

constexpr uint8_t DirectionOf(int32_t dx, int32_t dy) {
    if (dx < -1 || dx > 1 || dy < -1 || dy > 1) return PathTrace::kNoDirection;
    return kDirectionOfStep[dy + 1][dx + 1];
}

int32_t PixelOf(Fixed v) {
    return FixedToInt(v);
}

uint8_t TypeAt(const Zd::CollisionLayer& layer, int32_t px, int32_t py) {
    if (px <= 0 || py <= 0 || px >= layer.PixelWidth() || py >= layer.PixelHeight()) return 0;
    return layer.GetTileType(uint16_t(px), uint16_t(py));
}

// Six probe points of box 0 with the corner type each one looks for, in the order they are tried.
struct Probe {
    Fixed x, y;
    uint8_t type;
};

} // namespace

uint8_t PathTrace::Reverse(uint8_t direction) {
    return kReverse[std::min<uint8_t>(direction, kNoDirection)];
}

uint8_t PathTrace::Excluded(uint8_t current, uint8_t previous) {
    if (current >= kNoDirection || previous >= kNoDirection) return kNoDirection;
    return DirectionOf(-kStepX[current] - kStepX[previous], -kStepY[current] - kStepY[previous]);
}

PathTrace::Step PathTrace::FindNext(const Zd::CollisionLayer& layer, int32_t cursorX, int32_t cursorY,
                                    uint8_t current, uint8_t excluded) {
    // From current round the compass, its reverse last; with no current direction, 0 to 7.
    const bool any = current >= kNoDirection;
    const uint8_t back = any ? kNoDirection : Reverse(current);
    for (uint8_t k = 0; k < 9; ++k) {
        uint8_t d = back;
        if (k < 8) {
            d = any ? k : uint8_t((current + k) % 8);
            if (d == back) continue;
        } else if (any) {
            break;
        }
        if (d == excluded) continue;
        const int32_t px = cursorX + kStepX[d] * kCell;
        const int32_t py = cursorY + kStepY[d] * kCell;
        const uint8_t type = TypeAt(layer, px, py);
        if (!IsPathType(type)) continue;
        Step step;
        step.direction = d;
        step.type = type;
        if (IsCorner(type)) {
            step.anchorX = (px & ~15) + kAnchorX[type - kTypeFirstCorner];
            step.anchorY = (py & ~15) + kAnchorY[type - kTypeFirstCorner];
        }
        return step;
    }
    return Step{};
}

namespace {
// The entity position less the anchor a corner type puts box's point on, in whole pixels.
int32_t AnchorShiftX(uint8_t type, const TileBody& box) {
    if (type == 21 || type == 18) return -box.right;
    if (type == 19 || type == 16) return -box.left;
    return -((box.left + box.right) / 2);
}
int32_t AnchorShiftY(uint8_t type, const TileBody& box) {
    return type >= 19 ? -box.top : -box.bottom;
}
} // namespace

FixedVec2 PathTrace::PositionOnAnchor(uint8_t type, int32_t anchorX, int32_t anchorY, const TileBody& box) {
    return FixedVec2{FixedFromInt(anchorX + AnchorShiftX(type, box)),
                     FixedFromInt(anchorY + AnchorShiftY(type, box))};
}

uint32_t PathTrace::StepBound(const Zd::CollisionLayer& layer) {
    return uint32_t(layer.PixelWidth() / 16) * uint32_t(layer.PixelHeight() / 16);
}

namespace {

// The neighbours FindNext tries, in its order, for each (current, excluded) pair, the reverse of current
// left out: the trace never needs it, as stepping straight back ends the trace where it stands exactly as
// finding nothing does.
struct Candidates {
    uint8_t count = 0;
    uint8_t directions[8] = {};
};

struct CandidateTable {
    Candidates at[9][9];
    uint8_t excluded[9][9];
};

constexpr CandidateTable MakeCandidateTable() {
    CandidateTable table{};
    for (uint8_t current = 0; current <= PathTrace::kNoDirection; ++current) {
        for (uint8_t previous = 0; previous <= PathTrace::kNoDirection; ++previous) {
            // As PathTrace::Excluded.
            table.excluded[current][previous] =
                current < PathTrace::kNoDirection && previous < PathTrace::kNoDirection
                    ? DirectionOf(-kStepX[current] - kStepX[previous], -kStepY[current] - kStepY[previous])
                    : PathTrace::kNoDirection;
        }
        for (uint8_t excluded = 0; excluded <= PathTrace::kNoDirection; ++excluded) {
            Candidates& c = table.at[current][excluded];
            const bool any = current >= PathTrace::kNoDirection;
            const uint8_t back = any ? PathTrace::kNoDirection : kReverse[current];
            for (uint8_t k = 0; k < 8; ++k) {
                const uint8_t d = any ? k : uint8_t((current + k) % 8);
                if (d != back && d != excluded) c.directions[c.count++] = d;
            }
        }
    }
    return table;
}

constexpr CandidateTable kCandidates = MakeCandidateTable();

// The walk itself, its counters in locals: kept in the trace's members, each store of a corner through out
// (which might alias them) would send them back to memory.
struct TraceResult {
    uint32_t count, steps;
    int32_t x, y;
    uint8_t end;
};

// Pixel steps by direction.
constexpr int32_t kOffsetX[8] = {0, 0, -kCell, kCell, -kCell, kCell, -kCell, kCell};
constexpr int32_t kOffsetY[8] = {-kCell, kCell, 0, 0, -kCell, -kCell, kCell, kCell};

constexpr bool StraightOnComesFirst() {
    for (uint8_t current = 0; current < PathTrace::kNoDirection; ++current) {
        for (uint8_t previous = 0; previous <= PathTrace::kNoDirection; ++previous) {
            const Candidates& c = kCandidates.at[current][kCandidates.excluded[current][previous]];
            if (c.count == 0 || c.directions[0] != current) return false;
        }
    }
    return true;
}
// The cell two moves back is never straight on: the walk tries straight on before it looks the order up.
static_assert(StraightOnComesFirst());

TraceResult Walk(const Zd::CollisionLayer& layer, int32_t startX, int32_t startY, const TileBody& box,
                 FixedVec2* __restrict out, uint32_t capacity) {
    const int32_t width = layer.PixelWidth(), height = layer.PixelHeight();
    const uint32_t bound = PathTrace::StepBound(layer);
    const uint32_t limit = out ? capacity : 0;
    // A corner's entity position from its cell's top-left pixel, by type.
    int32_t cornerX[6], cornerY[6];
    for (uint8_t i = 0; i < 6; ++i) {
        const uint8_t type = uint8_t(PathTrace::kTypeFirstCorner + i);
        cornerX[i] = kAnchorX[i] + AnchorShiftX(type, box),
        cornerY[i] = kAnchorY[i] + AnchorShiftY(type, box);
    }
    // The path type at a pixel, 0 for none.
    const auto pathTypeAt = [&](int32_t px, int32_t py) -> uint8_t {
        if (px <= 0 || py <= 0 || px >= width || py >= height) return 0;
        const uint8_t type = layer.GetTileType(uint16_t(px), uint16_t(py));
        return PathTrace::IsPathType(type) ? type : 0;
    };

    TraceResult r{1, 0, startX, startY, PathTrace::kEnd_Bound};
    uint32_t filled = 1;
    uint8_t current = PathTrace::kNoDirection, previous = PathTrace::kNoDirection;
    int32_t stepX = 0, stepY = 0; // current's pixel step
    while (r.steps < bound) {
        ++r.steps;
        int32_t px = r.x + stepX, py = r.y + stepY;
        uint8_t type = current != PathTrace::kNoDirection ? pathTypeAt(px, py) : 0;
        if (type) {
            previous = current;
        } else {
            const Candidates& candidates = kCandidates.at[current][kCandidates.excluded[current][previous]];
            uint8_t i = current != PathTrace::kNoDirection;
            for (; i < candidates.count; ++i) {
                const uint8_t d = candidates.directions[i];
                px = r.x + kOffsetX[d], py = r.y + kOffsetY[d];
                type = pathTypeAt(px, py);
                if (type) break;
            }
            // Nothing on but the way back: a dead end, the cursor where it is.
            if (!type) {
                r.end = PathTrace::kEnd_DeadEnd;
                break;
            }
            previous = current;
            current = candidates.directions[i];
            stepX = kOffsetX[current], stepY = kOffsetY[current];
        }
        if (PathTrace::IsCorner(type)) {
            ++r.count;
            if (filled < limit) {
                const uint32_t i = uint32_t(type - PathTrace::kTypeFirstCorner);
                out[filled++] =
                    FixedVec2{FixedFromInt((px & ~15) + cornerX[i]), FixedFromInt((py & ~15) + cornerY[i])};
            }
        }
        r.x = px, r.y = py;
        if (px == startX && py == startY) {
            r.end = PathTrace::kEnd_Closed;
            --r.count; // the start cell again
            break;
        }
    }
    return r;
}

} // namespace

uint32_t PathTrace::Run(const Zd::CollisionLayer& layer, const FixedVec2& start, const TileBody& box,
                        FixedVec2* out, uint32_t capacity) {
    // Whole cells keep the start's fraction of a pixel: the pixel under the cursor is enough.
    // A path that never returns nor dead-ends (a line into a loop) is cut off at the bound and taken as
    // open.
    const TraceResult r = Walk(layer, PixelOf(start.x), PixelOf(start.y), box, out, capacity);
    steps = r.steps;
    end = r.end;
    endType = TypeAt(layer, r.x, r.y);
    return r.count;
}

PathFollower::PathFollower(EntityEnvironment* environment, EntityLayer* layer, LevelObjectRecord record,
                           LevelObjectSpawn* spawn)
    : GameEntity(environment, layer, uint32_t(record.params[12] | record.params[13] << 8), kPaletteAsset,
                 spawn),
      speed(SpeedFromRecord(uint16_t(record.params[4] | record.params[5] << 8))) {
    position = previousPosition = record.Position();
    SetFlipY(record.FlipY());
    SetFlipX(record.FlipX());
    flagRef.firstId = record.params[1];
    flagRef.secondId = record.params[2];
    flagRef.bank = 0;
}

Fixed PathFollower::SpeedFromRecord(uint16_t recordSpeed) {
    if (recordSpeed == 0) return kFixedOne;
    return Fixed(uint32_t(recordSpeed) * 4096u / 100u);
}

Fixed PathFollower::Distance(const FixedVec2& a, const FixedVec2& b) {
    // Squares formed in 64 bits: a long path segment would overflow the 20.12 square.
    const auto square = [](int64_t d) { return uint64_t((d * d + kFixedHalf) >> kFixedShift); };
    const uint64_t sum = square(int64_t(a.x) - b.x) + square(int64_t(a.y) - b.y);
    return Fixed(std::min<uint64_t>(FixedSqrt64(sum << kFixedShift), INT32_MAX));
}

AttackRecord PathFollower::ContactAttack(const FixedVec2& source) {
    constexpr Fixed kKnockUp = -4096, kKnockStrength = 9216; // 2.25 px
    constexpr uint8_t kGuardFrames = 120;
    constexpr uint32_t kNoSlashImpact = 1;
    return AttackRecord(AttackRecord::kKind_EnemyContact, 1, source.x, source.y, 0, kKnockUp, kKnockStrength,
                        kGuardFrames, 0, 0, kNoSlashImpact);
}

void PathFollower::BuildPath() {
    const Zd::CollisionLayer* collision = layer ? layer->GetCollisionLayer() : nullptr;
    if (!collision) return;
    CollisionBox box;
    GetCollisionBox(box, 0);
    const Fixed left = FixedFromInt(box.x + box.left), right = FixedFromInt(box.x + box.right);
    const Fixed top = FixedFromInt(box.y + box.top), bottom = FixedFromInt(box.y + box.bottom);
    const Fixed centre = Fixed((int64_t(left) + right) / 2);
    const Probe probes[6] = {{right, top, 21},    {centre, top, 20},    {left, top, 19},
                             {right, bottom, 18}, {centre, bottom, 17}, {left, bottom, 16}};
    const Probe* start = nullptr;
    int32_t cellX = 0, cellY = 0;
    for (const Probe& probe : probes) {
        const int32_t px = PixelOf(probe.x), py = PixelOf(probe.y);
        if (TypeAt(*collision, px, py) == probe.type) {
            start = &probe;
            cellX = px & ~15, cellY = py & ~15;
            break;
        }
    }
    if (!start) return;
    const uint8_t type = start->type;
    const int32_t ax = cellX + kAnchorX[type - PathTrace::kTypeFirstCorner];
    const int32_t ay = cellY + kAnchorY[type - PathTrace::kTypeFirstCorner];
    position = previousPosition = PathTrace::PositionOnAnchor(type, ax, ay, box);
    const FixedVec2 startPoint{start->x, start->y};

    // One pass lists the corners as far as the cap and counts them all; the closing corner, the start
    // again, is found last and falls outside the count.
    PathTrace trace;
    points.assign(PathTrace::kMaxPoints + 1, FixedVec2{});
    points[0] = position;
    uint32_t count = trace.Run(*collision, startPoint, box, points.data(), PathTrace::kMaxPoints + 1);
    if (trace.end == PathTrace::kEnd_Bound)
        qzPrintf("path at (%d, %d): the trace neither closed nor ended within %u steps; taken as open\n",
                 FixedToInt(position.x), FixedToInt(position.y), trace.steps);
    if (count > PathTrace::kMaxPoints) {
        qzPrintf("path at (%d, %d): %u corners, the first %u kept\n", FixedToInt(position.x),
                 FixedToInt(position.y), count, PathTrace::kMaxPoints);
        count = PathTrace::kMaxPoints;
    }
    points.resize(count);
    pointCount = uint8_t(count);
    currentPoint = 0;
    if (trace.end == PathTrace::kEnd_Closed ||
        (trace.end == PathTrace::kEnd_DeadEnd && trace.endType == PathTrace::kTypePlain))
        mode = kMode_Loop;
    if (pointCount >= 2) HeadForPoint(0, 1);
}

FixedVec2 PathFollower::VelocityAlong(uint32_t from, uint32_t to, Fixed pathSpeed) const {
    const FixedVec2& a = points[from];
    const FixedVec2& b = points[to];
    const Angle16 angle = FixedAtan2(FixedWrapSub(b.y, a.y), FixedWrapSub(b.x, a.x));
    const SinCosEntry& sc = SinCosOf(angle);
    return FixedVec2{FixedWrap((int64_t(pathSpeed) * sc.cos + kFixedHalf) >> kFixedShift),
                     FixedWrap((int64_t(pathSpeed) * sc.sin + kFixedHalf) >> kFixedShift)};
}

void PathFollower::HeadForPoint(uint32_t from, uint32_t to) {
    if (from >= points.size() || to >= points.size()) return;
    velocity = VelocityAlong(from, to, speed);
}

void PathFollower::EaseToward(uint32_t from, uint32_t to, Fixed distance) {
    if (from >= points.size() || to >= points.size() || easeDistance <= 0) return;
    const int64_t factor = ((int64_t(easeDistance) - distance) << kFixedShift) / easeDistance;
    const int64_t eased = int64_t(speed) - ((int64_t(speed) * factor + kFixedHalf) >> kFixedShift);
    velocity = VelocityAlong(from, to, Fixed(std::max<int64_t>(eased, kMinEasedSpeed)));
}

void PathFollower::Stop() {
    savedMode = mode;
    savedVelocity = velocity;
    mode = kMode_Stopped;
}

void PathFollower::TurnAtEnd(uint32_t end) {
    const uint32_t last = LastIndex();
    switch (mode) {
    case kMode_PingPong:
        if (end == last && forward) {
            HeadForPoint(last, last - 1);
            forward = 0;
        } else if (end == 0 && !forward) {
            HeadForPoint(0, 1);
            forward = 1;
        } else {
            // Reached the other end after a change of mode: go on the way it was going.
            HeadForPoint(end, forward ? end + 1 : end - 1);
        }
        break;
    case kMode_StopAtEnd:
        velocity = FixedVec2{};
        mode = kMode_Stopped;
        break;
    default: // loop
        if (forward)
            HeadForPoint(end, end == last ? 0 : 1);
        else
            HeadForPoint(end, end == 0 ? last : last - 1);
        break;
    }
}

void PathFollower::Ease() {
    if (easeDistance == 0) return;
    const uint32_t last = LastIndex(), beforeLast = pointCount - 2u;
    const struct {
        bool applies;
        uint32_t measuredTo, from, to;
    } checks[] = {
        {forward && currentPoint == beforeLast, last, beforeLast, last},
        {!forward && currentPoint == 1, 0, 1, 0},
        {!forward && currentPoint == last, last, last, beforeLast},
        {forward && currentPoint == 0, 0, 0, 1},
    };
    for (const auto& check : checks) {
        if (!check.applies) continue;
        const Fixed d = Distance(position, points[check.measuredTo]);
        if (d < easeDistance) EaseToward(check.from, check.to, d);
    }
}

void PathFollower::FollowPath() {
    arrived = 0;
    // A lone point is no path to travel.
    if (pointCount < 2) return;
    if (mode == kMode_Stopped) {
        velocity = FixedVec2{};
        return;
    }
    const uint32_t last = LastIndex();
    int32_t target;
    if (forward)
        target = (mode == kMode_Loop && currentPoint == last) ? 0 : currentPoint + 1;
    else
        target = (mode == kMode_Loop && currentPoint == 0) ? int32_t(last) : currentPoint - 1;
    // Past an end in a mode without a way on (a mode restored there): the end is reached again.
    bool arrival = target < 0 || uint32_t(target) > last;
    if (arrival) target = currentPoint;
    const FixedVec2 goal = points[size_t(target)];
    if (!arrival)
        arrival = (velocity.x > 0 && position.x >= goal.x) || (velocity.x < 0 && position.x <= goal.x) ||
                  (velocity.y > 0 && position.y >= goal.y) || (velocity.y < 0 && position.y <= goal.y);
    if (arrival) {
        arrived = 1;
        currentPoint = uint8_t(target);
        position = goal;
        if (target != 0 && uint32_t(target) != last)
            HeadForPoint(uint32_t(target), forward ? uint32_t(target) + 1 : uint32_t(target) - 1);
        else
            TurnAtEnd(uint32_t(target));
        if (mode == kMode_Stopped) return;
    }
    Ease();
    if (arrival) return;
    // Land exactly on the target rather than pass it.
    const auto clip = [](Fixed& v, Fixed at, Fixed to) {
        const int64_t next = int64_t(at) + v;
        if ((v > 0 && next > to) || (v < 0 && next < to)) v = FixedWrapSub(to, at);
    };
    clip(velocity.x, position.x, goal.x);
    clip(velocity.y, position.y, goal.y);
}
