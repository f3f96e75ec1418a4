// The built-in action classes by group: each group's file adds its makers to the machine's table.
#pragma once

#include <array>

#include "game/script/ScriptMachine.h"

using ScriptActionTable = std::array<ScriptMachine::ActionMaker, ScriptMachine::kActionTypes>;

template <typename T>
ScriptAction* MakeScriptAction(EnvBase* env, LevelScript* script, const LevelObjectRecord& record) {
    return new T(env, script, record);
}

// The class T (with its kType) for its type.
template <typename T> void AddScriptAction(ScriptActionTable& table) {
    table[T::kType - ScriptMachine::kFirstActionType] = &MakeScriptAction<T>;
}

// Rect, actor and level-byte triggers and waits, timers, the countdown and the room-entry script.
void AddTriggerActions(ScriptActionTable& table);
// Flags, level bytes, gems, items, the shop, the save point and the progress table.
void AddStateActions(ScriptActionTable& table);
// Camera, fade, music, sound and water.
void AddPresentationActions(ScriptActionTable& table);
// Conversations, script ends and jumps, player control, transitions and actor commands.
void AddStoryActions(ScriptActionTable& table);
