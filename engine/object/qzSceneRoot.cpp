/*
 * Owns the root entity from construction to destruction and wraps each frame's walk in a push and
 * a pop of the identity transform. The purge runs after the root entity's update has returned, so
 * it does not delete entities in the middle of that walk.
 */
#include "engine/object/qzSceneRoot.h"

#include "engine/object/qzEntity.h"
#include "engine/object/qzObjectFactory.h"
#include "engine/render/qzTransformStack.h"

namespace {

constexpr int kRootStack = qzTransformStack::kSceneStack;

} // namespace

qzSceneRoot::qzSceneRoot() {
    qzObject* root = qzCreateObject(qzClassId::qzEntity, nullptr, nullptr);
    // The class is checked before the cast; on a mismatch the object is deleted and the root stays
    // null, which Update and the destructor both allow for.
    if (root && root->IsA(qzClassId::qzEntity))
        m_rootEntity = static_cast<qzEntity*>(root);
    else
        delete root;
}

qzSceneRoot::~qzSceneRoot() {
    m_transform = nullptr;
    DestroyComponentChunk(&m_slots);
    m_componentCount = 0;
    m_nextFreeSlot = 0;
    if (qzEntity* root = m_rootEntity) {
        // Cleared first, so RootEntity() already answers null while the root is being removed.
        m_rootEntity = nullptr;
        root->OnRemove();
        delete root;
    }
    if (auto* list = static_cast<qzIntrusiveList<qzSceneRoot>*>(const_cast<void*>(m_worldLink.owner)))
        list->Unlink(&m_worldLink);
}

void qzSceneRoot::Update(float step) {
    // Each frame's walk starts from an empty stack, whatever a previous walk left on it.
    while (qzTransformStack::Depth(kRootStack) >= 0) qzTransformStack::Pop(kRootStack);
    qzTransformStack::Push({}, kIdentityQuat, {1.0f, 1.0f, 1.0f}, 0, kRootStack);

    UpdateComponents(step);
    // The next link is read after the child's update, so a child's link must stay valid until that
    // update returns.
    for (qzListLink<qzGameObject>* link = m_children.head; link; link = link->next) link->item->Update(step);
    if (m_rootEntity) {
        m_rootEntity->Update(step);
        PurgeDestroyed(m_rootEntity);
    }
    qzTransformStack::Pop(kRootStack);
}

void qzSceneRoot::Reserved18() {}

bool qzSceneRoot::Reserved19() {
    return true;
}

void qzSceneRoot::Reserved20(uint32_t) {}

void qzSceneRoot::Reserved21(uint32_t) {}
