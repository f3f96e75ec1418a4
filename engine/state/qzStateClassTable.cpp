// The engine states the factory makes: one row per class, with the record its ApplyDescriptor reads.
// They join the engine's own classes before main.
#include "engine/object/qzDescriptorRecords.h"
#include "engine/object/qzObjectFactory.h"
#include "engine/state/ServerWorld.h"
#include "engine/state/qzBlankWorld.h"
#include "engine/state/qzProfileActivationState.h"
#include "engine/state/qzQuitScreen.h"
#include "engine/state/qzStateManager.h"
#include "engine/state/qzStdWorld.h"
#include "engine/state/qzWaitState.h"

namespace {

constexpr qzObjectClass kStateClasses[] = {
    {qzClassId::qzWaitState, "qzWaitState", &qzMakeObject<qzWaitState>, sizeof(qzWorldRecord)},
    {qzClassId::qzBlankWorld, "qzBlankWorld", &qzMakeObject<qzBlankWorld>, sizeof(qzWorldRecord)},
    {qzClassId::qzProfileActivationState, "qzProfileActivationState", &qzMakeObject<qzProfileActivationState>,
     sizeof(qzWorldRecord)},
    {qzClassId::qzStdWorld, "qzStdWorld", &qzMakeObject<qzStdWorld>, sizeof(qzWorldRecord)},
    {qzClassId::qzQuitScreen, "qzQuitScreen", &qzMakeObject<qzQuitScreen>, sizeof(qzWorldRecord)},
    {qzClassId::ServerWorld, "ServerWorld", &qzMakeObject<ServerWorld>, sizeof(qzWorldRecord)},
};

} // namespace

void qzInstallEngineStateClasses() {
    qzSetEngineStateClasses(kStateClasses);
}
