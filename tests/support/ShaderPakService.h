// Installs a resource manager holding the least shader pak (one plain pair in every slot) as the engine's
// resource-manager service for the lifetime of the object, so that a render thread started by a test
// can load its shaders.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/qzServices.h"
#include "engine/resource/qzResourceManager.h"
#include "tools/qzShaderPakWriter.h"

class ShaderPakService {
public:
    ShaderPakService() {
        qzShaderPakWriter writer;
        writer.AddPlainShaders();
        m_pak = writer.Write();
        m_handle = m_resources.Acquire(qzShaderPakWriter::kPakFileName, m_pak.data(), uint32_t(m_pak.size()));
        qzServices::Set(qzServices::kSlot_ResourceManager, &m_resources);
    }
    ~ShaderPakService() {
        qzServices::ClearIf(qzServices::kSlot_ResourceManager, &m_resources);
        m_resources.Release(m_handle);
    }
    ShaderPakService(const ShaderPakService&) = delete;
    ShaderPakService& operator=(const ShaderPakService&) = delete;

private:
    qzResourceManager m_resources;
    std::vector<uint8_t> m_pak;
    qzResourceHandle* m_handle = nullptr;
};
