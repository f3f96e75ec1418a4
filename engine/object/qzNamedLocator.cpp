/*
 * Keeps started locators in one list shared by the program, searched by name, and handles the
 * model a locator may own. The order is SetModel and ApplyDescriptor, then Start, which registers
 * the locator and applies the record's values to the model, then AttachToRoot, which adds the
 * model as a component only once Start has marked it attached.
 */
#include "engine/object/qzNamedLocator.h"

#include <cstring>

#include "engine/object/qzDescriptorRecords.h"
#include "engine/core/qzLog.h"
#include "engine/object/qzEntity.h"
#include "engine/object/qzModel.h"
#include "engine/object/qzSceneRoot.h"

namespace {

qzIntrusiveList<qzNamedLocator>& Registry() {
    static qzIntrusiveList<qzNamedLocator> registry;
    return registry;
}

} // namespace

// Unlinking keeps later searches from reaching a dead locator. The model is removed as a component
// before it is deleted, and only if this locator is still its owner.
qzNamedLocator::~qzNamedLocator() {
    Registry().Unlink(&m_registryLink);
    if (m_model) {
        if (m_modelAdded && m_model->GetOwner() == this) RemoveComponent(m_model);
        delete m_model;
        m_model = nullptr;
    }
}

// On false the caller still owns the model.
bool qzNamedLocator::SetModel(qzModel* model) {
    if (!model || m_model || m_modelAttached) {
        qzPrintf("qzNamedLocator::SetModel(ERROR) : %s takes one model before it starts\n", m_locatorName);
        return false;
    }
    m_model = model;
    return true;
}

void qzNamedLocator::ApplyDescriptor(const void* record) {
    qzWorldObject::ApplyDescriptor(record);
    const auto r = qzReadRecord<qzNamedLocatorRecord>(record);
    m_flag = r.flagsA[0];
    memcpy(m_flagsA, r.flagsA, sizeof m_flagsA);
    memcpy(m_flagsB, r.flagsB, sizeof m_flagsB);
    m_keepNodeBit = r.keepNodeBit != 0;
    memcpy(m_parameters, r.parameters, sizeof m_parameters);
    memcpy(m_blend, r.blend, sizeof m_blend);
    memcpy(m_parametersB, r.parametersB, sizeof m_parametersB);
    memset(m_locatorName, 0, sizeof m_locatorName);
    const std::string_view name = qzRecordText(r.locatorName);
    // At most 31 characters are copied into the zeroed buffer, so the name stays terminated even
    // when the record's text fills its field.
    memcpy(m_locatorName, name.data(), name.size() < kNameSize ? name.size() : kNameSize - 1);
}

void qzNamedLocator::SetLocatorName(const char* name) {
    memset(m_locatorName, 0, sizeof m_locatorName);
    if (name) strncpy(m_locatorName, name, kNameSize - 1);
}

void qzNamedLocator::Start() {
    qzWorldObject::Start();
    SetId(kLocatorId);
    // The check keeps a second Start from linking the same node twice.
    if (!IsRegistered()) Registry().PushBack(&m_registryLink, this);
    if (!m_model) return;
    m_model->SetScroll(m_blend[0], m_blend[1]);
    if (!m_keepNodeBit) m_model->SetNodeBit2(true);
    m_modelAttached = true;
}

void qzNamedLocator::Update(float step) {
    qzEntity::Update(step);
}

void qzNamedLocator::AttachToRoot() {
    if (!m_attachedToRoot) {
        qzSceneRoot* sceneRoot = GetSceneRoot();
        qzEntity* root = sceneRoot ? sceneRoot->RootEntity() : nullptr;
        // Leaving here sets no flag, so a later call tries again once the scene has a root.
        if (!root || root == this) return;
        if (qzGameObject* parent = GetParent()) parent->RemoveChild(this);
        root->AddChild(this);
        m_attachedToRoot = true;
    }
    if (m_model && m_modelAttached && !m_modelAdded) m_modelAdded = AddComponent(m_model);
}

// Locators are searched in the order they started, so the earliest wins among equal names. The
// current name is compared, so a rename needs no new registration.
qzNamedLocator* FindNamedLocator(const char* name) {
    if (!name) return nullptr;
    for (qzListLink<qzNamedLocator>* link = Registry().head; link; link = link->next) {
        if (strcmp(link->item->m_locatorName, name) == 0) return link->item;
    }
    return nullptr;
}
