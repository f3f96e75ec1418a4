// Post pass downsample (slot 401): the full-screen quad drawn into a target a quarter of the scene
// image's width and height. c0 = (1 / width, 1 / height, 0.5 / width, 0.5 / height) of the scene image.
// Out: t0-t3, four taps that each fall between four source texels, so that together they average the
// 4 x 4 texels under the target pixel.
vs_2_0
def c250, 1, 3, 0, 0
dcl_position v0
dcl_texcoord v1
mov oPos, v0
mad oT0.xy, c0, c250.xxxx, v1
mad oT1.xy, c0, c250.yxxx, v1
mad oT2.xy, c0, c250.xyxx, v1
mad oT3.xy, c0, c250.yyxx, v1
