#include "game/script/ScriptActionGroups.h"

void AddPresentationActions(ScriptActionTable& table) {
    (void)table;
}
