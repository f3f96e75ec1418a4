// Model paths: the first byte splits the input into a pak name and a model name. The result is either
// refused (and empty) or fits the buffer, ends in ".qz3d" and holds one ':' before its file part.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/object/qzModelStreamComponent.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 4096) return 0;
    const size_t split = data[0] % size;
    const std::string pak(reinterpret_cast<const char*>(data + 1), split ? split - 1 : 0);
    const std::string rest(reinterpret_cast<const char*>(data + (split ? split : 1)),
                           size - (split ? split : 1));
    // Names are C strings.
    const std::string name = rest.substr(0, rest.find('\0'));
    qzModelStreamComponent component;
    component.SetPakName(pak.substr(0, pak.find('\0')).c_str());
    for (size_t outSize : {size_t(1), size_t(16), size_t(qzModelStreamComponent::kPathMax)}) {
        char out[qzModelStreamComponent::kPathMax + 1];
        memset(out, 0x7F, sizeof out);
        const bool built = component.BuildModelPath(name.c_str(), out, outSize);
        if (out[qzModelStreamComponent::kPathMax] != 0x7F) abort();
        const size_t length = strnlen(out, outSize);
        if (length >= outSize) abort();
        if (!built) {
            if (length != 0) abort();
            continue;
        }
        if (length < 5 || strcmp(out + length - 5, ".qz3d") != 0 || !strchr(out, ':')) abort();
    }
    return 0;
}
