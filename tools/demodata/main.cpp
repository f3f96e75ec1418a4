// Builds the demo data folder: the start-up paks with a text file, a compressed level-like block and
// stream, and a relocatable table.
#include <cstdio>
#include <string>
#include <vector>

#include "sys/os/os.h"
#include "tools/qzBlobWriter.h"
#include "tools/qzLzWriter.h"
#include "tools/qzPakWriter.h"

namespace {

// A small tile map: rows of 16-bit tile indices with a repeating pattern, like the level layers.
std::vector<uint8_t> MakeTileMap(uint32_t width, uint32_t height) {
    std::vector<uint8_t> bytes;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint16_t tile = static_cast<uint16_t>(y > height - 4 ? 1 + (x % 3) : ((x * 7 + y) % 29 == 0 ? 40 : 0));
            bytes.push_back(static_cast<uint8_t>(tile));
            bytes.push_back(static_cast<uint8_t>(tile >> 8));
        }
    }
    return bytes;
}

bool WritePak(const std::string& folder, const char* file, const qzPakWriter& pak) {
    std::string path = folder + "/" + file;
    if (!pak.WriteFile(path.c_str())) {
        std::fprintf(stderr, "qzdemodata: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qzdemodata OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    if (!sys::CreateDirectories(folder.c_str())) {
        std::fprintf(stderr, "qzdemodata: cannot create %s\n", folder.c_str());
        return 1;
    }

    std::vector<uint8_t> map = MakeTileMap(256, 64);

    qzPakWriter autoload;
    autoload.Add("autoload:readme.txt", std::string("Demo data of the start-up archives.\n"));
    autoload.Add("autoload:tilemap.qzlz", LzCompressBlock(map.data(), map.size()));

    // A table of three names, stored as offsets that the loader turns into pointers.
    qzBlobWriter blob;
    qzBlobWriter::Label table = blob.NewLabel();
    qzBlobWriter::Label names[3] = {blob.NewLabel(), blob.NewLabel(), blob.NewLabel()};
    blob.AppendCountAndOffset(3, table);
    blob.Bind(table);
    blob.AppendOffsetTable({names[0], names[1], names[2]});
    const char* texts[3] = {"cave", "town", "field"};
    for (int i = 0; i < 3; ++i) {
        blob.Bind(names[i]);
        blob.AppendText(texts[i]);
    }
    std::vector<uint8_t> nameTable = blob.Finish();

    qzPakWriter global;
    global.Add("global:tilemap.zlzq", LzCompressStream(map.data(), map.size(), 8192));
    global.Add("global:names.bin", nameTable);

    if (nameTable.empty() || !WritePak(folder, "autoload.pak", autoload) || !WritePak(folder, "global.pak", global))
        return 1;
    return 0;
}
