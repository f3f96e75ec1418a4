// Shared pieces of the render-layer tests: a renderable that notes where it was drawn and leaves a draw
// record carrying its id in the stream, a stream reader, and a fixture that sets the render list up and
// takes it down again.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/render/qzCamera.h"
#include "engine/render/qzDefaultCamera.h"
#include "engine/render/qzRenderContext.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzRenderable.h"

namespace layer_test {

struct DrawNote {
    int id;
    uint32_t layerBit;
    const qzCamera* camera;
    bool operator==(const DrawNote&) const = default;
};

class NoteRenderable : public qzRenderable {
public:
    explicit NoteRenderable(int id, std::vector<DrawNote>* notes = nullptr, uint32_t flags = 0)
        : qzRenderable(flags), m_id(id), m_notes(notes) {}

    // A draw record whose start vertex is the id.
    void Draw(qzRenderLayer& layer, qzRenderContext& context) override {
        if (m_notes) m_notes->push_back({m_id, layer.Bit(), layer.GetCamera()});
        context.WriteDraw(4, static_cast<uint32_t>(m_id), 1);
    }

    // World translation and a box of the given half extents around it.
    void Place(const Vec3& position, const Vec3& half = {1.0f, 1.0f, 1.0f}) {
        Matrix4 m;
        m.SetIdentity();
        m.m[0][3] = position.x;
        m.m[1][3] = position.y;
        m.m[2][3] = position.z;
        SetWorldMatrix(m);
        SetLocalBounds({{}, half});
    }

    int Id() const { return m_id; }

private:
    int m_id;
    std::vector<DrawNote>* m_notes;
};

struct Record {
    uint32_t code;
    const uint8_t* at;
    template <class T> T As() const {
        T record;
        std::memcpy(&record, at, sizeof(T));
        return record;
    }
};

// The records of a stream in order; an unreadable one ends the list with code 0xFFFFFFFF.
inline std::vector<Record> Records(const qzRenderContext& context) {
    std::vector<Record> records;
    for (const uint8_t* at = context.Start(); at < context.Cursor();) {
        const uint32_t size = qzCommandRecordSize(at, uint32_t(context.Cursor() - at));
        if (size == 0) {
            records.push_back({0xFFFFFFFFu, at});
            break;
        }
        uint32_t code;
        std::memcpy(&code, at, 4);
        records.push_back({code, at});
        at += size;
    }
    return records;
}

inline std::vector<uint32_t> Codes(const qzRenderContext& context) {
    std::vector<uint32_t> codes;
    for (const Record& r : Records(context)) codes.push_back(r.code);
    return codes;
}

// The ids of the draw records (code 23) in stream order.
inline std::vector<int> DrawnIds(const qzRenderContext& context) {
    std::vector<int> ids;
    for (const Record& r : Records(context))
        if (r.code == kCmd_Draw) ids.push_back(static_cast<int>(r.As<qzCmdDraw>().startVertex));
    return ids;
}

// The render list set up as at boot; taken down and the default camera restored afterwards.
class RenderListTest : public ::testing::Test {
protected:
    void SetUp() override {
        qzRenderList::FreeLayerPools();
        qzRenderList::Init();
    }
    void TearDown() override {
        qzRenderList::FreeLayerPools();
        qzRenderList::RequestStereo(false);
        qzDefaultCamera::Get().Init();
    }

    static qzRenderLayer& Layer(uint32_t bit) { return *qzRenderList::Layer(bit); }
};

} // namespace layer_test
