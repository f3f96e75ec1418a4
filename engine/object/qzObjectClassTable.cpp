// The engine's classes the factory makes, up to the object model: one row per class, with the record its
// ApplyDescriptor reads. The engine states' rows are the state layer's (qzStateClassTable.cpp).
#include "engine/object/qzAnimInstance.h"
#include "engine/object/qzCameraLayerObject.h"
#include "engine/object/qzCombatObject.h"
#include "engine/object/qzContactDirection.h"
#include "engine/object/qzDataComponent.h"
#include "engine/object/qzDescriptorRecords.h"
#include "engine/object/qzEntity.h"
#include "engine/object/qzEntitySpawner.h"
#include "engine/object/qzEntityVariant.h"
#include "engine/object/qzFollowComponent.h"
#include "engine/object/qzFuture.h"
#include "engine/object/qzGameObject.h"
#include "engine/object/qzLayerLink.h"
#include "engine/object/qzLightComponent.h"
#include "engine/object/qzLightVolumeObject.h"
#include "engine/object/qzModelFuture.h"
#include "engine/object/qzMultiAnim.h"
#include "engine/object/qzNamedLocator.h"
#include "engine/object/qzObjectFactory.h"
#include "engine/object/qzObjectSpawnComponent.h"
#include "engine/object/qzPathCombatObject.h"
#include "engine/object/qzPickup.h"
#include "engine/object/qzPulsingLight.h"
#include "engine/object/qzRope.h"
#include "engine/object/qzScrollerObject.h"
#include "engine/object/qzShadowedTextComponent.h"
#include "engine/object/qzSoundEmitter.h"
#include "engine/object/qzTextComponent.h"
#include "engine/object/qzPhysicsActor.h"
#include "engine/object/qzPhysicsCharacter.h"
#include "engine/object/qzTransformComponent.h"
#include "engine/object/qzTween.h"
#include "engine/object/qzWorld.h"
#include "engine/object/qzWorldObject.h"

