// What the layers below the application frame need of the objects it owns (the engine object, the main
// window), reached through typed entries instead of calls upwards. The application frame fills them
// before main: the engine object's entries from qzEngine.cpp, the window's from qzMainWindow.cpp. An
// entry it has not filled reads as none, and each reader says what it does then.
#pragma once

#include <cstdint>

struct SDL_Window;
class qzAllocatorStack;
class qzDynamicBufferList;
class qzInputManager;
class qzObject;
class qzGameObject;
class qzTaskPool;

struct qzEngineServices {
    // The engine object's input manager; none while there is no engine or no input manager.
    qzInputManager* (*inputManager)() = nullptr;
    // The normalised pointer position of the engine's input manager; false, leaving x and y alone,
    // while there is none.
    bool (*pointerPosition)(float* x, float* y) = nullptr;
    // The engine object's allocator stack; none without an engine.
    qzAllocatorStack* (*allocators)() = nullptr;
    // The dynamic GPU buffers the engine object flips each frame; none without an engine.
    qzDynamicBufferList* (*dynamicBuffers)() = nullptr;
    // The step of the current frame in seconds; 0 without an engine.
    float (*frameStep)() = nullptr;
    // Asks the program to quit: through the engine object's slot when one is set, else the
    // application's own request.
    void (*requestQuit)() = nullptr;
    // The main window's slot (the window itself is none until it is made).
    SDL_Window* const* mainWindow = nullptr;
    // The game's typed factory: an object of the class with that type hash, made from the descriptor
    // under parent, or none. Spawners use the engine's own factory while it is not filled.
    qzObject* (*createObjectByTypeHash)(uint32_t typeHash, const void* descriptor,
                                        qzGameObject* parent) = nullptr;
    // The application's task pool's slot (the pool is none before start-up and after shutdown).
    qzTaskPool* const* taskPool = nullptr;

    // The process's one record; every entry none until the application frame fills it.
    static qzEngineServices& Get();

    // Shorthands for the entries, with their values when the entry is not filled.
    static qzInputManager* InputManager() { return Get().inputManager ? Get().inputManager() : nullptr; }
    static bool PointerPosition(float* x, float* y) {
        return Get().pointerPosition && Get().pointerPosition(x, y);
    }
    static qzAllocatorStack* Allocators() { return Get().allocators ? Get().allocators() : nullptr; }
    static qzDynamicBufferList* DynamicBuffers() {
        return Get().dynamicBuffers ? Get().dynamicBuffers() : nullptr;
    }
    static float FrameStep() { return Get().frameStep ? Get().frameStep() : 0.0f; }
    static void RequestQuit() {
        if (Get().requestQuit) Get().requestQuit();
    }
    static SDL_Window* MainWindow() { return Get().mainWindow ? *Get().mainWindow : nullptr; }
    static qzTaskPool* TaskPool() { return Get().taskPool ? *Get().taskPool : nullptr; }
};

// True while the main window has the input focus (set by the application's event loop).
bool WindowHasFocus();
void SetWindowHasFocus(bool focus);
