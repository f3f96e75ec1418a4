// Sprite quads (slots 0-191). Page vertices {x, y, z, u, v} in world units (vertex format 5).
//   c0-c3   view x world (rows of the matrix applied to column vectors)
//   c4-c7   projection
//   LIT     c8 ambient; then LIGHTS (0-4) lights from c13, two registers each: view-space
//           position and radius, colour
//   PAGE_BOUNDS  c29 page bounds (left, top, width, height) in world units
// Out: t0 texture coordinates; v0 the light (white unlit); t1 the position in the page, (0, 0) at its
// top left and (1, 1) at its bottom right.
vs_2_0
def c250, 1, 0, 0.0001, 0
dcl_position v0
dcl_texcoord v1
m4x4 r0, v0, c0
m4x4 oPos, r0, c4
mov oT0, v1
#if LIT
mov r1, c8
#endif
#if LIGHTS > 0
// Each light adds its colour times 1 - distance / radius, at least 0.
add r2.xyz, c13, -r0
dp3 r2.w, r2, r2
rsq r2.w, r2.w
rcp r2.w, r2.w
max r3.x, c13.w, c250.z
rcp r3.x, r3.x
mad r3.x, -r2.w, r3.x, c250.x
max r3.x, r3.x, c250.y
mad r1.xyz, c14, r3.x, r1
#endif
#if LIGHTS > 1
add r2.xyz, c15, -r0
dp3 r2.w, r2, r2
rsq r2.w, r2.w
rcp r2.w, r2.w
max r3.x, c15.w, c250.z
rcp r3.x, r3.x
mad r3.x, -r2.w, r3.x, c250.x
max r3.x, r3.x, c250.y
mad r1.xyz, c16, r3.x, r1
#endif
#if LIGHTS > 2
add r2.xyz, c17, -r0
dp3 r2.w, r2, r2
rsq r2.w, r2.w
rcp r2.w, r2.w
max r3.x, c17.w, c250.z
rcp r3.x, r3.x
mad r3.x, -r2.w, r3.x, c250.x
max r3.x, r3.x, c250.y
mad r1.xyz, c18, r3.x, r1
#endif
#if LIGHTS > 3
add r2.xyz, c19, -r0
dp3 r2.w, r2, r2
rsq r2.w, r2.w
rcp r2.w, r2.w
max r3.x, c19.w, c250.z
rcp r3.x, r3.x
mad r3.x, -r2.w, r3.x, c250.x
max r3.x, r3.x, c250.y
mad r1.xyz, c20, r3.x, r1
#endif
#if LIT
mov r1.w, c250.x
mov oD0, r1
#else
mov oD0, c250.x
#endif
#if PAGE_BOUNDS
add r4.xy, v0, -c29
rcp r4.z, c29.z
rcp r4.w, c29.w
mul oT1.x, r4.x, r4.z
mul oT1.y, -r4.y, r4.w
#endif
