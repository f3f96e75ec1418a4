// Helpers for the script language's tests: a state of our language with the libraries the script host
// opens, and running script files through our interpreter program and Debian's stock one.
#pragma once

#include <string>
#include <vector>

struct lua_State;

// One state of our language with base (and coroutine), package, table, string (with its additions) and
// math, closed when the runner goes.
class LuaRunner {
public:
    LuaRunner();
    ~LuaRunner();
    LuaRunner(const LuaRunner&) = delete;
    LuaRunner& operator=(const LuaRunner&) = delete;

    lua_State* State() const { return m_state; }

    // Compiles and runs code (source or a precompiled chunk) under the chunk name; true on success.
    // Results land in `results` (strings as their bytes, everything else through tostring), the error
    // message in `error`.
    bool Run(const std::string& code, std::vector<std::string>* results = nullptr,
             std::string* error = nullptr, const std::string& chunkName = "=test");

    // Runs code that must succeed and returns its results; a failure is a test failure.
    std::vector<std::string> Values(const std::string& code);
    // Runs code that must fail and returns its error message; a success is a test failure.
    std::string Error(const std::string& code);

private:
    lua_State* m_state;
};

// What a program printed on standard output and standard error, and how it ended.
struct ProgramOutput {
    std::string out;
    int exitCode = -1;
};

// Runs program with one argument (a file path) in the folder workDir (the current one when empty),
// standard error joined to standard output.
ProgramOutput RunProgram(const std::string& program, const std::string& argument,
                         const std::string& workDir = "");

// A path in the tests' temporary folder ($QZ_TEST_TMP, else the system's), the folder made when missing.
std::string TempPath(const std::string& name);

// Writes text to a file; false when it cannot.
bool WriteTextFile(const std::string& path, const std::string& text);
