// The UI kit's classes that the object factory makes from their class ids.
#include "engine/object/qzDescriptorRecords.h"
#include "engine/object/qzObjectFactory.h"
#include "engine/ui/qzUIButton.h"
#include "engine/ui/qzUIDynamicButton.h"
#include "engine/ui/qzUIFadeComponent.h"
#include "engine/ui/qzUIGroup.h"
#include "engine/ui/qzUINode.h"
#include "engine/ui/qzUIRadialGroup.h"
#include "engine/ui/qzUIRadioButton.h"
#include "engine/ui/qzUIRadioGroup.h"
#include "engine/ui/qzUIRoot.h"
#include "engine/ui/qzUIScaleComponent.h"
#include "engine/ui/qzUISlider.h"
#include "engine/ui/qzUITranslateComponent.h"

namespace {

// Last field of each row below. Node rows take the size of the game object record, component rows
// that of the plain descriptor record, so a new row needs the size that matches its base class.
constexpr uint32_t kNodeRecord = sizeof(qzGameObjectRecord);
constexpr uint32_t kComponentRecord = sizeof(qzDescriptorRecord);

// Each row ties a class id to its name, the function that makes an instance and the record size.
// The id and the template argument must name the same class, or that id would make an object of
// another type.
const qzObjectClass kUIClasses[] = {
    {qzClassId::qzUINode, "qzUINode", &qzMakeObject<qzUINode>, kNodeRecord},
    {qzClassId::qzUIGroup, "qzUIGroup", &qzMakeObject<qzUIGroup>, kNodeRecord},
    {qzClassId::qzUIRadioGroup, "qzUIRadioGroup", &qzMakeObject<qzUIRadioGroup>, kNodeRecord},
    {qzClassId::qzUIRadialGroup, "qzUIRadialGroup", &qzMakeObject<qzUIRadialGroup>, kNodeRecord},
    {qzClassId::qzUIButton, "qzUIButton", &qzMakeObject<qzUIButton>, kNodeRecord},
    {qzClassId::qzUIRadioButton, "qzUIRadioButton", &qzMakeObject<qzUIRadioButton>, kNodeRecord},
    {qzClassId::qzUISlider, "qzUISlider", &qzMakeObject<qzUISlider>, kNodeRecord},
    {qzClassId::qzUIDynamicButton, "qzUIDynamicButton", &qzMakeObject<qzUIDynamicButton>, kNodeRecord},
    {qzClassId::qzUITranslateComponent, "qzUITranslateComponent", &qzMakeObject<qzUITranslateComponent>,
     kComponentRecord},
    {qzClassId::qzUIScaleComponent, "qzUIScaleComponent", &qzMakeObject<qzUIScaleComponent>,
     kComponentRecord},
    {qzClassId::qzUIFadeComponent, "qzUIFadeComponent", &qzMakeObject<qzUIFadeComponent>, kComponentRecord},
};

} // namespace

bool qzUI::RegisterClasses() {
    bool all = true;
    // The call stands left of && so that it runs even after a failure: if the third of the eleven
    // rows fails, the other eight are still registered and the result is false.
    for (const qzObjectClass& objectClass : kUIClasses) all = qzRegisterObjectClass(objectClass) && all;
    return all;
}
