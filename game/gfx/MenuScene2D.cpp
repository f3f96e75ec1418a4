/*
 * Steps and shakes an owned camera and scrolls, draws and finally deletes a list of layers; the
 * shake is put on in the update and taken off after the draw.
 */
#include "game/gfx/MenuScene2D.h"

MenuScene2D::~MenuScene2D() {
    camera.reset();
    layers.DeleteAll();
}

void MenuScene2D::UpdateCamera() {
    if (camera) camera->Step();
}

void MenuScene2D::ApplyCameraShake() {
    if (camera) camera->ApplyShake();
}

void MenuScene2D::UpdateLate() {
    // Without a camera, as after DetachCamera, the layers are not scrolled.
    if (!camera) return;
    for (LayerEntity2D* layer = layers.head; layer; layer = layer->next) layer->UpdateScroll(*camera);
}

void MenuScene2D::DrawLayers() {
    for (LayerEntity2D* layer = layers.head; layer; layer = layer->next)
        if (layer->visible) layer->Draw();
}

void MenuScene2D::EndDraw() {
    if (camera) camera->RemoveShake();
}
