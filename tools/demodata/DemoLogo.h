// The engine logo of the demo data: a rounded emblem with a geometric mark, and its soft glow, drawn
// here as animation banks ("_engine:qzlogo_dark.anb" and "_engine:qzlogo_dark-glow.anb").
#pragma once

#include <cstdint>
#include <vector>

// Side of both banks' pages in pixels.
constexpr uint32_t kDemoLogoSize = 128;

// One page with the emblem; one animation "logo" showing it.
std::vector<uint8_t> MakeDemoLogoBank();
// Four pages of the glow at rising and falling strength; one animation "glow" pulsing through them.
std::vector<uint8_t> MakeDemoLogoGlowBank();
