// The mailbox of an object that level scripts command: the event posted for its script object id is
// read in the frame after it was posted and sets its state, moves it toward a point, shows or hides
// it, or answers a ping. Arrivals and pings are answered with the same two words.
#pragma once

class GameEntity;

// How an object answers its events. The bosses the level script stages keep an entered state, turn
// on a plain state change that asks for it, arrive within a taller box (4 speeds above the point, any
// distance below) and jump to the point of a walk at speed 0 keeping their state; id 0 is no mailbox.
enum class ScriptEventRules { kObject, kBoss };

// Acts on the entity's visible event, if any, once: a frozen world leaves it visible for many frames.
// Nothing without a room flag table.
void HandleScriptEvent(GameEntity& entity, ScriptEventRules rules = ScriptEventRules::kObject);
