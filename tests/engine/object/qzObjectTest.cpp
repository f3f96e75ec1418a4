/*
 * Checks how objects report their class and what state they are in when newly made. A table gives
 * each class a maker, its expected id and size and the ids of its bases; one test makes every
 * entry and asks it about every id in kAllIds, so that a wrong yes shows up as well as a missing
 * base. The small user-interface classes give that test a deep chain and a class that shares its
 * base's id. The other tests build a plain component or game object and read its defaults.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "engine/object/qzComponent.h"
#include "engine/object/qzDataComponent.h"
#include "engine/object/qzGameObject.h"
#include "engine/object/qzObject.h"
#include "engine/object/qzTransformComponent.h"

namespace {

namespace id = qzClassId;

// A user-interface chain as the UI builds it on the object model, and a variant that shares its id.
class UINode : public qzGameObject {
    // The macro takes the class, its base and its id; IsA then answers true for this id and for
    // those of the bases.
    QZ_OBJECT_CLASS(UINode, qzGameObject, id::qzUINode)
};
class UIButton : public UINode {
    QZ_OBJECT_CLASS(UIButton, UINode, id::qzUIButton)
};
class UIRadioButton : public UIButton {
    QZ_OBJECT_CLASS(UIRadioButton, UIButton, id::qzUIRadioButton)
};
class UINodeVariant : public UINode {
    // Gives no id of its own, so the variant reports UINode's id and IsA cannot tell the two
    // apart.
    QZ_OBJECT_CLASS_SHARED_ID(UINodeVariant)

public:
    // Makes the variant larger than UINode, so that GetObjectSize has to report the variant's own
    // size although the id is shared.
    uint32_t extra[5] = {};
};

// An id in this list that a case does not name is expected to answer false, so a new id has to be
// added here to be checked against the classes.
constexpr uint32_t kAllIds[] = {
    id::qzObject,
    id::qzComponent,
    id::qzGameObject,
    id::qzEntity,
    id::qzEntityVariant,
    id::qzWorld,
    id::qzWaitState,
    id::qzBlankWorld,
    id::qzProfileActivationState,
    id::qzStdWorld,
    id::qzQuitScreen,
    id::TestWorld,
    id::MovieWorld,
    id::ServerWorld,
    id::qzWorldObject,
    id::qzScriptTrigger,
    id::qzPulsingLight,
    id::qzNamedLocator,
    id::qzMarkerObject,
    id::qzNamePairObject,
    id::qzDirectionalLight0,
    id::qzDirectionalLight1,
    id::qzAmbientLight,
    id::qzCombatObject,
    id::qzPathCombatObject,
    id::qzCameraLayerObject,
    id::qzRope,
    id::qzScrollerObject,
    id::qzLightVolumeObject,
    id::qzPickup,
    id::qzTransformComponent,
    id::qzPhysicsComponent,
    id::qzPhysicsActor,
    id::qzPhysicsCharacter,
    id::qzContactDirection,
    id::qzContactResponder,
    id::qzAttackComponent,
    id::qzCollisionQuerySet,
    id::qzDefenseComponent,
    id::qzShapeComponent,
    id::qzModel,
    id::qzModelStreamComponent,
    id::qzFuture,
    id::qzModelFuture,
    id::qzObjectSpawnComponent,
    id::qzEntitySpawner,
    id::qzDataComponent,
    id::qzMultiAnim,
    id::qzTween,
    id::qzFollowComponent,
    id::qzLightComponent,
    id::qzLayerLink,
    id::qzCamera,
    id::qzAnimInstance,
    id::qzParticleEmitterBase,
    id::qzScriptedComponent,
    id::qzSoundEmitter,
    id::qzMoviePlayer,
    id::qzTextComponent,
    id::qzShadowedTextComponent,
    id::qzUIScaleComponent,
    id::qzUITranslateComponent,
    id::qzUIFadeComponent,
    id::qzUINode,
    id::qzUIGroup,
    id::qzUIRadioGroup,
    id::qzUIRadialGroup,
    id::qzUIButton,
    id::qzUISlider,
    id::qzUIRadioButton,
    id::qzUIDynamicButton,
};

struct ClassCase {
    const char* name;
    std::function<qzObject*()> make;
    size_t size;
    uint32_t typeId;
    std::vector<uint32_t> isA; // own id, then the bases
};

// The maker hands out a new object that the caller must delete. The size comes from the type
// itself, so it follows changes to the class.
template <typename T> ClassCase Case(const char* name, uint32_t typeId, std::vector<uint32_t> isA) {
    return {name, [] { return new T; }, sizeof(T), typeId, std::move(isA)};
}

TEST(qzObject, ClassIdsAndIsAOverEveryKnownId) {
    const ClassCase cases[] = {
        Case<qzObject>("qzObject", id::qzObject, {id::qzObject}),
        Case<qzComponent>("qzComponent", id::qzComponent, {id::qzComponent, id::qzObject}),
        Case<qzGameObject>("qzGameObject", id::qzGameObject, {id::qzGameObject, id::qzObject}),
        Case<qzTransformComponent>("qzTransformComponent", id::qzTransformComponent,
                                   {id::qzTransformComponent, id::qzComponent, id::qzObject}),
        Case<qzDataComponent>("qzDataComponent", id::qzDataComponent,
                              {id::qzDataComponent, id::qzComponent, id::qzObject}),
        Case<UIRadioButton>(
            "radio button", id::qzUIRadioButton,
            {id::qzUIRadioButton, id::qzUIButton, id::qzUINode, id::qzGameObject, id::qzObject}),
        Case<UINodeVariant>("node variant", id::qzUINode, {id::qzUINode, id::qzGameObject, id::qzObject}),
    };
    for (const ClassCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<qzObject> object(c.make());
        EXPECT_EQ(object->GetTypeId(), c.typeId);
        EXPECT_EQ(object->GetObjectSize(), c.size);
        for (uint32_t classId : kAllIds) {
            // For the radio button five ids of the list must match; qzUIRadioGroup must not,
            // however close its name.
            const bool expected = std::find(c.isA.begin(), c.isA.end(), classId) != c.isA.end();
            EXPECT_EQ(object->IsA(classId), expected) << std::hex << classId;
        }
        EXPECT_FALSE(object->IsA(0x12345678u));
    }
}

TEST(qzObject, StartTreeOfAPlainObjectOrComponentIsItsStart) {
    // The local struct only counts calls; StartTree on such a component has to come down to
    // exactly one Start.
    struct Counting : qzComponent {
        void Start() override { ++starts; }
        int starts = 0;
    } component;
    component.StartTree();
    EXPECT_EQ(component.starts, 1);
}

TEST(qzComponent, StartsDetachedWithTheDefaultGroupMask) {
    qzComponent component;
    EXPECT_EQ(component.GetOwner(), nullptr);
    EXPECT_EQ(component.GetOwnerSlot(), nullptr);
    EXPECT_EQ(component.GetGroupMask(), 7u);
    EXPECT_EQ(component.GetUpdateGroup(), -1);
    // Setting replaces the mask: 0x30 is expected, where adding to the default 7 would give 0x37.
    component.SetGroupMask(0x30);
    EXPECT_EQ(component.GetGroupMask(), 0x30u);
}

TEST(qzGameObject, StartsUnnamedWithNoParentNoComponentsAndFlagsZero) {
    qzGameObject object;
    EXPECT_EQ(object.GetId(), -1);
    EXPECT_EQ(object.GetInheritFlags(), 0u);
    EXPECT_EQ(object.GetFlags(), 0u);
    // The name is an empty string and not null, which EXPECT_STREQ tells apart.
    EXPECT_STREQ(object.GetName(), "");
    EXPECT_EQ(object.GetParent(), nullptr);
    EXPECT_EQ(object.GetComponentCount(), 0u);
    // Capacity counts slots and not components, so a new object has 7 with none of them filled.
    EXPECT_EQ(object.GetSlotCapacity(), 7u);
    EXPECT_EQ(object.GetTransformComponent(), nullptr);
}

} // namespace
