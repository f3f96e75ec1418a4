// UI text nodes (slots 674 and 676): the renderer's four-vertex corner buffer (vertex format 33, the
// corner's index 0-3 in the first byte) drawn as a two-triangle strip per glyph.
//   c0-c3  world x view x projection of the glyph (rows of the matrix applied to column vectors)
//   c4-c7  the four corners, each (x, y, u, v); x and y in the node's units from the glyph's position
// Out: t0 texture coordinates, t1.x the corner's y (for the clip test).
vs_2_0
def c250, 0, 1, 0, 0
dcl_position v0
mova a0.x, v0.x
mov r0, c4[a0.x]
mov r1.xy, r0
mov r1.zw, c250.xxxy
m4x4 oPos, r1, c0
mov oT0.xy, r0.zwzw
mov oT1.x, r0.y
