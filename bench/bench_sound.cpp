// The mixer: 64 looping stereo voices at the device rate mixed into one 48 kHz stereo buffer, against
// SDL_MixAudioFormat mixing the same 64 buffers into the same buffer.
#include <SDL.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench/qzBench.h"
#include "sys/sound/sound.h"
#include "tools/qzSoundProjectWriter.h"

namespace {

constexpr int kVoices = 64;
constexpr int kFrames = 1024;
// One second at 48 kHz. It must stay larger than kFrames, as the SDL loop takes a remainder by
// their difference.
constexpr int kSourceFrames = 48000;

// Each voice has its own pitch, from 110 Hz for voice 0 to 551 Hz for voice 63. Whole-number
// pitches fit whole cycles into the one second, so the loop joins smoothly. The mono tone is then
// copied to both interleaved channels.
std::vector<int16_t> VoiceSamples(int voice) {
    std::vector<int16_t> mono =
        MakeToneSamples(110.0 + 7.0 * voice, double(kSourceFrames) / 48000, 48000, 3000);
    std::vector<int16_t> stereo(mono.size() * 2);
    for (size_t i = 0; i < mono.size(); ++i) stereo[2 * i] = stereo[2 * i + 1] = mono[i];
    return stereo;
}

void SoundMix64Voices(benchmark::State& state) {
    sys::sound::ProjectDef project;
    project.categories = {{"master", -1, 1.0f}};
    project.groups = {{"g", -1}};
    for (int v = 0; v < kVoices; ++v) {
        sys::sound::EventDef e;
        // All the events share this name, so they are fetched below by their index instead.
        e.name = "V";
        e.flags = sys::sound::kEventFlag_Loop;
        e.channels = 2;
        e.rate = 48000;
        e.samples = VoiceSamples(v);
        project.events.push_back(std::move(e));
    }
    auto bytes = WriteSoundProject(project);
    sys::sound::EventSystem system;
    system.Init(256, sys::sound::kOutput_Manual, 48000);
    system.Load(bytes.data(), bytes.size());
    for (int v = 0; v < kVoices; ++v) {
        sys::sound::Event* e = nullptr;
        system.GetEventBySystemId(v, sys::sound::kMode_Instance, &e);
        // Half volume matches the SDL_MIX_MAXVOLUME / 2 given to SDL, so both sides scale their
        // samples.
        e->SetVolume(0.5f);
        e->Start();
    }
    std::vector<int16_t> out(kFrames * 2);
    for (auto _ : state) {
        system.Mix(out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(SoundMix64Voices);

void SoundMix64VoicesSdl(benchmark::State& state) {
    std::vector<std::vector<int16_t>> voices;
    for (int v = 0; v < kVoices; ++v) voices.push_back(VoiceSamples(v));
    std::vector<int16_t> out(kFrames * 2);
    size_t at = 0;
    for (auto _ : state) {
        // SDL adds into the destination, so the previous buffer has to be cleared first, and that
        // counts in the time.
        memset(out.data(), 0, out.size() * 2);
        for (int v = 0; v < kVoices; ++v)
            SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()),
                               reinterpret_cast<const Uint8*>(voices[size_t(v)].data() + at * 2),
                               AUDIO_S16SYS, kFrames * 4, SDL_MIX_MAXVOLUME / 2);
        // The remainder keeps at + kFrames within the source: after 46080 comes 47104 % 46976 =
        // 128, not a read past the end.
        at = (at + kFrames) % (kSourceFrames - kFrames);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(SoundMix64VoicesSdl);

} // namespace

// Both sides mix 1024 frames per iteration, so their times compare directly: the mixer may take at
// most 23% of SDL's.
QZ_FIGURE(soundMix, "sound-mix-64-voices-vs-sdl", "SoundMix64Voices", "SoundMix64VoicesSdl", "<=0.23",
          "SDL_MixAudioFormat");
