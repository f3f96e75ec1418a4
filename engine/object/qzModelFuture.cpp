#include "engine/object/qzModelFuture.h"

#include "engine/core/qzServices.h"
#include "engine/object/qzModel.h"
#include "engine/resource/qzResourceHandle.h"
#include "engine/resource/qzResourceManager.h"

qzModelFuture::qzModelFuture(const qzModel& model, Callback callback, void* userData)
    : qzFuture(nullptr, callback, userData) {
    const qzResourceHandle* held = model.Resource();
    qzResourceManager* resources = qzServices::ResourceManager();
    if (!held || !held->name || !resources) return;
    // The same name finds the model's handle and counts one more reference to it.
    SetHandle(resources->Acquire(held->name));
}
