/*
 * Measures how deep a box sits in solid tiles and moves it out. The work rests on the layer's
 * GetPenetration at one point for one side: WalkEdge samples points along an edge, EdgeApply turns
 * their depths into one move, and the resolve loops repeat that until nothing is found. Both full
 * resolvers first push at the centre column with category 2 left out, then by whole edges with
 * category 1 left out as well, while the floor snap asks for just those two categories. The
 * probing helpers in the unnamed namespace take the layer as given, so their public callers check
 * it first.
 */
#include "game/world/TileCollision.h"

#include <algorithm>

namespace {

// No real layer needs more rounds; a broken one must not hang the tick.
constexpr uint32_t kMaxRounds = 1024;

// A positive d moves the body away from the named side, out of what that side has entered. Sides
// other than 0, 1 and 2 are handled as the bottom.
void Move(TileBody& body, uint32_t side, int32_t d) {
    switch (side) {
    case 0:
        body.x = int16_t(body.x + d);
        break;
    case 1:
        body.x = int16_t(body.x - d);
        break;
    case 2:
        body.y = int16_t(body.y + d);
        break;
    default:
        body.y = int16_t(body.y - d);
        break;
    }
}

uint32_t Penetration(const TileProbe& probe, const TileFilter& filter, int32_t x, int32_t y, uint32_t side) {
    return probe.layer->GetPenetration(x, y, side, filter, probe.checkSolidFace != 0);
}

// Calls visit(x, y) for each sample of the edge; visit returns false to stop. The fixed coordinate is
// read through fixedAt so that apply mode can move it between samples.
template <typename Visit>
void WalkEdge(const TileBody& body, const TileProbe& probe, uint32_t side, Visit visit) {
    const bool vertical = side < 2;
    const int32_t start = vertical ? body.y + body.top : body.x + body.left;
    const int32_t end = vertical ? body.y + body.bottom : body.x + body.right;
    const int32_t spacing = int32_t(probe.sampleSpacing);
    // An inverted edge gives no samples. The upper limit keeps the running coordinate within the
    // 16-bit range even after the last step.
    if (end < start || end >= 0x7FFF - spacing) return;
    int32_t fixed = side == 0   ? body.x + body.left
                    : side == 1 ? body.x + body.right
                    : side == 2 ? body.y + body.top
                                : body.y + body.bottom;
    // Spacing 0 samples the two ends only.
    const int32_t step = spacing > 0 ? spacing : (end > start ? end - start : 1);
    // The last sample is clamped to the end, so both ends are read whatever the spacing: from 0 to
    // 29 by 8 the samples are 0, 8, 16, 24 and 29. Without it a tile under the far corner could be
    // missed.
    for (int32_t s = start;; s += step) {
        const int32_t at = s >= end ? end : s;
        if (!visit(vertical ? fixed : at, vertical ? at : fixed)) return;
        if (s >= end) return;
    }
}

int32_t PushSign(uint32_t side) {
    return (side == 0 || side == 2) ? 1 : -1;
}

// The body stays put during the walk and shift carries the pushes found so far, so later samples
// are read at the edge's new place. Two samples 3 pixels deep in the same wall therefore add 3 and
// 0, not 6.
uint32_t EdgeApply(TileBody& body, const TileProbe& probe, const TileFilter& filter, uint32_t side) {
    int32_t shift = 0, total = 0;
    WalkEdge(body, probe, side, [&](int32_t x, int32_t y) {
        const bool vertical = side < 2;
        const int32_t d =
            int32_t(Penetration(probe, filter, vertical ? x + shift : x, vertical ? y : y + shift, side));
        shift += PushSign(side) * d;
        total += d;
        return true;
    });
    if (total == 0) return 0;
    Move(body, side, total);
    return kContactBit[side];
}

uint32_t EdgeTest(const TileBody& body, const TileProbe& probe, const TileFilter& filter, uint32_t side) {
    bool hit = false;
    WalkEdge(body, probe, side, [&](int32_t x, int32_t y) {
        hit = probe.layer->TestTile(x, y, side, filter, probe.checkSolidFace != 0, true);
        // The first solid sample settles the answer and ends the walk.
        return !hit;
    });
    return hit ? kContactBit[side] : 0;
}

uint32_t ResolveSideWith(TileBody& body, const TileProbe& probe, const TileFilter& filter, uint32_t side) {
    uint32_t moved = 0;
    // A push out of one tile can leave the edge inside the next, so the edge is tried again until
    // a pass moves nothing. The result tells that the side moved, not how far.
    for (uint32_t round = 0; round < kMaxRounds && EdgeApply(body, probe, filter, side); ++round) moved = 1;
    return moved ? kContactBit[side] : 0;
}

uint32_t PushOutWith(uint32_t side, TileBody& body, const TileProbe& probe, const TileFilter& filter) {
    uint32_t moved = 0;
    for (uint32_t round = 0; round < kMaxRounds; ++round) {
        // Worked out anew in each round because Move changes body.y. The probe is a single point
        // in the column of body.x.
        const int32_t edge = side == 2 ? body.y + body.top : body.y + body.bottom;
        const uint32_t d = Penetration(probe, filter, body.x, edge, side);
        if (d == 0) break;
        Move(body, side, int32_t(d));
        moved = 1;
    }
    return moved ? kContactBit[side] : 0;
}

// The same walk as EdgeApply with the same running shift, but the sum is returned and the body is
// not moved.
uint32_t SideDepthWith(const TileBody& body, const TileProbe& probe, const TileFilter& filter,
                       uint32_t side) {
    int32_t shift = 0;
    uint32_t total = 0;
    WalkEdge(body, probe, side, [&](int32_t x, int32_t y) {
        const bool vertical = side < 2;
        const uint32_t d =
            Penetration(probe, filter, vertical ? x + shift : x, vertical ? y : y + shift, side);
        shift += PushSign(side) * int32_t(d);
        total += d;
        return true;
    });
    return total;
}

// Moves one edge outward and leaves the position alone; a negative amount draws the edge in, which
// the iterative resolver uses to shrink the box and undo it.
void Grow(TileBody& body, uint32_t side, int32_t by) {
    switch (side) {
    case 0:
        body.left = int16_t(body.left - by);
        break;
    case 1:
        body.right = int16_t(body.right + by);
        break;
    case 2:
        body.top = int16_t(body.top - by);
        break;
    default:
        body.bottom = int16_t(body.bottom + by);
        break;
    }
}

} // namespace

