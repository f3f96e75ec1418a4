// Writes the shader pak "_qzshadersdx9.pak": one file per shader (Direct3D 9 shader bytecode, assembled
// from our shader assembly sources with MojoShader) and the list "_qzshadersdx9:initstrings.bin", which
// names the vertex and the pixel shader of each of the shader table's 808 slots in slot order (each
// name one length byte counting the terminating zero, the characters, the zero).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class qzShaderPakWriter {
public:
    static constexpr uint32_t kSlotCount = 808;
    static constexpr const char* kPakFileName = "_qzshadersdx9.pak";
    static constexpr const char* kPakPrefix = "_qzshadersdx9:";
    static constexpr const char* kListName = "_qzshadersdx9:initstrings.bin";

    using Defines = std::vector<std::pair<std::string, std::string>>;

    // Assembles shader assembly text (MojoShader's preprocessor runs first, with defines) into
    // bytecode. Vertex shaders (a fileName ending in ".vsh") may address the whole constant file
    // relatively (c25[a0.x]). False with the assembler's messages in *error.
    static bool Assemble(const std::string& fileName, const std::string& source, const Defines& defines,
                         std::vector<uint8_t>* bytecode, std::string* error);

    // Adds a file to the pak as "_qzshadersdx9:" + name; a name added before keeps its first bytes.
    void AddShader(const std::string& name, std::vector<uint8_t> bytecode);
    bool HasShader(const std::string& name) const { return m_shaders.count(name) != 0; }
    size_t ShaderCount() const { return m_shaders.size(); }
    // Names the slot's shaders; the names are resource names ("_qzshadersdx9:sprite.vso"). Slots left
    // unnamed carry two empty names.
    void SetSlot(uint32_t slot, const std::string& vertexName, const std::string& pixelName);
    const std::pair<std::string, std::string>& Slot(uint32_t slot) const { return m_slots.at(slot); }

    // Assembles every shader of the game from the sources in sourceFolder (tools/shaders) and names
    // the shaders of all 808 slots: each lookup's valid combinations get their variant, the fixed
    // slots their pairs, every other slot the plain pair. False with a message in *error.
    bool AddStandardShaders(const std::string& sourceFolder, std::string* error);

    // Names one plain pair (a position transform and a flat colour) in every slot: the least pak a
    // renderer loads, for tests. False only when the assembler is missing.
    bool AddPlainShaders();

    std::vector<uint8_t> InitStrings() const;
    // The pak's bytes (empty when a name does not fit the pak).
    std::vector<uint8_t> Write() const;
    bool WriteFile(const char* path) const;

private:
    // Assembles sourceFolder/file with defines as shader name, once.
    bool Build(const std::string& sourceFolder, const std::string& file, const Defines& defines,
               const std::string& name, std::string* error);
    // Builds both shaders and names them in the slot; a slot named twice differently is an error.
    bool Assign(uint32_t slot, const std::string& vertexName, const std::string& pixelName,
                std::string* error);

    std::map<std::string, std::vector<uint8_t>> m_shaders;
    std::vector<std::pair<std::string, std::string>> m_slots{kSlotCount};
    std::vector<bool> m_assigned = std::vector<bool>(kSlotCount, false);
};
