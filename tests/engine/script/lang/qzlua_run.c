/*
** qzlua_run [-t] SCRIPT: runs one script file through the script language with
** the libraries the script host opens (base with coroutine, package, table, the
** string library with its additions, math). Prints an error to stderr and exits
** with 1 when the script fails to load or raises an error. With -t it ends its
** output with a line "@cpu SECONDS": the processor time of loading and running
** the script (the benchmark compares it with the stock interpreter's os.clock).
*/

#include <stdio.h>
#include <string.h>
#include <time.h>

#include "lauxlib.h"
#include "lqzstrlib.h"
#include "lua.h"
#include "lualib.h"

static int openlibraries(lua_State* L) {
    static const lua_CFunction openers[] = {luaopen_base, luaopen_package, luaopen_table, luaopen_qzstring,
                                            luaopen_math};
    size_t idx;
    for (idx = 0; idx < sizeof(openers) / sizeof(openers[0]); idx++) {
        if (lua_cpcall(L, openers[idx], NULL) != 0) return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    lua_State* L;
    int status;
    int timed = argc == 3 && strcmp(argv[1], "-t") == 0;
    clock_t start, end;
    if (argc != 2 && !timed) {
        fprintf(stderr, "usage: qzlua_run [-t] SCRIPT\n");
        return 2;
    }
    L = luaL_newstate();
    if (L == NULL) {
        fprintf(stderr, "qzlua_run: cannot create a state\n");
        return 1;
    }
    status = openlibraries(L);
    start = clock();
    if (status == 0) status = luaL_loadfile(L, argv[argc - 1]);
    if (status == 0) status = lua_pcall(L, 0, 0, 0);
    end = clock();
    if (status != 0) {
        const char* message = lua_tostring(L, -1);
        fprintf(stderr, "%s\n", message ? message : "(error object is not a string)");
    } else if (timed) {
        printf("@cpu %.6f\n", (double)(end - start) / CLOCKS_PER_SEC);
    }
    lua_close(L);
    return status == 0 ? 0 : 1;
}
