// The level's scripts, run once per frame while the world neither pauses nor freezes. This is what the
// world calls; the script machine installs the real manager through Create. Without one, the manager
// holds no scripts and counts the frames it ran.
#pragma once

#include <cstdint>
#include <memory>

class EnvBase;

class ScriptManager {
public:
    // Builds the manager of a world whose level is env (env may be none).
    using Maker = std::unique_ptr<ScriptManager> (*)(void* world, EnvBase* env);

    explicit ScriptManager(void* world) : world(world) {}
    virtual ~ScriptManager() = default;
    ScriptManager(const ScriptManager&) = delete;
    ScriptManager& operator=(const ScriptManager&) = delete;

    // The installed maker's manager, else this plain one.
    static std::unique_ptr<ScriptManager> Create(void* world, EnvBase* env) {
        if (s_maker) return s_maker(world, env);
        return std::make_unique<ScriptManager>(world);
    }
    // None goes back to the plain manager.
    static void InstallMaker(Maker maker) { s_maker = maker; }
    static Maker InstalledMaker() { return s_maker; }

    virtual void Update() { ++frames; }
    // Scripts running now.
    virtual uint32_t ScriptCount() const { return 0; }

    void* world;
    uint32_t frames = 0;

private:
    inline static Maker s_maker = nullptr;
};
