// Arbitrary bytes as "sound.fev". A project either is refused or loads and plays: every event starts,
// mixes and ends without reading outside its samples.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "sys/sound/sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sys::sound::EventSystem system;
    system.Init(8, sys::sound::kOutput_Manual, 44100);
    if (!system.Load(data, size)) return 0;
    const int events = system.NumEvents();
    for (int id = 0; id < events && id < 32; ++id) {
        sys::sound::Event* e = nullptr;
        if (system.GetEventBySystemId(id, sys::sound::kMode_Instance, &e) != sys::sound::kOk || !e) abort();
        if (e->Group() < 0 || e->Group() >= system.NumGroups()) abort();
        e->Start();
    }
    for (int i = 0; i < system.NumCategories(); ++i)
        if (system.CategoryParent(i) >= i) abort();
    std::vector<int16_t> out(2 * 512);
    for (int piece = 0; piece < 4; ++piece) {
        system.Mix(out.data(), 512);
        system.Update();
    }
    return 0;
}
