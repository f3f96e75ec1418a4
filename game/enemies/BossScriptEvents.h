// The mailbox of the bosses the level script stages: the event posted for the boss's script object id
// sets its state (fresh, or keeping an entered state), walks it to a point, shows or hides it, or is
// acknowledged. Arrivals and acknowledgements answer with the event's own two words.
#pragma once

class EnemyBase;

// Acts once on the boss's visible event, if any; nothing without a room flag table.
void HandleBossScriptEvent(EnemyBase& boss);
