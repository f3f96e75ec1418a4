/*
 * Maps a class id to the stored size and reference kind of its records, and reads or sets the
 * 4-byte references inside a record. The lookup walks one constant table and keeps no other state.
 * The two reference functions only turn a byte offset into a field address and leave the encoding
 * to the narrow-reference helpers. They know nothing of the record's class, so the caller has to
 * pair the offset with a class that has a reference there.
 */
#include "engine/object/qzDescriptorRecords.h"

#include "engine/object/qzClassIds.h"
#include "engine/resource/qzRelocation.h"

namespace {

using enum qzRecordReferences;
namespace id = qzClassId;

// Size for the classes whose record is accepted as the two header words alone, 8 bytes with no
// body after them.
constexpr uint32_t kHeader = sizeof(qzDescriptorRecord);

// A class needs a row of its own here before the lookup can find it, even when it shares a struct
// with another class, as qzRope shares the 64 bytes of qzWorldObjectRecord. Name is valid only for
// records with the name at byte 8; the world-object records get this by starting with a
// qzEntityRecord. NameAndPath also needs the path reference at byte 88, which only
// qzPathCombatObjectRecord declares.
constexpr qzDescriptorLayout kLayouts[] = {
    // Named classes: game objects, entities, worlds and their states, world objects, models, UI nodes.
    {id::qzGameObject, sizeof(qzGameObjectRecord), Name},
    {id::qzEntity, sizeof(qzEntityRecord), Name},
    {id::qzEntityVariant, sizeof(qzEntityRecord), Name},
    {id::qzWorld, sizeof(qzWorldRecord), Name},
    {id::qzWaitState, sizeof(qzWorldRecord), Name},
    {id::qzBlankWorld, sizeof(qzWorldRecord), Name},
    {id::qzProfileActivationState, sizeof(qzWorldRecord), Name},
    {id::qzStdWorld, sizeof(qzWorldRecord), Name},
    {id::qzQuitScreen, sizeof(qzWorldRecord), Name},
    {id::qzWorldObject, sizeof(qzWorldObjectRecord), Name},
    {id::qzRope, sizeof(qzWorldObjectRecord), Name},
    {id::qzPickup, sizeof(qzWorldObjectRecord), Name},
    {id::qzCombatObject, sizeof(qzWorldObjectRecord), Name},
    {id::qzDirectionalLight0, sizeof(qzLightObjectRecord), Name},
    {id::qzDirectionalLight1, sizeof(qzLightObjectRecord), Name},
    {id::qzMarkerObject, sizeof(qzLightObjectRecord), Name},
    {id::qzAmbientLight, sizeof(qzAmbientLightRecord), Name},
    {id::qzScrollerObject, sizeof(qzScrollerObjectRecord), Name},
    {id::qzLightVolumeObject, sizeof(qzLightVolumeObjectRecord), Name},
    {id::qzNamePairObject, sizeof(qzNamePairObjectRecord), Name},
    {id::qzPulsingLight, sizeof(qzPulsingLightRecord), Name},
    {id::qzScriptTrigger, sizeof(qzScriptTriggerRecord), Name},
    {id::qzNamedLocator, sizeof(qzNamedLocatorRecord), Name},
    {id::qzCameraLayerObject, sizeof(qzCameraLayerObjectRecord), Name},
    {id::qzPathCombatObject, sizeof(qzPathCombatObjectRecord), NameAndPath},
    {id::qzModel, sizeof(qzModelRecord), Name},
    {id::qzUINode, sizeof(qzGameObjectRecord), Name},
    {id::qzUIGroup, sizeof(qzGameObjectRecord), Name},
    {id::qzUIRadioGroup, sizeof(qzGameObjectRecord), Name},
    {id::qzUIRadialGroup, sizeof(qzGameObjectRecord), Name},
    {id::qzUIButton, sizeof(qzGameObjectRecord), Name},
    {id::qzUISlider, sizeof(qzGameObjectRecord), Name},
    {id::qzUIRadioButton, sizeof(qzGameObjectRecord), Name},
    {id::qzUIDynamicButton, sizeof(qzGameObjectRecord), Name},

    // Components: their records hold no references.
    {id::qzTransformComponent, sizeof(qzTransformComponentRecord), None},
    {id::qzPhysicsActor, sizeof(qzTransformComponentRecord), None},
    {id::qzPhysicsCharacter, sizeof(qzTransformComponentRecord), None},
    {id::qzContactDirection, kHeader, None},
    {id::qzAttackComponent, kHeader, None},
    {id::qzDefenseComponent, kHeader, None},
    {id::qzShapeComponent, kHeader, None},
    {id::qzModelStreamComponent, kHeader, None},
    {id::qzFuture, kHeader, None},
    {id::qzModelFuture, kHeader, None},
    {id::qzObjectSpawnComponent, sizeof(qzObjectSpawnComponentRecord), None},
    {id::qzEntitySpawner, sizeof(qzEntitySpawnerRecord), None},
    {id::qzDataComponent, kHeader, None},
    {id::qzMultiAnim, kHeader, None},
    {id::qzTween, kHeader, None},
    {id::qzFollowComponent, kHeader, None},
    {id::qzLightComponent, kHeader, None},
    {id::qzLayerLink, sizeof(qzLayerLinkRecord), None},
    {id::qzAnimInstance, kHeader, None},
    {id::qzScriptedComponent, sizeof(qzScriptedComponentRecord), None},
    {id::qzSoundEmitter, kHeader, None},
    {id::qzMoviePlayer, kHeader, None},
    {id::qzTextComponent, kHeader, None},
    {id::qzShadowedTextComponent, kHeader, None},
    {id::qzUIScaleComponent, kHeader, None},
    {id::qzUITranslateComponent, kHeader, None},
    {id::qzUIFadeComponent, kHeader, None},
    {id::qzComponent, kHeader, None},
    {id::qzPhysicsComponent, sizeof(qzTransformComponentRecord), None},
    {id::qzCollisionQuerySet, kHeader, None},
    {id::qzCamera, kHeader, None},
    {id::qzParticleEmitterBase, kHeader, None},
    {id::qzContactResponder, kHeader, None},

    // Classes the files may describe that this program does not make.
    {0x3df36f19u, kHeader, None},
    {0x478a90dbu, kHeader, None},
    {0x5a5fe368u, kHeader, None},
    {0x72b6bdafu, kHeader, None},
    {0x740010e6u, kHeader, None},
    {0x81a0f2a3u, kHeader, None},
    {0xb1887f7fu, kHeader, None},
    {0xcd91150bu, kHeader, None},
};

} // namespace

// Matches the exact id and does not fall back to a base class. The scan runs from the front, so
// the first row would win if an id stood in the table twice. The result points into the constant
// table: it stays valid for the whole run and is not the caller's to free.
const qzDescriptorLayout* qzFindDescriptorLayout(uint32_t classId) {
    for (const qzDescriptorLayout& layout : kLayouts)
        if (layout.classId == classId) return &layout;
    // A class without a row, such as qzEffectComponent, ends here, so callers must test for null
    // before they use the size.
    return nullptr;
}

// The cast to bytes makes the offset count bytes. Nothing checks that a reference is stored there:
// byte 8 of a qzTransformComponentRecord is position[0], and its float bits would be read as a
// reference.
const void* qzRecordReference(const void* record, size_t offset) {
    return qzReadNarrowRef(static_cast<const uint8_t*>(record) + offset);
}

// What is stored depends on the distance from the field to the target, so record and text may be
// moved together but not apart. With a 12-byte qzGameObjectRecord and its text right behind it,
// the field is at byte 8 and the text at byte 12, 4 bytes further on.
bool qzSetRecordReference(void* record, size_t offset, const void* target) {
    return qzWriteNarrowRef(static_cast<uint8_t*>(record) + offset, target);
}