uint32_t EdgeSamples(const TileBody& body, uint32_t side, uint32_t spacing, int32_t* out, uint32_t max) {
    // No layer is needed here, as WalkEdge reads only the spacing from the probe.
    TileProbe probe;
    probe.sampleSpacing = spacing;
    uint32_t count = 0;
    WalkEdge(body, probe, side & 3, [&](int32_t x, int32_t y) {
        if (count < max) out[count] = (side & 3) < 2 ? y : x;
        ++count;
        return count < max;
    });
    return count;
}

uint32_t ProbeCollisionLayer(int32_t x, int32_t y, uint32_t side, const TileProbe& probe) {
    return probe.layer ? Penetration(probe, probe.filter, x, y, side) : 0;
}

uint32_t ProbePoint(int32_t x, int32_t y, uint32_t side, TileBody& body, const TileProbe& probe, bool apply) {
    const uint32_t d = ProbeCollisionLayer(x, y, side, probe);
    if (d == 0) return 0;
    if (apply) Move(body, side, int32_t(d));
    return kContactBit[side & 3];
}

uint32_t PushTileBodyOut(uint32_t side, TileBody& body, const TileProbe& probe) {
    return probe.layer ? PushOutWith(side, body, probe, probe.filter) : 0;
}

uint32_t ProbeEdge(TileBody& body, const TileProbe& probe, uint32_t side, bool apply) {
    if (!probe.layer) return 0;
    side &= 3;
    return apply ? EdgeApply(body, probe, probe.filter, side) : EdgeTest(body, probe, probe.filter, side);
}

uint32_t ResolveSide(TileBody& body, const TileProbe& probe, uint32_t side) {
    return probe.layer ? ResolveSideWith(body, probe, probe.filter, side & 3) : 0;
}

uint32_t SideDepth(const TileBody& body, const TileProbe& probe, uint32_t side) {
    return probe.layer ? SideDepthWith(body, probe, probe.filter, side & 3) : 0;
}

