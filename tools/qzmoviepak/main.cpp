// Packs a movie's video and sound track into a pak: qzmoviepak OUT.pak PAK_NAME MOVIE VIDEO.ivf AUDIO.mp3
// gives the entries "PAK_NAME:MOVIE.ivf" and "PAK_NAME:MOVIE.mp3".
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/qzPakWriter.h"

namespace {

bool ReadFile(const char* path, std::vector<uint8_t>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), {});
    return !bytes->empty();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: qzmoviepak OUT.pak PAK_NAME MOVIE VIDEO.ivf AUDIO.mp3\n");
        return 2;
    }
    std::vector<uint8_t> video, audio;
    if (!ReadFile(argv[4], &video) || !ReadFile(argv[5], &audio)) {
        std::fprintf(stderr, "qzmoviepak: cannot read %s or %s\n", argv[4], argv[5]);
        return 1;
    }
    const std::string prefix = std::string(argv[2]) + ":" + argv[3];
    qzPakWriter pak;
    pak.Add(prefix + ".ivf", video);
    pak.Add(prefix + ".mp3", audio);
    if (!pak.WriteFile(argv[1])) {
        std::fprintf(stderr, "qzmoviepak: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
