// The 2-D pipeline (slot 739): sprite batch items, widgets, GUI text and the handheld game's fade quad.
// Vertices {x, y, z, u, v, colour} (24 bytes, vertex format 4).
//   c0-c3  the item's transform with the screen mapping and the 2-D camera (rows of the matrix applied
//          to column vectors)
//   c4-c7  the top of 2-D transform stack 1, applied to the vertex first
//   c8     the current colour (red, green, blue, alpha in 0..1), times the vertex colour
vs_2_0
dcl_position v0
dcl_texcoord v1
dcl_color v2
m4x4 r0, v0, c4
m4x4 oPos, r0, c0
mov oT0.xy, v1
mul oD0, v2, c8
