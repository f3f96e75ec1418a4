/*
 * Keeps a layer index, copies it from and to descriptor records, and resolves it to a layer on
 * request.
 */
#include "engine/object/qzLayerLink.h"

#include <cstddef>

#include "engine/object/qzDescriptorRecords.h"
#include "engine/object/qzLayerTable.h"

// The index stays -1, which Find rejects, so FindLayer gives null until an index is set.
qzLayerLink::qzLayerLink() : m_table(&qzLayerTable::Get()) {}

qzLayerLink::qzLayerLink(int32_t layerIndex) : m_layerIndex(layerIndex), m_table(&qzLayerTable::Get()) {}

void qzLayerLink::ApplyDescriptor(const void* record) {
    m_layerIndex = qzReadRecord<qzLayerLinkRecord>(record).layerIndex;
}

void qzLayerLink::FillDescriptor(void* record) {
    qzWriteRecordField(record, offsetof(qzLayerLinkRecord, layerIndex), m_layerIndex);
}

const qzLayerRecord* qzLayerLink::FindLayer() const {
    return m_table ? m_table->Find(m_layerIndex) : nullptr;
}
