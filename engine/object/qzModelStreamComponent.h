// The component that hosts the model streamer: it updates the models it owns as children, builds
// model file names from its pak name, and polls the background loader that fetches the streamer's
// model files. Engine thread, except the loader's own thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/object/qzComponent.h"
#include "engine/object/qzModelStreamLoader.h"
#include "engine/object/qzModelStreamer.h"

class qzModelStreamComponent : public qzComponent {
    QZ_OBJECT_CLASS(qzModelStreamComponent, qzComponent, qzClassId::qzModelStreamComponent)

public:
    static constexpr size_t kPathMax = 128;

    qzModelStreamComponent();
    // threadedLoader false: the loader works only when RunOne is called (tests).
    explicit qzModelStreamComponent(bool threadedLoader);
    // Deletes the children, then the loader (its thread stopped), then the streamer.
    ~qzModelStreamComponent() override;

    // Slot 10: polls the loader once it is active, then every child's update.
    void Update(float step) override;

    // A name without ':' becomes "pak:name.qz3d"; then a pak part ending in "_env" loses it and the
    // file part keeps what comes before its '.', and ".qz3d" follows; otherwise the name up to and
    // including the '.' of its file part, then "qz3d" (".qz3d" appended when there is no '.'). False,
    // with out empty, for no name or a result that does not fit outSize bytes.
    bool BuildModelPath(const char* name, char* out, size_t outSize) const;

    // Owned children, deleted with the component.
    void AddChild(qzComponent* child) { m_children.push_back(child); }
    const std::vector<qzComponent*>& Children() const { return m_children; }

    void SetPakName(const char* pak) { m_pakName = pak ? pak : ""; }
    const std::string& PakName() const { return m_pakName; }
    qzModelStreamer& Streamer() { return m_streamer; }
    qzModelStreamLoader& Loader() { return m_loader; }
    // Model files asked of the loader and not yet taken; the streamer stops loading above
    // kMaxPendingLoads.
    uint32_t PendingLoads() const { return m_loader.Pending(); }

private:
    std::string m_pakName;
    std::vector<qzComponent*> m_children;
    qzModelStreamer m_streamer;
    qzModelStreamLoader m_loader; // goes before the streamer
};
