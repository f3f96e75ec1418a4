/*
 * Polls a resource handle on each Update, and once on attach, until it reports loaded.
 */
#include "engine/object/qzFuture.h"

#include "engine/core/qzServices.h"
#include "engine/object/qzGameObject.h"
#include "engine/resource/qzResourceManager.h"

qzFuture::qzFuture(qzResourceHandle* handle, Callback callback, void* userData)
    : m_handle(handle), m_callback(callback), m_userData(userData) {}

qzFuture::~qzFuture() {
    SetHandle(nullptr);
}

void qzFuture::SetHandle(qzResourceHandle* handle) {
    // Without the inequality test, setting the same handle would release the reference still in
    // use.
    if (m_handle && m_handle != handle) {
        if (qzResourceManager* resources = qzServices::ResourceManager()) resources->Release(m_handle);
    }
    m_handle = handle;
}

void qzFuture::Update(float) {
    if (!m_handle || !m_handle->IsLoaded()) return;
    // Comes first: the handle is released only by the deletion below, so the resource is still
    // held here.
    if (m_callback) m_callback(m_userData);
    if (m_owner && m_attached) m_owner->RemoveComponent(this);
    delete this;
}

void qzFuture::OnAttach() {
    Update(0.0f);
}
