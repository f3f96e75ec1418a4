/*
 * Turns a ProjectDef into the bytes of a sound project, and builds such a definition with a test
 * tone for each cue. WriteSoundProject sends its fields through Out, which only appends, so the
 * order of the calls is the file layout. MakeCueProject takes its names from the cue table and its
 * audio from MakeToneSamples; its result is ready to hand to WriteSoundProject.
 */
#include "tools/qzSoundProjectWriter.h"

#include <cmath>
#include <cstring>
#include <string>

#include "engine/sound/SoundCueTable.h"

namespace {

struct Out {
    std::vector<uint8_t> bytes;
    void U8(uint8_t v) { bytes.push_back(v); }
    void U16(uint16_t v) {
        U8(uint8_t(v));
        U8(uint8_t(v >> 8));
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) U8(uint8_t(v >> (8 * i)));
    }
    // Goes through the bit pattern, so 1.0f becomes 0x3F800000 and is stored as 00 00 80 3F.
    void F32(float f) {
        uint32_t v;
        memcpy(&v, &f, 4);
        U32(v);
    }
    // The length is cut to 16 bits and the same cut limits the characters copied, so the two agree
    // for any name: 65537 characters give length 1 and one character.
    void Name(const std::string& s) {
        U16(uint16_t(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.begin() + uint16_t(s.size()));
    }
};

} // namespace

std::vector<uint8_t> WriteSoundProject(const sys::sound::ProjectDef& project) {
    Out o;
    o.U32(sys::sound::kProjectMagic);
    o.U32(sys::sound::kProjectVersion);
    o.U32(uint32_t(project.categories.size()));
    o.U32(uint32_t(project.groups.size()));
    o.U32(uint32_t(project.events.size()));
    for (const auto& c : project.categories) {
        o.Name(c.name);
        // A parent of -1 becomes 0xFFFFFFFF, which reads back as -1 in an i32.
        o.U32(uint32_t(c.parent));
        o.F32(c.volume);
    }
    for (const auto& g : project.groups) {
        o.Name(g.name);
        o.U32(uint32_t(g.parent));
    }
    for (const auto& e : project.events) {
        o.Name(e.name);
        o.U32(uint32_t(e.group));
        o.U32(uint32_t(e.category));
        o.U8(e.flags);
        o.F32(e.volume);
        o.U32(e.maxInstances);
        o.U32(uint32_t(e.syncPointsMs.size()));
        for (uint32_t s : e.syncPointsMs) o.U32(s);
        o.U16(e.channels);
        o.U32(e.rate);
        // Counts frames, not samples: 9600 interleaved stereo samples are 4800 frames. Zero
        // channels divide by 1.
        o.U32(uint32_t(e.samples.size() / (e.channels ? e.channels : 1)));
        for (int16_t s : e.samples) o.U16(uint16_t(s));
    }
    return o.bytes;
}

std::vector<int16_t> MakeToneSamples(double frequency, double seconds, uint32_t rate, int amplitude) {
    size_t frames = size_t(seconds * rate);
    std::vector<int16_t> out(frames);
    for (size_t i = 0; i < frames; ++i)
        out[i] = int16_t(std::lround(amplitude * std::sin(2.0 * M_PI * frequency * double(i) / rate)));
    return out;
}

sys::sound::ProjectDef MakeCueProject(uint32_t framesPerCue, uint32_t maxInstances) {
    sys::sound::ProjectDef p;
    p.categories = {{"master", -1, 1.0f}, {"music", 0, 1.0f}, {"sfx", 0, 1.0f}};
    p.groups = {{"effects", -1}, {"music", -1}};
    for (int id = 0; id < SoundCueTable::kCount; ++id) {
        sys::sound::EventDef e;
        e.name = SoundCueTable::Name(id);
        const bool music = id >= SoundCueTable::kFirstMusic;
        const bool loop =
            music || e.name.find("AMBIENCE") != std::string::npos || e.name.find("LOOP") != std::string::npos;
        // Both numbers index the lists filled above, so reordering those lists means changing
        // these.
        e.group = music ? 1 : 0;
        e.category = music ? 1 : 2;
        e.flags = loop ? sys::sound::kEventFlag_Loop : 0;
        e.maxInstances = maxInstances;
        e.rate = 48000;
        const double seconds = double(framesPerCue) / 48000.0;
        // Steps of 4 Hz keep neighbouring cues apart: id 0 sounds at 200 Hz, id 10 at 240 Hz.
        e.samples = MakeToneSamples(200.0 + 4.0 * id, seconds, 48000, 8000);
        p.events.push_back(std::move(e));
    }
    return p;
}
