// The 2D light manager: the lights of the lit-scene layer and the light workers that shade them.
//
// Now: only its place in the engine's life (started by the boot, updated each frame, stopped by the
// shutdown). The light table, the lit-scene layer binding and the worker threads come with the 2D
// lights; until then there is no light to update and no worker to start.
#pragma once

class qzLightManager {
public:
    static void Start();
    static void Update();
    static void Stop();
    static bool IsStarted();
};
