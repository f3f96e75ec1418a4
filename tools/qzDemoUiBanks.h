// The UI node kit's pictures in the demo data: a panel for message boxes and buttons, and a slider's
// track and thumb, each a bank whose frame carries the "9slice" and "world_collision" boxes the
// nine-slice node reads.
#pragma once

#include <cstdint>
#include <vector>

// The panel's pages in pixels, drawn at kDemoPanelTexel natural pixels (64 a UI unit) to a pixel: 14 x 5
// units at size factor 1, so that at the factors the boxes take (1 to 1.75) two lines of the message font
// (a line of 33 letters is 19.5 units wide) and the answers under them stand inside its rim. The
// "9slice" box leaves a border of kDemoPanelBorder pixels, the rounded corners, which keep their size.
constexpr uint32_t kDemoPanelWidth = 448, kDemoPanelHeight = 160, kDemoPanelTexel = 2, kDemoPanelBorder = 16;

// "global:messagebox.anb": "default" a dark panel with a light rim, "selected" the same lit up.
std::vector<uint8_t> MakeDemoPanelBank();
// The resting panel's fill (ARGB) halfway down: it darkens by a quarter from top to bottom.
uint32_t DemoPanelMiddleFill();
// The resting panel's rim (ARGB).
uint32_t DemoPanelRim();
// "global:slider_background.anb": a thin rounded track, 128 x 32 pixels.
std::vector<uint8_t> MakeDemoSliderTrackBank();
// "global:slider_arrow.anb": a round thumb, 32 x 32 pixels, "default" and, lit for the focused slider,
// "selected".
std::vector<uint8_t> MakeDemoSliderThumbBank();
