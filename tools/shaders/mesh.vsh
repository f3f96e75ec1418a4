// Meshes (slots 406-664). Vertex formats 9, 10 and 20: position, normal, texture coordinates; format 10
// adds a colour, format 20 bone weights and indices.
//   c0-c3   view x world, c4-c7 projection (rows of matrices applied to column vectors)
//   c8-c12  ambient, the two directional lights' view-space directions (towards the light) and colours
//   LIGHTS (0-4) point lights from c13, two registers each: view-space position and radius, colour
//   UV_TRANSFORM  c21: texture coordinates x c21.xy + c21.zw
//   FOG     c22 = (start squared, end squared - start squared, -, -)
//   EXTRA   c23 = (first vector, amount), c24 = (second vector, amount): the vertex moves by the first
//           vector times its colour's red and the second times its green
//   SKINNED bone matrices from c25, four registers each (the first three are read)
// Out: t0 texture coordinates, v0 the light, t1.x the fog amount (0 near, 1 far).
vs_2_0
def c250, 1, 0, 0.0001, 4
dcl_position v0
dcl_normal v1
dcl_texcoord v2
#if SKINNED
dcl_blendweight v3
dcl_blendindices v4
#endif
#if EXTRA
dcl_color v5
#endif
#if SKINNED
mul r8, v4, c250.w
mova a0.x, r8.x
m4x3 r0.xyz, v0, c25[a0.x]
m3x3 r1.xyz, v1, c25[a0.x]
mul r0.xyz, r0, v3.x
mul r1.xyz, r1, v3.x
mova a0.x, r8.y
m4x3 r6.xyz, v0, c25[a0.x]
m3x3 r7.xyz, v1, c25[a0.x]
mad r0.xyz, r6, v3.y, r0
mad r1.xyz, r7, v3.y, r1
mova a0.x, r8.z
m4x3 r6.xyz, v0, c25[a0.x]
m3x3 r7.xyz, v1, c25[a0.x]
mad r0.xyz, r6, v3.z, r0
mad r1.xyz, r7, v3.z, r1
mova a0.x, r8.w
m4x3 r6.xyz, v0, c25[a0.x]
m3x3 r7.xyz, v1, c25[a0.x]
mad r0.xyz, r6, v3.w, r0
mad r1.xyz, r7, v3.w, r1
mov r0.w, c250.x
#else
mov r0, v0
mov r1, v1
#endif
#if EXTRA
mul r6.xyz, c23, c23.w
mad r0.xyz, r6, v5.x, r0
mul r6.xyz, c24, c24.w
mad r0.xyz, r6, v5.y, r0
#endif
m4x4 r2, r0, c0
m4x4 oPos, r2, c4
// The normal in view space.
m3x3 r3.xyz, r1, c0
dp3 r3.w, r3, r3
max r3.w, r3.w, c250.z
rsq r3.w, r3.w
mul r4.xyz, r3, r3.w
mov r5, c8
dp3 r6.x, r4, c9
max r6.x, r6.x, c250.y
mad r5.xyz, c11, r6.x, r5
dp3 r6.x, r4, c10
max r6.x, r6.x, c250.y
mad r5.xyz, c12, r6.x, r5
// Each point light adds its colour times (1 - distance / radius) times the facing of the normal.
#if LIGHTS > 0
add r9.xyz, c13, -r2
dp3 r9.w, r9, r9
rsq r10.x, r9.w
rcp r9.w, r10.x
max r11.x, c13.w, c250.z
rcp r11.x, r11.x
mad r11.x, -r9.w, r11.x, c250.x
max r11.x, r11.x, c250.y
mul r9.xyz, r9, r10.x
dp3 r11.y, r4, r9
max r11.y, r11.y, c250.y
mul r11.x, r11.x, r11.y
mad r5.xyz, c14, r11.x, r5
#endif
#if LIGHTS > 1
add r9.xyz, c15, -r2
dp3 r9.w, r9, r9
rsq r10.x, r9.w
rcp r9.w, r10.x
max r11.x, c15.w, c250.z
rcp r11.x, r11.x
mad r11.x, -r9.w, r11.x, c250.x
max r11.x, r11.x, c250.y
mul r9.xyz, r9, r10.x
dp3 r11.y, r4, r9
max r11.y, r11.y, c250.y
mul r11.x, r11.x, r11.y
mad r5.xyz, c16, r11.x, r5
#endif
#if LIGHTS > 2
add r9.xyz, c17, -r2
dp3 r9.w, r9, r9
rsq r10.x, r9.w
rcp r9.w, r10.x
max r11.x, c17.w, c250.z
rcp r11.x, r11.x
mad r11.x, -r9.w, r11.x, c250.x
max r11.x, r11.x, c250.y
mul r9.xyz, r9, r10.x
dp3 r11.y, r4, r9
max r11.y, r11.y, c250.y
mul r11.x, r11.x, r11.y
mad r5.xyz, c18, r11.x, r5
#endif
#if LIGHTS > 3
add r9.xyz, c19, -r2
dp3 r9.w, r9, r9
rsq r10.x, r9.w
rcp r9.w, r10.x
max r11.x, c19.w, c250.z
rcp r11.x, r11.x
mad r11.x, -r9.w, r11.x, c250.x
max r11.x, r11.x, c250.y
mul r9.xyz, r9, r10.x
dp3 r11.y, r4, r9
max r11.y, r11.y, c250.y
mul r11.x, r11.x, r11.y
mad r5.xyz, c20, r11.x, r5
#endif
mov r5.w, c250.x
mov oD0, r5
#if UV_TRANSFORM
mad oT0.xy, v2, c21, c21.zwzw
#else
mov oT0.xy, v2
#endif
#if FOG
dp3 r7.x, r2, r2
add r7.x, r7.x, -c22.x
rcp r7.y, c22.y
mul r7.x, r7.x, r7.y
max r7.x, r7.x, c250.y
min r7.x, r7.x, c250.x
mov oT1, r7.x
#endif
