// Ties its owner to a parallax layer of the engine's layer table: a world object whose layer has an
// offset or a position draws its components where the layer puts it (qzWorldObject::UpdateComponents).
#pragma once

#include <cstdint>

#include "engine/object/qzComponent.h"

class qzLayerTable;
struct qzLayerRecord;

class qzLayerLink : public qzComponent {
    QZ_OBJECT_CLASS(qzLayerLink, qzComponent, qzClassId::qzLayerLink)

public:
    qzLayerLink();
    explicit qzLayerLink(int32_t layerIndex);

    // Slot 2: the layer index of a qzLayerLinkRecord.
    void ApplyDescriptor(const void* record) override;
    // Slot 3: writes it back.
    void FillDescriptor(void* record) override;

    int32_t GetLayerIndex() const { return m_layerIndex; }
    void SetLayerIndex(int32_t index) { m_layerIndex = index; }
    // The layer's record, or null when the table does not hold the layer.
    const qzLayerRecord* FindLayer() const;

private:
    int32_t m_layerIndex = -1;
    const qzLayerTable* m_table;
};
