#include "game/script/ScriptActionGroups.h"

void AddTriggerActions(ScriptActionTable& table) {
    (void)table;
}
