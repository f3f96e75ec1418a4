// Registers the druid and the mergirl with the entity factory.
#pragma once

namespace Casters {
void Install();
}