bool TileBodyInOpenAir(const TileBody& body, const TileProbe& probe, OpenAirMemo* memo) {
    if (!probe.layer) return true;
    // Every probe point lies on the box's edges or its centre column, so the box and the position bound
    // them all (the floor snap asks the previous place only after a probe here met a tile). The filters
    // the resolvers derive differ from the probe's in their categories only.
    const int32_t x0 = body.x + body.left, x1 = body.x + body.right;
    const int32_t y0 = body.y + body.top, y1 = body.y + body.bottom;
    // The centre column is included because the centre pushes probe at body.x even when the box
    // lies to one side of it.
    const int32_t left = std::min({x0, x1, int32_t(body.x)}), right = std::max({x0, x1, int32_t(body.x)});
    const int32_t top = std::min(y0, y1), bottom = std::max(y0, y1);
    // False sends the caller to the full resolvers, which is the answer that skips no collision.
    if (left < 1 || top < 1 || right > 0x7FFF || bottom > 0x7FFF) return false;
    const int32_t tiles[4] = {left >> 4, top >> 4, right >> 4, bottom >> 4};
    const uint64_t binding = probe.layer->Binding();
    // The comparison is by 16-pixel tile: a left edge going from 18 to 20 stays in column 1 and
    // can be answered from the memo. A changed filter mode or value, or another binding, forces a
    // fresh look, and binding 0 is not matched at all.
    if (memo && binding != 0 && memo->binding == binding && memo->mode == probe.filter.mode &&
        memo->value == probe.filter.value && std::equal(tiles, tiles + 4, memo->tiles))
        return true;
    if (!probe.layer->OpenIn(left, top, right, bottom, probe.filter)) return false;
    if (memo) {
        memo->binding = binding;
        memo->mode = probe.filter.mode;
        memo->value = probe.filter.value;
        std::copy(tiles, tiles + 4, memo->tiles);
    }
    return true;
}

uint32_t ResolveTileCollision(TileBody& body, const TileProbe& probe, bool directional) {
    if (!probe.layer) return 0;
    bool sides[4] = {true, true, true, true};
    if (directional) {
        // Only the sides that lead the movement are resolved, so a body that kept its x skips both
        // left and right. The choice is made before the centre pushes, which change y and would
        // otherwise look like movement.
        sides[0] = body.x < body.prevX;
        sides[1] = body.x > body.prevX;
        sides[2] = body.y < body.prevY;
        sides[3] = body.y > body.prevY;
    }
    TileProbe centre = probe;
    centre.filter = probe.filter.Excluding(kCategory2);
    uint32_t r = PushTileBodyOut(2, body, centre) | PushTileBodyOut(3, body, centre);
    TileProbe sidesProbe = centre;
    // Built on the centre filter, so the edges skip both categories.
    sidesProbe.filter = centre.filter.Excluding(kCategory1);
    for (uint32_t s = 0; s < 4; ++s)
        if (sides[s]) r |= ResolveSide(body, sidesProbe, s);
    return r;
}

void IterativeSideOrder(const uint32_t push[4], uint32_t order[4]) {
    for (uint32_t i = 0; i < 4; ++i) order[i] = i;
    // The order among equal pushes comes from the swaps: pushes of 2, 2, 1, 2 give the order 2, 1,
    // 0, 3, with side 1 ahead of side 0. A stable sort would change which side is resolved first,
    // and with it where a body may end up.
    for (uint32_t k = 0; k < 4; ++k)
        for (uint32_t j = k; j < 4; ++j)
            if (push[order[j]] < push[order[k]]) {
                const uint32_t t = order[j];
                order[j] = order[k];
                order[k] = t;
            }
}

