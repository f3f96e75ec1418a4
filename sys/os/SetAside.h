// Keeping a refused file by renaming it aside, never reading it: its size does not matter and an
// earlier refused copy keeps its own name.
#pragma once

#include <cstdint>
#include <string>

namespace sys {

// Renames a file to the first free name of "<path>.bad", "<path>.bad.1", ... "<path>.bad.<last>".
// *aside is the name taken, or the one the rename failed on; empty when every name is taken.
bool SetAside(const char* path, uint32_t last, std::string* aside);

} // namespace sys