namespace {

// Rows that use this size belong to classes listed with no record fields beyond the common header.
// The size-checked qzCreateObject still demands that many bytes for them, so even these classes
// refuse a record cut off inside its header.
constexpr uint32_t kRecordHeader = sizeof(qzDescriptorRecord);

// Each row ties an id to the qzMakeObject instance that constructs that class, and the name is
// what the factory's log lines print. The last column must cover everything the class's
// ApplyDescriptor reads: a value too small would let a short record pass the size check and be
// read beyond its end, while one too large would refuse good records. Several classes name another
// class's record because they read the same layout, as qzEntityVariant does with qzEntityRecord
// and qzPhysicsActor with qzTransformComponentRecord. When such a shared struct grows, the
// required size of each row that names it grows too.
constexpr qzObjectClass kClasses[] = {
    {qzClassId::qzObject, "qzObject", &qzMakeObject<qzObject>, kRecordHeader},
    {qzClassId::qzGameObject, "qzGameObject", &qzMakeObject<qzGameObject>, sizeof(qzGameObjectRecord)},
    {qzClassId::qzEntity, "qzEntity", &qzMakeObject<qzEntity>, sizeof(qzEntityRecord)},
    {qzClassId::qzEntityVariant, "qzEntityVariant", &qzMakeObject<qzEntityVariant>, sizeof(qzEntityRecord)},
    {qzClassId::qzWorld, "qzWorld", &qzMakeObject<qzWorld>, sizeof(qzWorldRecord)},
    {qzClassId::qzWorldObject, "qzWorldObject", &qzMakeObject<qzWorldObject>, sizeof(qzWorldObjectRecord)},
    {qzClassId::qzTransformComponent, "qzTransformComponent", &qzMakeObject<qzTransformComponent>,
     sizeof(qzTransformComponentRecord)},
    {qzClassId::qzPhysicsActor, "qzPhysicsActor", &qzMakeObject<qzPhysicsActor>,
     sizeof(qzTransformComponentRecord)},
    {qzClassId::qzPhysicsCharacter, "qzPhysicsCharacter", &qzMakeObject<qzPhysicsCharacter>,
     sizeof(qzTransformComponentRecord)},
    {qzClassId::qzDataComponent, "qzDataComponent", &qzMakeObject<qzDataComponent>, kRecordHeader},
    {qzClassId::qzTextComponent, "qzTextComponent", &qzMakeObject<qzTextComponent>, kRecordHeader},
    {qzClassId::qzShadowedTextComponent, "qzShadowedTextComponent", &qzMakeObject<qzShadowedTextComponent>,
     kRecordHeader},
    {qzClassId::qzContactDirection, "qzContactDirection", &qzMakeObject<qzContactDirection>, kRecordHeader},
    {qzClassId::qzLayerLink, "qzLayerLink", &qzMakeObject<qzLayerLink>, sizeof(qzLayerLinkRecord)},
    {qzClassId::qzAnimInstance, "qzAnimInstance", &qzMakeObject<qzAnimInstance>, kRecordHeader},
    {qzClassId::qzFuture, "qzFuture", &qzMakeObject<qzFuture>, kRecordHeader},
    {qzClassId::qzModelFuture, "qzModelFuture", &qzMakeObject<qzModelFuture>, kRecordHeader},
    {qzClassId::qzObjectSpawnComponent, "qzObjectSpawnComponent", &qzMakeObject<qzObjectSpawnComponent>,
     sizeof(qzObjectSpawnComponentRecord)},
    {qzClassId::qzEntitySpawner, "qzEntitySpawner", &qzMakeObject<qzEntitySpawner>,
     sizeof(qzEntitySpawnerRecord)},
    {qzClassId::qzLightComponent, "qzLightComponent", &qzMakeObject<qzLightComponent>, kRecordHeader},
    {qzClassId::qzPulsingLight, "qzPulsingLight", &qzMakeObject<qzPulsingLight>,
     sizeof(qzPulsingLightRecord)},
    {qzClassId::qzTween, "qzTween", &qzMakeObject<qzTween>, kRecordHeader},
    {qzClassId::qzFollowComponent, "qzFollowComponent", &qzMakeObject<qzFollowComponent>, kRecordHeader},
    {qzClassId::qzMultiAnim, "qzMultiAnim", &qzMakeObject<qzMultiAnim>, kRecordHeader},
    {qzClassId::qzNamedLocator, "qzNamedLocator", &qzMakeObject<qzNamedLocator>,
     sizeof(qzNamedLocatorRecord)},
    {qzClassId::qzSoundEmitter, "qzSoundEmitter", &qzMakeObject<qzSoundEmitter>, kRecordHeader},
    {qzClassId::qzCombatObject, "qzCombatObject", &qzMakeObject<qzCombatObject>, sizeof(qzWorldObjectRecord)},
    {qzClassId::qzPathCombatObject, "qzPathCombatObject", &qzMakeObject<qzPathCombatObject>,
     sizeof(qzPathCombatObjectRecord)},
    {qzClassId::qzPickup, "qzPickup", &qzMakeObject<qzPickup>, sizeof(qzWorldObjectRecord)},
    {qzClassId::qzRope, "qzRope", &qzMakeObject<qzRope>, sizeof(qzWorldObjectRecord)},
    {qzClassId::qzScrollerObject, "qzScrollerObject", &qzMakeObject<qzScrollerObject>,
     sizeof(qzScrollerObjectRecord)},
    {qzClassId::qzLightVolumeObject, "qzLightVolumeObject", &qzMakeObject<qzLightVolumeObject>,
     sizeof(qzLightVolumeObjectRecord)},
    {qzClassId::qzCameraLayerObject, "qzCameraLayerObject", &qzMakeObject<qzCameraLayerObject>,
     sizeof(qzCameraLayerObjectRecord)},
};

} // namespace

// The factory walks these rows from first to last and stops at the first matching id, so an id
// entered twice would answer with its earlier row only. An id listed here also makes
// qzRegisterObjectClass refuse the same id from a higher layer. A new engine class therefore needs
// an id that no layer above registers.
std::span<const qzObjectClass> qzEngineObjectClasses() {
    // The span takes its length from the array, so adding a row needs no separate count. It refers
    // to static storage and not to a copy, which keeps row pointers handed out by
    // qzFindObjectClass valid for the whole run.
    return kClasses;
}
