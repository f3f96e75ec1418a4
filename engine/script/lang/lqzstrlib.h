/*
** The string library of the script language: the standard one with "dump"
** (strip flag and byte order), "pack" and "unpack".
*/

#ifndef lqzstrlib_h
#define lqzstrlib_h

#include "lua.h"

/*
** Opens the standard string library and adds the functions above to its
** table; open it in place of luaopen_string (through lua_cpcall, like the
** other libraries). Leaves the string table on the stack.
*/
LUALIB_API int luaopen_qzstring(lua_State* L);

#endif
