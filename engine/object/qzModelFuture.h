// A future for a model: calls back once the model's resource has loaded, then removes and deletes
// itself, as qzFuture does. Three words travel with it for whoever creates it.
#pragma once

#include <cstdint>

#include "engine/object/qzFuture.h"

class qzModel;

class qzModelFuture : public qzFuture {
    QZ_OBJECT_CLASS(qzModelFuture, qzFuture, qzClassId::qzModelFuture)

public:
    qzModelFuture() = default;
    // Takes over one reference of handle (released with the future).
    qzModelFuture(qzResourceHandle* handle, Callback callback, void* userData)
        : qzFuture(handle, callback, userData) {}
    // Takes a reference of its own to the model's resource; a model without one never fires.
    qzModelFuture(const qzModel& model, Callback callback, void* userData);

    // The creator's, untouched by the future.
    uintptr_t words[3] = {};
};
