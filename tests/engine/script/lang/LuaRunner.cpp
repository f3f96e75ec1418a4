/*
 * Runs Lua code inside the test process and whole programs through a shell, and hands back plain
 * strings that tests can compare. Values and Error both go through Run, which loads the chunk,
 * calls it protected and copies out results or message before restoring the stack. Globals set by
 * one run stay visible to later ones on the same runner.
 */
#include "tests/engine/script/lang/LuaRunner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

#include "lauxlib.h"
#include "lqzstrlib.h"
#include "lua.h"
#include "lualib.h"

LuaRunner::LuaRunner() : m_state(luaL_newstate()) {
    const lua_CFunction openers[] = {luaopen_base, luaopen_package, luaopen_table, luaopen_qzstring,
                                     luaopen_math};
    for (lua_CFunction open : openers) {
        if (lua_cpcall(m_state, open, nullptr) != 0) ADD_FAILURE() << "a library failed to open";
    }
}

LuaRunner::~LuaRunner() {
    lua_close(m_state);
}

bool LuaRunner::Run(const std::string& code, std::vector<std::string>* results, std::string* error,
                    const std::string& chunkName) {
    lua_State* L = m_state;
    // Both exits cut the stack back to this height, so values a caller left below it survive.
    const int base = lua_gettop(L);
    int status = luaL_loadbuffer(L, code.data(), code.size(), chunkName.c_str());
    if (status == 0) status = lua_pcall(L, 0, LUA_MULTRET, 0);
    if (status != 0) {
        size_t len = 0;
        const char* message = lua_tolstring(L, -1, &len);
        if (error) *error = message ? std::string(message, len) : std::string("(no message)");
        lua_settop(L, base);
        return false;
    }
    if (results) {
        results->clear();
        for (int idx = base + 1; idx <= lua_gettop(L); idx++) {
            // Testing the exact type sends numbers through tostring, and the explicit length keeps
            // zero bytes inside strings.
            if (lua_type(L, idx) == LUA_TSTRING) {
                size_t len = 0;
                const char* s = lua_tolstring(L, idx, &len);
                results->emplace_back(s, len);
                continue;
            }
            lua_getglobal(L, "tostring");
            lua_pushvalue(L, idx);
            lua_call(L, 1, 1);
            results->emplace_back(lua_tostring(L, -1));
            // Dropping the converted text brings the top back to the last result, which the loop
            // condition reads again each round.
            lua_pop(L, 1);
        }
    }
    lua_settop(L, base);
    return true;
}

std::vector<std::string> LuaRunner::Values(const std::string& code) {
    std::vector<std::string> results;
    std::string error;
    // The expectation does not stop the test, so after a failure the caller gets an empty vector.
    EXPECT_TRUE(Run(code, &results, &error)) << code << "\n  failed: " << error;
    return results;
}

std::string LuaRunner::Error(const std::string& code) {
    std::string error;
    EXPECT_FALSE(Run(code, nullptr, &error)) << code << "\n  did not fail";
    return error;
}

ProgramOutput RunProgram(const std::string& program, const std::string& argument,
                         const std::string& workDir) {
    ProgramOutput result;
    // With a workDir of /t this gives cd '/t' && 'prog' 'arg' 2>&1, so a failed cd skips the
    // program.
    const std::string command =
        (workDir.empty() ? "" : "cd '" + workDir + "' && ") + "'" + program + "' '" + argument + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0) result.out.append(buffer, got);
    const int status = pclose(pipe);
    // An exit code of 1 arrives as raw status 256 and must be unpacked; -1 marks an abnormal end.
    result.exitCode = (status != -1 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string TempPath(const std::string& name) {
    const char* root = std::getenv("QZ_TEST_TMP");
    std::filesystem::path folder =
        (root && *root) ? std::filesystem::path(root) : std::filesystem::temp_directory_path() / "qz-tests";
    folder /= "script";
    // Passing an error code keeps create_directories from throwing.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return (folder / name).string();
}

bool WriteTextFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    return static_cast<bool>(file);
}
