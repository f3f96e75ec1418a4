// Shared pieces of the renderer's tests: a render device over the recording fake device, and names for
// the fake's objects so expected call lines read the same in every run.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/qzRenderDevice.h"
#include "sys/gpu/FakeDevice.h"

namespace render_test {

inline qzRenderConfig Config480p() {
    qzRenderConfig config;
    config.word480p = true;
    return config;
}

// The object a creation line names ("CreateTexture(...) -> tex12" gives "tex12").
inline std::string MadeBy(const std::string& line) {
    const size_t arrow = line.rfind("-> ");
    return arrow == std::string::npos ? std::string() : line.substr(arrow + 3);
}

// line with every whole-word occurrence of name replaced by alias ("tex3" does not match in "tex37").
inline std::string ReplaceWord(const std::string& line, const std::string& name, const std::string& alias) {
    if (name.empty()) return line;
    auto isWord = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; };
    std::string out;
    size_t at = 0;
    for (size_t found; (found = line.find(name, at)) != std::string::npos; at = found + name.size()) {
        const bool starts = found == 0 || !isWord(line[found - 1]);
        const bool ends = found + name.size() == line.size() || !isWord(line[found + name.size()]);
        out += line.substr(at, found - at);
        out += starts && ends ? alias : name;
    }
    return out + line.substr(at);
}

// A render device created on this thread through the fake drivers.
class FakeRenderDevice {
public:
    explicit FakeRenderDevice(const qzRenderConfig& config = Config480p()) {
        sys::gpu::InstallFakeDrivers(&control);
        created = device.Create(config);
        fake = control.lastDevice;
        if (fake) {
            for (const std::string& line : fake->TakeCalls())
                if (line.rfind("CreateVertexDeclaration(", 0) == 0) formatDecls.push_back(MadeBy(line));
        }
    }
    ~FakeRenderDevice() {
        device.Release();
        sys::gpu::InstallFakeDrivers(nullptr);
    }
    FakeRenderDevice(const FakeRenderDevice&) = delete;
    FakeRenderDevice& operator=(const FakeRenderDevice&) = delete;

    // Calls since the last Take, with every aliased object name replaced by its alias.
    std::vector<std::string> Take() {
        std::vector<std::string> calls = fake->TakeCalls();
        for (std::string& line : calls)
            for (const auto& [name, alias] : aliases) line = ReplaceWord(line, name, alias);
        return calls;
    }
    // Names the object the last call created; returns the fake's name.
    std::string Alias(const std::string& alias) {
        std::vector<std::string> calls = fake->TakeCalls();
        std::string name = calls.empty() ? std::string() : MadeBy(calls.back());
        aliases.emplace_back(name, alias);
        return name;
    }

    sys::gpu::FakeControl control;
    qzRenderDevice device;
    bool created = false;
    sys::gpu::FakeDevice* fake = nullptr;
    std::vector<std::string> formatDecls; // the fake's names of the 34 format declarations
    std::vector<std::pair<std::string, std::string>> aliases;
};

} // namespace render_test
