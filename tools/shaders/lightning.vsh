// Lightning ribbons (slots 385-400). Vertex format 19: position, texture coordinates of A and B,
// colour of A, colour of B.
//   c0-c3   world x view x projection (rows of the matrix applied to column vectors)
// Out: t0 texture coordinates of A, t1 of B, v0 colour of A, v1 colour of B.
vs_2_0
dcl_position v0
dcl_texcoord v1
dcl_color0 v2
dcl_color1 v3
m4x4 oPos, v0, c0
mov oT0.xy, v1
mov oT1.xy, v1.zwzw
mov oD0, v2
mov oD1, v3
