// The fixed 32-bit class ids of the engine's objects. Descriptor records and the state table store
// them, so they never change. Several classes share one id (cameras, particle emitters, UI node
// variants, the scene root, the screen transition): they answer with their base's id.
#pragma once

#include <cstdint>

namespace qzClassId {

// The ids are compile-time constants, and inline gives each one a single definition across all
// translation units that include this header. Callers pass an id to IsA, FindComponent or
// FindComponents and then use static_cast on the answer, so two classes may share an id only where
// that cast holds for both. The values follow no order, so an id can be added to any group without
// moving the others.
inline constexpr uint32_t qzObject = 0xb05554d6u;
inline constexpr uint32_t qzComponent = 0xe2e39500u;
inline constexpr uint32_t qzGameObject = 0x37e7a238u;

// Entities and worlds.
inline constexpr uint32_t qzEntity = 0xf9ef6cbfu;
inline constexpr uint32_t qzEntityVariant = 0x722513efu;
inline constexpr uint32_t qzWorld = 0x10548d01u;
inline constexpr uint32_t qzWaitState = 0x54eed2b0u;
inline constexpr uint32_t qzBlankWorld = 0xd3f40768u;
inline constexpr uint32_t qzProfileActivationState = 0xf7edc84du;
inline constexpr uint32_t qzStdWorld = 0x14042c73u;
inline constexpr uint32_t qzQuitScreen = 0xfa43d3d3u;
inline constexpr uint32_t TestWorld = 0x245ce62fu;
inline constexpr uint32_t MovieWorld = 0x7cb1b244u;
inline constexpr uint32_t ServerWorld = 0x01cb4a41u;

// World objects.
inline constexpr uint32_t qzWorldObject = 0x0ccc18deu;
inline constexpr uint32_t qzScriptTrigger = 0x8fb6abf8u;
inline constexpr uint32_t qzPulsingLight = 0x05a5c44eu;
inline constexpr uint32_t qzNamedLocator = 0x935cd616u;
inline constexpr uint32_t qzMarkerObject = 0x62c11e5fu;
inline constexpr uint32_t qzNamePairObject = 0x845442d5u;
inline constexpr uint32_t qzDirectionalLight0 = 0x5051366cu;
inline constexpr uint32_t qzDirectionalLight1 = 0xe93424aau;
inline constexpr uint32_t qzAmbientLight = 0xe16bf0afu;
// Checked before a hit's source or the owner of a touched actor is cast to qzCombatObject. An
// owner that does not answer to it receives no hit.
inline constexpr uint32_t qzCombatObject = 0xb5d415bau;
inline constexpr uint32_t qzPathCombatObject = 0x8c56c490u;
// QZ_OBJECT_CLASS in the class's header ties this id to the class and its base.
inline constexpr uint32_t qzCameraLayerObject = 0xd3b9ff3du;
inline constexpr uint32_t qzRope = 0x36dc2290u;
inline constexpr uint32_t qzScrollerObject = 0x5a81a693u;
inline constexpr uint32_t qzLightVolumeObject = 0x5f010c47u;
inline constexpr uint32_t qzPickup = 0x26da99ddu;

// Components.
inline constexpr uint32_t qzTransformComponent = 0x3eed73a2u;
// qzCombatObject::Body accepts the object's transform body only if it answers to this id. Any
// other body counts as no physics body, and freezing and carried movement are then skipped.
inline constexpr uint32_t qzPhysicsComponent = 0x94016c32u;
inline constexpr uint32_t qzPhysicsActor = 0x1ed84ad9u;
inline constexpr uint32_t qzPhysicsCharacter = 0xbbd38efau;
inline constexpr uint32_t qzContactDirection = 0xe51f2600u;
inline constexpr uint32_t qzContactResponder = 0xe5e974abu;
inline constexpr uint32_t qzAttackComponent = 0x5d970166u;
inline constexpr uint32_t qzCollisionQuerySet = 0x875e5df7u;
// An actor can be hit only if its container answers to this id; the same component remembers hit
// ids so that a repeat is refused.
inline constexpr uint32_t qzDefenseComponent = 0x99d27c6au;
inline constexpr uint32_t qzShapeComponent = 0x37bc84e4u;
// RemoveEffects collects components by this id and casts each one found to qzEffectComponent.
inline constexpr uint32_t qzEffectComponent = 0x81a0f2a3u;
// Looked for slot by slot on the first applied hit, and checked again before each call to the
// listener.
inline constexpr uint32_t qzHitListenerComponent = 0xcd91150bu;
inline constexpr uint32_t qzModel = 0x1a9a521au;
inline constexpr uint32_t qzModelStreamComponent = 0xa084635du;
inline constexpr uint32_t qzFuture = 0x3a23eb45u;
inline constexpr uint32_t qzModelFuture = 0x5d179c0eu;
inline constexpr uint32_t qzObjectSpawnComponent = 0xa9561d2fu;
inline constexpr uint32_t qzEntitySpawner = 0x6ae9cd7eu;
inline constexpr uint32_t qzDataComponent = 0x61b6de1bu;
inline constexpr uint32_t qzMultiAnim = 0x3a716fc5u;
inline constexpr uint32_t qzTween = 0xa5357f8du;
inline constexpr uint32_t qzFollowComponent = 0xdabcb4b0u;
inline constexpr uint32_t qzLightComponent = 0x75b9bb16u;
inline constexpr uint32_t qzLayerLink = 0xa18a010bu;
inline constexpr uint32_t qzCamera = 0x2a38dc99u;
// Used to find the object's animation, whose clock is set back for a stun.
inline constexpr uint32_t qzAnimInstance = 0x7a54e53du;
inline constexpr uint32_t qzParticleEmitterBase = 0xcc59425au;
inline constexpr uint32_t qzScriptedComponent = 0x59090487u;
inline constexpr uint32_t qzSoundEmitter = 0xc515cb1au;
inline constexpr uint32_t qzMoviePlayer = 0xc26b3e28u;
inline constexpr uint32_t qzTextComponent = 0xbdb53a72u;
inline constexpr uint32_t qzShadowedTextComponent = 0x67919e2fu;
inline constexpr uint32_t qzUIScaleComponent = 0x71be4bbeu;
inline constexpr uint32_t qzUITranslateComponent = 0xf8ef45e1u;
inline constexpr uint32_t qzUIFadeComponent = 0xc8cbb621u;

// User-interface nodes.
inline constexpr uint32_t qzUINode = 0x04eb6e67u;
inline constexpr uint32_t qzUIGroup = 0x07789df1u;
inline constexpr uint32_t qzUIRadioGroup = 0xc75a1225u;
inline constexpr uint32_t qzUIRadialGroup = 0xb8b0fd08u;
inline constexpr uint32_t qzUIButton = 0x7f7a0ed6u;
inline constexpr uint32_t qzUISlider = 0xc79201f1u;
inline constexpr uint32_t qzUIRadioButton = 0xd6d1903du;
inline constexpr uint32_t qzUIDynamicButton = 0x1b280de1u;

} // namespace qzClassId
