// The script globals the engine itself sets and reads (the pointer's "sensitivity" among them), kept by
// the host until a script state holds them. Any thread.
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
