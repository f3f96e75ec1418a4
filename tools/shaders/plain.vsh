// Plain pair for the slots that no draw selects: c0-c3 take the position to clip space.
vs_2_0
dcl_position v0
m4x4 oPos, v0, c0
