// Screen fades (slot 402): the full-screen quad of vertex format 0, already in clip space.
// c0 holds the half-texel offset, which a flat colour does not need.
vs_2_0
dcl_position v0
mov oPos, v0
