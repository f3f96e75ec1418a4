// Post pass full-screen quad (vertex format 5, already in clip space), for the composite (slots 740-803)
// and the two blur passes (slots 679 and 680).
//   c0  (0.5 / width, 0.5 / height) of the image read through t0, then the same of the blur image
//       read through t1: the half-texel offsets that put texel centres on pixel centres
vs_2_0
dcl_position v0
dcl_texcoord v1
mov oPos, v0
add oT0.xy, v1, c0
add oT1.xy, v1, c0.zwzw
