#include "engine/render/qzTexture.h"

#include "engine/render/qzRenderDevice.h"

void qzTexture::FinishUpload() {
    if (IsReady() || sys::AtomicLoad(decodePending) != 0) return;
    qzRenderDevice* device = qzRenderDevice::Instance();
    if (!device || !stagingTexture || !deviceTexture) return;
    stagingTexture->UnlockRect(0);
    device->Device()->UpdateTexture(stagingTexture, deviceTexture);
    stagingTexture->Release();
    stagingTexture = nullptr;
    sys::AtomicStore(ready, uint8_t(1));
}

void qzTexture::ReleaseTextures() {
    if (deviceTexture) deviceTexture->Release();
    if (stagingTexture) stagingTexture->Release();
    deviceTexture = nullptr;
    stagingTexture = nullptr;
}