uint32_t ResolveTileCollisionIterative(TileBody& body, const TileProbe& probe) {
    if (!probe.layer) return 0;
    TileProbe centre = probe;
    centre.filter = probe.filter.Excluding(kCategory2);
    uint32_t r = PushTileBodyOut(2, body, centre) | PushTileBodyOut(3, body, centre);
    TileProbe p = centre;
    p.filter = centre.filter.Excluding(kCategory1);

    uint32_t depth[4], push[4];
    auto measure = [&]() {
        for (uint32_t s = 0; s < 4; ++s) {
            TileBody grown = body;
            // Grown by one pixel so that a side which merely touches a tile still shows a depth of
            // 1. Taking that pixel off again gives the push: depth 5 becomes 4, a bare touch
            // becomes 0, and a depth of 20 is capped at 8 and becomes 7.
            Grow(grown, s, 1);
            depth[s] = SideDepth(grown, p, s);
            if (depth[s] > 8) depth[s] = 8;
            push[s] = depth[s] ? depth[s] - 1 : 0;
        }
    };
    measure();
    const TileBody size = body;
    // Drawing each side in by its push keeps the other edges from sampling the same tiles: with
    // the feet 4 pixels into the floor, the left and right edges end 4 pixels higher and do not
    // take the floor for a wall.
    for (uint32_t s = 0; s < 4; ++s) Grow(body, s, -int32_t(push[s]));
    for (uint32_t s = 0; s < 4; ++s) {
        // Only the side being resolved goes back to its real place, and it is drawn in again
        // before the next one.
        Grow(body, s, int32_t(push[s]));
        r |= ResolveSide(body, p, s);
        Grow(body, s, -int32_t(push[s]));
    }
    // The extents go back to their saved values, while the position keeps the pushes made above.
    body.left = size.left;
    body.right = size.right;
    body.top = size.top;
    body.bottom = size.bottom;
    // Measured again because the pushes above have moved the body.
    measure();
    // Tiles at both top and bottom: the sides are cleared first, the one with the smaller push
    // leading. On equal pushes the right side goes first.
    if (depth[2] && depth[3]) {
        const bool leftFirst = push[0] < push[1];
        r |= ResolveSide(body, p, leftFirst ? 0 : 1);
        r |= ResolveSide(body, p, leftFirst ? 1 : 0);
    }
    // The matching case for a body held from left and right; equal pushes start with the bottom.
    if (depth[0] && depth[1]) {
        const bool topFirst = push[2] < push[3];
        r |= ResolveSide(body, p, topFirst ? 2 : 3);
        r |= ResolveSide(body, p, topFirst ? 3 : 2);
    }
    uint32_t order[4];
    IterativeSideOrder(push, order);
    // A last pass over all four sides, smallest push first, for whatever the special cases left.
    for (uint32_t s : order) r |= ResolveSide(body, p, s);
    return r;
}

uint32_t SnapTileBodyToFloor(TileBody& body, const TileProbe& probe, int32_t stepHeight) {
    // Only a body that has come down since its last position can be snapped.
    if (!probe.layer || body.prevY >= body.y) return 0;
    uint32_t r = 0;
    TileProbe a = probe;
    a.filter = probe.filter.RequiringAny(kCategory1 | kCategory2);
    const bool nowA = ProbeCollisionLayer(body.x, body.y + body.bottom, 3, a) != 0;
    const bool beforeA = ProbeCollisionLayer(body.prevX, body.prevY + body.bottom, 3, a) != 0;
    // Inside now but not at the previous place means the feet entered the tile during this move; a
    // body already inside is left alone.
    if (nowA && !beforeA) {
        TileBody copy = body;
        PushTileBodyOut(3, copy, a);
        // The floor may lie at most stepHeight above the previous y: from 100 with a step of 3, a
        // result of 97 is taken and 96 is refused. Working on a copy leaves the body untouched
        // when it is refused.
        if (copy.y + stepHeight >= body.prevY) {
            body.y = copy.y;
            r |= 8;
        }
    }
    TileProbe b = probe;
    b.filter = probe.filter.RequiringAny(kCategory2).Excluding(kCategory1);
    TileBody before = body;
    before.x = body.prevX;
    before.y = body.prevY;
    // The second pass looks along the whole bottom edge instead of the centre column, and starts
    // from the y the first pass may have set.
    if (ProbeEdge(body, b, 3, false) && !ProbeEdge(before, b, 3, false)) {
        TileBody copy = body;
        const uint32_t bit = ResolveSide(copy, b, 3);
        // No step is allowed here: the floor must not lift the body above where it was.
        if (copy.y >= body.prevY) {
            body.y = copy.y;
            r |= bit;
        }
    }
    return r;
}
