/*
 * Supplies the functions through which the state manager, the engine services and the game tick
 * create states and objects. InstallGameStateFactories stores their addresses; from then on a
 * request by kind or type hash is answered with one of the game's classes or passed to the
 * engine's own factory.
 */
#include "game/flow/GameStateFactory.h"

#include <new>

#include "engine/core/qzEngineServices.h"
#include "engine/input/qzInputManager.h"
#include "engine/object/qzClassIds.h"
#include "engine/object/qzObjectFactory.h"
#include "engine/state/qzStateManager.h"
#include "game/flow/MovieWorld.h"
#include "game/flow/TestWorld.h"
#include "game/flow/WorldStateWrapper.h"
#include "game/ui/MenuEngine.h"
#include "game/world/GameTick.h"

namespace {

// The comma expression turns the void call into an initialiser, so it runs during static
// initialisation.
[[maybe_unused]] const bool g_factoriesInstalled = (InstallGameStateFactories(), true);

std::unique_ptr<GameStateObject> MakeWorldState(int32_t state) {
    return std::make_unique<WorldStateWrapper>(uint32_t(state));
}

// A failed allocation gives an empty pointer here, while MakeWorldState throws.
std::unique_ptr<GameStateObject> MakeMenuState(uint8_t screenType) {
    return std::unique_ptr<GameStateObject>(new (std::nothrow) MenuEngine(screenType));
}

} // namespace

qzWorld* CreateGameStateByKind(uint32_t kind, const uint8_t* stateData) {
    switch (kind) {
    case kStateKind_Test:
        return new (std::nothrow) TestWorld(stateData);
    case kStateKind_Movie:
        return new (std::nothrow) MovieWorld(stateData);
    default:
        break;
    }
    qzWorld* world = CreateEngineStateByKind(kind, stateData);
    // Needs both a state that was really made and an input manager; the tick gets the address of
    // map 0.
    if (world && kind == kStateKind_ProfileActivation)
        if (qzInputManager* input = qzEngineServices::InputManager())
            GameTick::Get().SetInputMap(&input->Map(0));
    return world;
}

qzObject* CreateObjectByTypeHash(uint32_t typeHash, const void* descriptor, qzGameObject* parent) {
    if (qzObject* object = qzCreateObject(typeHash, parent, descriptor)) return object;
    qzObject* object = nullptr;
    switch (typeHash) {
    case qzClassId::TestWorld:
        object = new (std::nothrow) TestWorld();
        break;
    case qzClassId::MovieWorld:
        object = new (std::nothrow) MovieWorld();
        break;
    default:
        return nullptr;
    }
    // Only the two worlds made here are initialised; an object from the engine's factory has
    // already been returned above.
    if (object) qzInitObject(object, parent, descriptor);
    return object;
}

void InstallGameStateFactories() {
    qzStateManager::SetStateFactory(&CreateGameStateByKind);
    qzEngineServices::Get().createObjectByTypeHash = &CreateObjectByTypeHash;
    SetWorldStateMaker(&MakeWorldState);
    SetMenuStateMaker(&MakeMenuState);
}
