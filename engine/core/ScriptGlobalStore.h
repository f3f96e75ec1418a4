// The script globals the engine itself sets and reads (the pointer's "sensitivity" among them), kept by
// the host while no script state holds them. Any thread while there is no script state; the engine
// thread while there is one.
#pragma once

void SetScriptGlobalNumber(const char* name, double value);
// Removes the global: it reads as not a number from then on.
void ClearScriptGlobal(const char* name);
// False, leaving value alone, when the global is missing or not a number.
bool GetScriptGlobalNumber(const char* name, double* value);

// The global "sensitivity" (the pointer's motion scale); 0 when it is not a number.
float GetScriptSensitivity();
void SetScriptSensitivity(double value);
// Drops every global (the script host's Close, with its state).
void ClearScriptGlobals();

// While a script state exists the host installs these, and the globals above are that state's own:
// what scripts assign is what the engine reads. get returns false when the global is not a number (nor
// a string that converts); set with a null value clears the global. Null restores the store's table.
struct ScriptGlobalBackend {
    bool (*get)(const char* name, double* value);
    void (*set)(const char* name, const double* value);
};
void SetScriptGlobalBackend(const ScriptGlobalBackend* backend);
