// The demo data's small model (".qz3d"): an octahedron of half size 0.6 with flat faces and a pale
// texture, for the lit model the demo shows above its creatures.
#pragma once

#include <cstdint>
#include <vector>

// The file; empty when the writer reports a mistake.
std::vector<uint8_t> MakeDemoModel();
