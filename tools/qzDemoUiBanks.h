// The UI node kit's pictures in the demo data: a panel for message boxes and buttons, and a slider's
// track and thumb, each a bank whose frame carries the "9slice" and "world_collision" boxes the
// nine-slice node reads.
#pragma once

#include <cstdint>
#include <vector>

// Side of the panel's pages in pixels; the "9slice" box is its middle third.
constexpr uint32_t kDemoPanelSize = 96;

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
