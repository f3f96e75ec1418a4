// The 2-D pipeline (slot 739): sprite batch items, widgets, GUI text and the handheld game's fade quad.
// Vertices {x, y, z, u, v, colour} (24 bytes, vertex format 4).
//   c0-c3  the item's transform with the screen mapping and the 2-D camera (rows of the matrix applied
//          to column vectors)
//   c4-c7  the top of 2-D transform stack 1, applied to the texture coordinates: the tile layers'
//          texel scale (their meshes give coordinates in quarter texels); the identity for the rest
//   c8     the current colour (red, green, blue, alpha in 0..1), times the vertex colour
vs_2_0
dcl_position v0
dcl_texcoord v1
dcl_color v2
m4x4 oPos, v0, c0
// (u, v, 0, 1): the missing components of a two-component input read as 0 and 1.
m4x4 r0, v1, c4
mov oT0.xy, r0
mul oD0, v2, c8
