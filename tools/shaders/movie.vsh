// Movie picture (slot 681): the full-screen quad of vertex format 5. c0.x is the crop fraction (the
// visible part of each texture row), c0.y 1.
vs_2_0
dcl_position v0
dcl_texcoord v1
mov oPos, v0
mul oT0.xy, v1, c0
