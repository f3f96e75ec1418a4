#include "game/script/ScriptActionGroups.h"

void AddStateActions(ScriptActionTable& table) {
    (void)table;
}
