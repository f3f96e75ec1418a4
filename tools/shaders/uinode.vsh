// UI nodes (slot 734): nine-slice geometry of vertex format 5.
//   c0-c3  world x view x projection (rows of the matrix applied to column vectors); c4-c7 the view
vs_2_0
dcl_position v0
dcl_texcoord v1
m4x4 oPos, v0, c0
mov oT0.xy, v1
