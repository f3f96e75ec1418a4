// Arbitrary bytes as an MP3 stream: it opens (perhaps with length 0), plays out to its end or to a bound
// and is released, without reading outside the bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sys/sound/sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly size bytes, so that a read past the end is caught.
    std::vector<uint8_t> bytes(data, data + size);
    sys::sound::EventSystem system;
    system.Init(4, sys::sound::kOutput_Manual, 48000);
    sys::sound::Stream* stream = system.CreateStream(bytes.data(), bytes.size());
    if (!stream) abort();
    system.PlayStream(stream);
    std::vector<int16_t> out(2 * 1024);
    for (int piece = 0; piece < 64 && system.IsStreamPlaying(stream); ++piece) system.Mix(out.data(), 1024);
    system.ReleaseStream(stream);
    return 0;
}
