/*
 * Stores a step's actions in order and deletes them; a refused one stays the caller's to delete.
 */
#include "game/script/ScriptKeyFrame.h"

#include "game/script/ScriptAction.h"

ScriptKeyFrame::~ScriptKeyFrame() {
    for (ScriptAction*& action : actions) {
        delete action;
        action = nullptr;
    }
}

bool ScriptKeyFrame::Add(ScriptAction* action) {
    if (count >= kMaxActions) return false;
    actions[count++] = action;
    return true;
}
