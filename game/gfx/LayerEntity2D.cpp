/*
 * Keeps layers in a doubly linked list that owns whatever is appended.
 */
#include "game/gfx/LayerEntity2D.h"

void ObjectList2D::Append(LayerEntity2D* layer) {
    layer->prev = tail;
    layer->next = nullptr;
    if (tail)
        tail->next = layer;
    else
        head = layer;
    tail = layer;
    ++count;
}

void ObjectList2D::DeleteAll() {
    LayerEntity2D* layer = head;
    // Emptied first, so the list never points at a layer already deleted.
    head = tail = nullptr;
    count = 0;
    while (layer) {
        LayerEntity2D* next = layer->next;
        delete layer;
        layer = next;
    }
}

LayerEntity2D* ObjectList2D::GetAt(uint32_t n) const {
    LayerEntity2D* layer = head;
    // The byte cast wraps n: 257 gives the second layer.
    for (uint8_t i = 0; i < uint8_t(n) && layer; ++i) layer = layer->next;
    return layer;
}
