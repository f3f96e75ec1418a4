// The mailbox of an object that level scripts command: the event posted for its script object id is
// read in the frame after it was posted and sets its state, moves it toward a point, shows or hides
// it, or answers a ping. Arrivals and pings are answered with the same two words.
#pragma once

class GameEntity;

// Acts on the entity's visible event, if any; nothing without a room flag table.
void HandleScriptEvent(GameEntity& entity);
