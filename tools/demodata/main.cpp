// Builds the demo data folder.
#include <cstdio>

#include "sys/os/os.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qzdemodata OUTPUT_FOLDER\n");
        return 2;
    }
    if (!sys::CreateDirectories(argv[1])) {
        std::fprintf(stderr, "qzdemodata: cannot create %s\n", argv[1]);
        return 1;
    }
    return 0;
}
