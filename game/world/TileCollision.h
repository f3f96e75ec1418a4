// Moving boxes out of the tiles of a collision layer: point and edge probes, the push primitives and
// the three resolvers the entities use. Sides of a body: 0 left (pushed towards +x, contact bit 1),
// 1 right (towards -x, bit 2), 2 top (towards +y, bit 4), 3 bottom (towards -y, bit 8).
#pragma once

#include <cstdint>

#include "game/core/TileBody.h"
#include "game/world/CollisionLayer.h"

inline constexpr uint32_t kContactBit[4] = {1, 2, 4, 8};
inline constexpr uint32_t kCategory1 = 1;
inline constexpr uint32_t kCategory2 = 2;

// Penetration at a point for a body side through the probe's layer (0 without a layer).
uint32_t ProbeCollisionLayer(int32_t x, int32_t y, uint32_t side, const TileProbe& probe);
// The side's contact bit when the point penetrates; with apply the body moves out by the depth.
uint32_t ProbePoint(int32_t x, int32_t y, uint32_t side, TileBody& body, const TileProbe& probe, bool apply);
// Sides 2 and 3 at the body's centre column: pushes the body out until its edge is free.
uint32_t PushTileBodyOut(uint32_t side, TileBody& body, const TileProbe& probe);
// The samples of one edge: test mode returns the bit at the first solid sample; apply mode moves the body
// by the summed penetration.
uint32_t ProbeEdge(TileBody& body, const TileProbe& probe, uint32_t side, bool apply);
// The running coordinates of an edge's samples (at most max); the count.
uint32_t EdgeSamples(const TileBody& body, uint32_t side, uint32_t spacing, int32_t* out, uint32_t max);
// Repeats the edge in apply mode while it moves the body.
uint32_t ResolveSide(TileBody& body, const TileProbe& probe, uint32_t side);
// The summed penetration of an edge, the body left where it is.
uint32_t SideDepth(const TileBody& body, const TileProbe& probe, uint32_t side);

// The tiles a body was last found in open air among, under a filter's mode and value and a layer's
// binding: the same tiles are open still while that binding lasts.
struct OpenAirMemo {
    uint64_t binding = 0; // 0: nothing remembered
    uint32_t mode = 0, value = 0;
    int32_t tiles[4] = {}; // left, top, right, bottom
};

// True when the floor snap and the directional or full resolver would find nothing for body, as no tile
// under its box or its centre column has a type the probe's filter takes: they would return 0 and leave
// it where it is. False when a tile might count, or where the box reaches beyond 1..32767. With a memo,
// a body still among the tiles it last found open is answered without reading them again.
bool TileBodyInOpenAir(const TileBody& body, const TileProbe& probe, OpenAirMemo* memo = nullptr);
uint32_t ResolveTileCollision(TileBody& body, const TileProbe& probe, bool directional);
uint32_t ResolveTileCollisionIterative(TileBody& body, const TileProbe& probe);
uint32_t SnapTileBodyToFloor(TileBody& body, const TileProbe& probe, int32_t stepHeight);

// The order the iterative resolver takes the sides in for their pushes (an exchange sort, not stable).
void IterativeSideOrder(const uint32_t push[4], uint32_t order[4]);
