// Outline fonts for the text tests: the system's Inconsolata and DejaVu Sans read into a resource manager
// installed as the engine's service, glyph textures made on the recording fake device, and every font
// and queued glyph texture released at the end.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/qzServices.h"
#include "engine/render/qzGpuReleaseList.h"
#include "engine/resource/qzResourceHandle.h"
#include "engine/resource/qzResourceManager.h"
#include "engine/text/qzFont.h"
#include "tests/engine/render/RenderTestSupport.h"

namespace font_test {

constexpr const char* kInconsolataPath = "/usr/share/fonts/truetype/inconsolata/Inconsolata.otf";
constexpr const char* kDejaVuPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kInconsolata = "_fonts:inconsolata.otf";
constexpr const char* kDejaVu = "_fonts:dejavusans.ttf";

inline std::vector<uint8_t> ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs and empties both per-frame release lists (no GPU worker runs in these tests).
inline uint32_t RunReleaseLists() {
    uint32_t count = 0;
    for (uint32_t i = 0; i < 2; ++i) {
        count += qzGpuReleaseList::Get(i).Run();
        qzGpuReleaseList::Get(i).Rewind();
    }
    return count;
}

class FontFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(device.created);
        device.device.Publish();
        qzServices::Set(qzServices::kSlot_ResourceManager, &resources);
        ASSERT_TRUE(AddFile(kInconsolata, ReadFile(kInconsolataPath))) << kInconsolataPath;
        ASSERT_TRUE(AddFile(kDejaVu, ReadFile(kDejaVuPath))) << kDejaVuPath;
    }
    void TearDown() override {
        qzFont::ReleaseAll();
        RunReleaseLists();
        for (qzResourceHandle* handle : handles) resources.Release(handle);
        qzServices::ClearIf(qzServices::kSlot_ResourceManager, &resources);
        device.device.Unpublish();
    }

    // Registers bytes under a resource name, as a loaded pak would.
    bool AddFile(const char* name, std::vector<uint8_t> bytes) {
        if (bytes.empty()) return false;
        files.push_back(std::move(bytes));
        qzResourceHandle* handle =
            resources.Acquire(name, files.back().data(), uint32_t(files.back().size()));
        if (handle) handles.push_back(handle);
        return handle != nullptr;
    }

    render_test::FakeRenderDevice device;
    qzResourceManager resources;
    std::vector<std::vector<uint8_t>> files;
    std::vector<qzResourceHandle*> handles;
};

} // namespace font_test
