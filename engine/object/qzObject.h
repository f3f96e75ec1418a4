// The root of every engine object: states, scene trees, placed world objects, UI nodes, components.
//
// Each class has a fixed class id (qzClassIds.h). GetTypeId answers it and IsA(id) is true for it
// and for the ids of every base; all type tests in the engine go through IsA. The virtual operations
// keep one slot order through the whole hierarchy (slot numbers are given beside each declaration):
// derived classes append their own operations after their base's last slot and never reorder them.
// qzComponent and qzGameObject each continue from slot 10.
//
// A class declares its id, is-a test and size with QZ_OBJECT_CLASS at the top of its body. A class
// that shares its base's id (a variant with other operations) uses QZ_OBJECT_CLASS_SHARED_ID, which
// still answers its own size: a game object tells the components that lie inside its own memory from
// the ones it owns by that size.
//
// Objects are made by the factory (qzObjectFactory.h) and live on the engine thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/object/qzClassIds.h"

#define QZ_OBJECT_CLASS(Class, Base, Id)                                                                     \
public:                                                                                                      \
    static constexpr uint32_t kClassId = Id;                                                                 \
    uint32_t GetTypeId() const override {                                                                    \
        return kClassId;                                                                                     \
    }                                                                                                        \
    bool IsA(uint32_t classId) const override {                                                              \
        return classId == kClassId || Base::IsA(classId);                                                    \
    }                                                                                                        \
    size_t GetObjectSize() const override {                                                                  \
        return sizeof(Class);                                                                                \
    }

#define QZ_OBJECT_CLASS_SHARED_ID(Class)                                                                     \
public:                                                                                                      \
    size_t GetObjectSize() const override {                                                                  \
        return sizeof(Class);                                                                                \
    }

class qzObject {
public:
    static constexpr uint32_t kClassId = qzClassId::qzObject;

    qzObject() = default;
    qzObject(const qzObject&) = delete;
    qzObject& operator=(const qzObject&) = delete;

    // Slot 0: the class's own id.
    virtual uint32_t GetTypeId() const { return kClassId; }
    // Slot 1: true for the class's own id and the ids of its bases, nearest first.
    virtual bool IsA(uint32_t classId) const { return classId == kClassId; }
    // Slot 2: copies the fields the class knows from a descriptor record (qzDescriptorRecords.h).
    virtual void ApplyDescriptor(const void* record);
    // Slot 3: writes those fields back into a record of the class.
    virtual void FillDescriptor(void* record);
    // Slot 4: runs once at creation, after the record is applied (record may be null). Objects
    // created in here are not started at once: the outer object's StartTree starts them.
    virtual void OnCreate(const void* record);
    // Slot 5: the size of the object's class in bytes.
    virtual size_t GetObjectSize() const { return sizeof(qzObject); }
    // Slot 6.
    virtual ~qzObject();
    // Slot 7.
    virtual void Start();
    // Slot 8: kept free; no class uses it.
    virtual void Reserved8();
    // Slot 9: starts the object and whatever it holds; here only Start.
    virtual void StartTree();
};
