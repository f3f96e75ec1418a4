// Writing several whole files at once, each through a temporary beside it: all are written, then
// flushed, then renamed, so the flushes share the file system's journal commits. A file whose write
// fails keeps its old contents.
#pragma once

#include <cstddef>

namespace sys {

struct WholeFile {
    const char* path;
    const void* data;
    size_t size;
    bool written; // set when the file was replaced
};
// The write fault of FailNthWriteForTest applies here too.
void WriteWholeFiles(WholeFile* files, size_t count);

} // namespace sys
