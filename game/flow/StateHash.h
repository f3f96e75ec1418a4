// A 64-bit hash of what the game plays: the progress block, the heroine's form, state, position and
// health, and every live entity's type, position and state in list order. Two runs of one route print
// the same hashes on the same frames in every build, or they did not play the same game.
#pragma once

#include <cstdint>
#include <string>

class EnvBase;

class StateHash {
public:
    // FNV-1a over bytes, in the order they are fed.
    class Hasher {
    public:
        void Bytes(const void* data, size_t size);
        void Word(uint32_t value); // little-endian, whatever the host
        uint64_t Value() const { return m_value; }

    private:
        uint64_t m_value = 0xcbf29ce484222325ull;
    };

    // The progress block alone when no level runs.
    static uint64_t Of(const EnvBase* env);
    // "StateHash: frame F hash HHHHHHHHHHHHHHHH" with its newline.
    static std::string Line(uint32_t frame, uint64_t hash);
    // Makes Log the scripted input's hash handler.
    static void Install();
    static void Log(uint32_t frame);
};
