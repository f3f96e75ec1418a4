// Calls back once a resource has loaded, then removes and deletes itself. A future attached to a
// handle that is loaded already fires while it is being attached.
#pragma once

#include "engine/object/qzComponent.h"

struct qzResourceHandle;

class qzFuture : public qzComponent {
    QZ_OBJECT_CLASS(qzFuture, qzComponent, qzClassId::qzFuture)

public:
    using Callback = void (*)(void* userData);

    qzFuture() = default;
    // Takes over one reference of handle (released with the future).
    qzFuture(qzResourceHandle* handle, Callback callback, void* userData);
    // Releases the handle through the resource manager.
    ~qzFuture() override;

    // Slot 10: once the handle is loaded, the callback runs with the user data and the future leaves
    // its owner and deletes itself; nothing may touch it afterwards.
    void Update(float step) override;
    // Slot 13: Update(0) at once.
    void OnAttach() override;

    // Takes over one reference of handle, releasing the one held before.
    void SetHandle(qzResourceHandle* handle);
    void SetCallback(Callback callback, void* userData) {
        m_callback = callback;
        m_userData = userData;
    }
    qzResourceHandle* GetHandle() const { return m_handle; }

private:
    qzResourceHandle* m_handle = nullptr;
    Callback m_callback = nullptr;
    void* m_userData = nullptr;
};
