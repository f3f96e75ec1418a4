// Registers every level object class of this folder with the entity factory, so that the levels'
// records build them.
#pragma once

namespace LevelObjects {
void Install();
}
