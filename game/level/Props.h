// Registers the scripted props, the ambient fish, gulls and drips and the dance spirit with the entity
// factory.
#pragma once

namespace Props {
void Install();
}
