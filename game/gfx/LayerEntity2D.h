// Drawable background layers of a 2D scene, kept in their own list: an offset, a parallax scale
// against the camera, a depth key and a transform.
#pragma once

#include <cstdint>

#include "game/core/Fixed.h"

class Camera2D;

class LayerEntity2D {
public:
    LayerEntity2D() = default;
    virtual ~LayerEntity2D() = default;
    LayerEntity2D(const LayerEntity2D&) = delete;
    LayerEntity2D& operator=(const LayerEntity2D&) = delete;

    virtual void Draw() = 0;
    virtual void LayerOp2() {}
    virtual void LayerOp3() {}
    virtual void LayerOp4() {}
    virtual void LayerOp5() {}
    virtual void RequestRebuild() {}
    virtual void UpdateScroll(const Camera2D& camera) { (void)camera; }

    uint8_t reserved = 0;
    FixedVec2 offset;
    FixedVec2 parallaxScale{kFixedOne, kFixedOne};
    uint8_t visible = 1;
    uint32_t depthKey = 127;
    FixedMat22 transform;
    uint32_t layerFlags = 0;
    FixedVec2 scroll;
    uint8_t followsCamera = 1;
    LayerEntity2D* prev = nullptr;
    LayerEntity2D* next = nullptr;
};

// The layers of a scene, owned by the list.
class ObjectList2D {
public:
    ObjectList2D() = default;
    ~ObjectList2D() { DeleteAll(); }
    ObjectList2D(const ObjectList2D&) = delete;
    ObjectList2D& operator=(const ObjectList2D&) = delete;

    void Append(LayerEntity2D* layer);
    void DeleteAll();
    // The n-th layer (n counted as a byte), or none past the end.
    LayerEntity2D* GetAt(uint32_t n) const;

    LayerEntity2D* head = nullptr;
    LayerEntity2D* tail = nullptr;
    uint32_t count = 0;
};
