// Final blit (slots 682 and 683): the full-screen triangle of vertex format 5.
//   c0 = (0.5 / width, 0.5 / height, u scale, v scale) of the frame image: the half-texel offset and,
//   when the window stretches the picture, the part of the image that fills it.
vs_2_0
dcl_position v0
dcl_texcoord v1
mov oPos, v0
mad oT0.xy, v1, c0.zwzw, c0
