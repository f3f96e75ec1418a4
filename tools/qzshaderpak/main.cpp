// Assembles the shader sources of tools/shaders into the shader pak of a data folder.
#include <cstdio>
#include <string>

#include "sys/os/os.h"
#include "tools/qzShaderPakWriter.h"

// Creates the output folder, gathers the shaders in a writer and saves them there as one pak.
// Exits with 2 for a wrong argument count and 1 as soon as a step fails.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qzshaderpak SHADER_SOURCE_FOLDER OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string folder = argv[2];
    if (!sys::CreateDirectories(folder.c_str())) {
        std::fprintf(stderr, "qzshaderpak: cannot create %s\n", folder.c_str());
        return 1;
    }
    qzShaderPakWriter writer;
    std::string error;
    // Must succeed before WriteFile is called, so a failure here ends the run without a pak being
    // written from a partial set.
    if (!writer.AddStandardShaders(argv[1], &error)) {
        std::fprintf(stderr, "qzshaderpak: %s", error.c_str());
        return 1;
    }
    const std::string path = folder + "/" + qzShaderPakWriter::kPakFileName;
    if (!writer.WriteFile(path.c_str())) {
        std::fprintf(stderr, "qzshaderpak: cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("qzshaderpak: %zu shaders for %u slots in %s\n", writer.ShaderCount(),
                qzShaderPakWriter::kSlotCount, path.c_str());
    return 0;
}
