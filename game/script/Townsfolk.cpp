/*
 * Registers the townsfolk classes with the entity factory by name; Install and Uninstall walk the
 * same table, so a further class needs only a row there.
 */
#include "game/script/Townsfolk.h"

#include "game/script/NpcGorvo.h"
#include "game/script/ScriptedNpc.h"
#include "game/script/TownsfolkNpc.h"
#include "game/world/EntityFactory.h"

namespace {
struct Class {
    const char* name;
    EntityConstructor construct;
};
constexpr Class kTownsfolkClasses[] = {{"ScriptedNpc", &ScriptedNpc::Construct},
                              {"TownsfolkNpc", &TownsfolkNpc::Construct},
                              {"NpcGorvo", &NpcGorvo::Construct}};
} // namespace

void Townsfolk::Install() {
    for (const Class& c : kTownsfolkClasses) EntityFactory::Register(c.name, c.construct);
}

void Townsfolk::Uninstall() {
    for (const Class& c : kTownsfolkClasses) EntityFactory::Register(c.name, nullptr);
}
