// Registers the ambience loops and the periodic ambiences with the entity factory.
#pragma once

namespace AmbientSfxs {
void Install();
}
