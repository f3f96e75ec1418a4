#include "game/script/ScriptActionGroups.h"

void AddStoryActions(ScriptActionTable& table) {
    (void)table;
}
