// Particle sprites (slots 684-730): one quad per instance record.
// Stream 0 is the renderer's six-vertex quad (position -1..1, texture coordinates 0..1); stream 1 the
// 84-byte instance records of vertex format 18:
//   v2 (TEXCOORD1)  position x, y; previous position x, y
//   v3 (TEXCOORD2)  scale x, scale y, position z, age
//   v4 (COLOR0)     start colour
//   v5 (NORMAL0)    lifetime, texture row of the first curve, 1 / curve texture height, elapsed life
//   v6 (TANGENT0)   rotation z, spin z, sprite-sheet frame of texture A, of texture B
//   v7 (TEXCOORD3)  rotation and spin about x and y (a flat sprite has no use for them)
// The curve texture (vertex sampler 0) holds one row of 256 samples over the particle's life for each
// curve: 0 scale x, 1 scale y, 4 rotation z, 7 the running integral of the spin z curve, 8-11 the
// colour factors red, green, blue, alpha.
//   c0-c3   world x view x projection (rows of the matrix applied to column vectors)
//   c6      (cells A down, cells A across, cells B down, cells B across) of the sprite sheets
//   PASS1   c7-c9: the rotation that turns the quad's plane (x right, y up) into the world
//   b0      keep the quad upright (no rotation)
//   b1      turn the quad's x axis along its motion (position - previous position)
//   b3      stretch the quad along x by the length of its motion
// Out: t0 texture coordinates of texture A, t1 of texture B, v0 the colour.
vs_3_0
def c250, 1, 0, 0.99609375, 0.001953125
def c251, 0.000001, 0.5, 4, 7
def c252, 8, 9, 10, 11
dcl_position v0
dcl_texcoord0 v1
dcl_texcoord1 v2
dcl_texcoord2 v3
dcl_color0 v4
dcl_normal0 v5
dcl_tangent0 v6
dcl_texcoord3 v7
dcl_2d s0
dcl_position o0
dcl_texcoord0 o1
dcl_texcoord1 o2
dcl_color0 o3
// Where in its life the particle is: the curve column.
max r0.x, v5.x, c251.x
rcp r0.x, r0.x
mul r0.x, v5.w, r0.x
max r0.x, r0.x, c250.y
min r0.x, r0.x, c250.x
mad r0.x, r0.x, c250.z, c250.w
mov r0.zw, c250.y
// Scale.
mov r0.y, v5.y
texldl r1, r0, s0
add r0.y, v5.y, v5.z
texldl r2, r0, s0
mul r3.x, v3.x, r1.x
mul r3.y, v3.y, r2.x
// Rotation: start + curve + spin.
mad r0.y, v5.z, c251.z, v5.y
texldl r1, r0, s0
mad r0.y, v5.z, c251.w, v5.y
texldl r2, r0, s0
add r5.x, v6.x, r1.x
mad r5.x, v6.y, v5.w, r5.x
mad r5.x, r2.x, v5.x, r5.x
sincos r4.xy, r5.x
if b0
mov r4.xy, c250.xy
endif
add r6.xy, v2.xy, -v2.zw
mul r6.z, r6.x, r6.x
mad r6.z, r6.y, r6.y, r6.z
if b1
// Along the motion; a particle that does not move keeps its rotation.
max r6.w, r6.z, c251.x
rsq r6.w, r6.w
mul r7.xy, r6, r6.w
sge r7.z, r6.z, c251.x
lrp r4.xy, r7.z, r7, r4
endif
if b3
rsq r6.w, r6.z
rcp r6.w, r6.w
add r3.x, r3.x, r6.w
endif
mul r7.xy, v0, r3
mul r8.x, r7.x, r4.x
mad r8.x, -r7.y, r4.y, r8.x
mul r8.y, r7.x, r4.y
mad r8.y, r7.y, r4.x, r8.y
#if PASS1
mov r8.zw, c250.y
dp3 r9.x, c7, r8
dp3 r9.y, c8, r8
dp3 r9.z, c9, r8
#else
mov r9.xy, r8
mov r9.z, c250.y
#endif
add r10.xy, v2, r9
add r10.z, v3.z, r9.z
mov r10.w, c250.x
m4x4 o0, r10, c0
// Colour: the start colour times the four colour curves.
mov r0.y, v5.y
mad r0.y, v5.z, c252.x, v5.y
texldl r1, r0, s0
mad r0.y, v5.z, c252.y, v5.y
texldl r2, r0, s0
mad r0.y, v5.z, c252.z, v5.y
texldl r11, r0, s0
mad r0.y, v5.z, c252.w, v5.y
texldl r12, r0, s0
mov r1.y, r2.x
mov r1.z, r11.x
mov r1.w, r12.x
mul o3, v4, r1
// Sprite-sheet cells: frame f sits in column f mod across, row f / across.
max r13, c6, c250.x
rcp r14.x, r13.y
rcp r14.y, r13.x
rcp r14.z, r13.w
rcp r14.w, r13.z
add r15.x, v6.z, c251.y
mul r15.x, r15.x, r14.x
frc r15.y, r15.x
add r15.y, r15.x, -r15.y
mad r15.x, -r15.y, r13.y, v6.z
add r16.xy, v1, r15
mul o1.xy, r16, r14
add r15.x, v6.w, c251.y
mul r15.x, r15.x, r14.z
frc r15.y, r15.x
add r15.y, r15.x, -r15.y
mad r15.x, -r15.y, r13.w, v6.w
add r16.xy, v1, r15
mul o2.xy, r16, r14.zwzw
