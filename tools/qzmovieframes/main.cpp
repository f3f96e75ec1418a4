// Writes the raw I420 frames a movie is encoded from: qzmovieframes OUT WIDTH HEIGHT COUNT.
#include <cstdio>
#include <cstdlib>

#include "tools/qzMovieFrameWriter.h"

// Checks the size and frame count, then has WriteMovieFrames fill one open file. Exits with 2 for
// bad arguments and 1 when the output fails.
int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: qzmovieframes OUT WIDTH HEIGHT COUNT\n");
        return 2;
    }
    const long width = std::strtol(argv[2], nullptr, 10), height = std::strtol(argv[3], nullptr, 10);
    const long count = std::strtol(argv[4], nullptr, 10);
    // strtol gives 0 for text without digits, so "abc" fails here too; the bounds also keep the
    // uint32_t casts lossless.
    if (width < 2 || height < 2 || width > 4096 || height > 4096 || count < 1 || count > 10000) {
        std::fprintf(stderr, "qzmovieframes: no such movie size\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::fprintf(stderr, "qzmovieframes: cannot write %s\n", argv[1]);
        return 1;
    }
    const bool written = WriteMovieFrames(out, uint32_t(width), uint32_t(height), uint32_t(count));
    // fclose comes first so the file is closed even after a failed write; buffered bytes may fail
    // only at this flush.
    if (std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "qzmovieframes: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
