// The engine's classes the factory makes: one row per class, with the record its ApplyDescriptor reads.
#include "engine/object/qzDataComponent.h"
#include "engine/object/qzDescriptorRecords.h"
#include "engine/object/qzEntity.h"
#include "engine/object/qzEntityVariant.h"
#include "engine/object/qzGameObject.h"
#include "engine/object/qzObjectFactory.h"
#include "engine/object/qzTransformComponent.h"
#include "engine/object/qzWorld.h"

namespace {

constexpr uint32_t kHeader = sizeof(qzDescriptorRecord);

constexpr qzObjectClass kClasses[] = {
    {qzClassId::qzObject, "qzObject", &qzMakeObject<qzObject>, kHeader},
    {qzClassId::qzGameObject, "qzGameObject", &qzMakeObject<qzGameObject>, sizeof(qzGameObjectRecord)},
    {qzClassId::qzEntity, "qzEntity", &qzMakeObject<qzEntity>, sizeof(qzEntityRecord)},
    {qzClassId::qzEntityVariant, "qzEntityVariant", &qzMakeObject<qzEntityVariant>, sizeof(qzEntityRecord)},
    {qzClassId::qzWorld, "qzWorld", &qzMakeObject<qzWorld>, sizeof(qzWorldRecord)},
    {qzClassId::qzTransformComponent, "qzTransformComponent", &qzMakeObject<qzTransformComponent>,
     sizeof(qzTransformComponentRecord)},
    {qzClassId::qzDataComponent, "qzDataComponent", &qzMakeObject<qzDataComponent>, kHeader},
};

} // namespace

std::span<const qzObjectClass> qzEngineObjectClasses() {
    return kClasses;
}
