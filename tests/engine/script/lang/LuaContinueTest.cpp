// The "continue" statement: in every loop form, nested, with closures, and its compile errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/script/lang/LuaRunner.h"

namespace {

using Strings = std::vector<std::string>;

// Each row builds a string or a counter whose final value tells which statements ran. Where even
// passes are skipped in six steps the string is "135", and the returned i of 6 shows that the
// skipped passes still advanced the loop.
TEST(LuaContinue, EveryLoopForm) {
    struct Case {
        const char* name;
        const char* code;
        // One text per returned value, in order, so a count of 6 is expected as "6".
        Strings results;
    };
    // In a repeat loop a continue must land on the condition. With n < 10 each pass continues, and
    // the condition ends the loop at n = 3; a jump to the top of the body would run on to n = 10
    // and reach the error call. In a generic for it must land on the iterator call: c takes 0, 1,
    // 2, 3 and 4, and the fifth call returns nothing and ends the loop. In the last row x is
    // declared without a value, so pass 3 must see nil; a value left over from pass 1 would give
    // "set set ".
    const Case cases[] = {
        // the rest of the body is skipped and the loop takes its next step
        {"while",
         "local i, s = 0, '' while i < 6 do i = i + 1 if i % 2 == 0 then continue end s = s .. i end "
         "return s, i",
         {"135", "6"}},
        {"repeat runs the condition",
         "local i, s = 0, '' repeat i = i + 1 if i % 2 == 0 then continue end s = s .. i until i >= 6 return "
         "s, i",
         {"135", "6"}},
        {"repeat condition ends the loop after continue",
         "local n = 0 repeat n = n + 1 if n < 10 then continue end error('not reached') until n >= 3 return "
         "n",
         {"3"}},
        {"numeric for",
         "local s = '' for i = 1, 6 do if i % 2 == 0 then continue end s = s .. i end return s",
         {"135"}},
        {"numeric for with step",
         "local s = '' for i = 10, 1, -3 do if i == 7 then continue end s = s .. i .. ',' end return s",
         {"10,4,1,"}},
        {"generic for",
         "local s = '' for i, v in ipairs({'a', 'b', 'c', 'd'}) do if i == 2 then continue end s = s .. v "
         "end "
         "return s",
         {"acd"}},
        {"generic for calls the iterator again",
         "local calls = 0 local function it(_, c) calls = calls + 1 if c < 4 then return c + 1 end end "
         "for c in it, nil, 0 do continue end return calls",
         {"5"}},
        {"directly before end", "local n = 0 for i = 1, 3 do n = n + i continue end return n", {"6"}},
        {"followed by a semicolon", "local n = 0 for i = 1, 3 do n = n + i continue; end return n", {"6"}},
        {"inside do and if blocks",
         "local s = '' for i = 1, 5 do do if i > 1 then if i < 4 then continue end end end s = s .. i end "
         "return s",
         {"145"}},
        {"in an else part",
         "local s = '' for i = 1, 4 do if i == 2 then s = s .. 'x' else continue end s = s .. i end return s",
         {"x2"}},
        {"nested loops continue the innermost",
         "local s = '' for i = 1, 3 do for j = 1, 3 do if j == 2 then continue end s = s .. i .. j .. ' ' "
         "end "
         "if i == 2 then continue end s = s .. '| ' end return s",
         {"11 13 | 21 23 31 33 | "}},
        {"inner while in outer repeat",
         "local out, k = {}, 0 repeat k = k + 1 local j = 0 while j < 3 do j = j + 1 if j == k then continue "
         "end out[#out + 1] = k * 10 + j end if k == 1 then continue end out[#out + 1] = -k until k == 3 "
         "return table.concat(out, ' ')",
         {"12 13 21 23 -2 31 32 -3"}},
        {"continue and break together",
         "local s = '' for i = 1, 10 do if i % 2 == 1 then continue end if i > 6 then break end s = s .. i "
         "end "
         "return s",
         {"246"}},
        {"locals of the body are fresh each time",
         "local s = '' for i = 1, 4 do local x if i == 1 then x = 'set' end if i % 2 == 0 then continue end "
         "s = s .. tostring(x) .. ' ' end return s",
         {"set nil "}},
    };
    // One runner serves all the rows. They declare their variables local, so no row leaves a
    // global behind for the next.
    LuaRunner lua;
    // A mismatch is reported under the row's name and the remaining rows still run.
    for (const Case& c : cases) EXPECT_EQ(lua.Values(c.code), c.results) << c.name;
}

// Closures made in different iterations never share a variable, whether or not the iteration ended in
// a "continue", and also when the captured local lives in a block nested in the body.
TEST(LuaContinue, ClosuresKeepTheirIteration) {
    // The fragment in code has to fill fns[1] to fns[4] so that fns[k] returns k. Even passes end
    // in a continue and odd ones run to the end of the body, so both ways out of a pass are
    // checked side by side.
    struct Case {
        const char* name;
        const char* code;
    };
    // The rows vary where the captured variable lives, because leaving a nested block by a
    // continue has to detach that block's locals as well as those of the loop body. In the last
    // row the even passes skip the capture, so a second loop fills fns[2] and fns[4].
    const Case cases[] = {
        {"numeric for, loop variable",
         "for i = 1, 4 do fns[i] = function() return i end if i % 2 == 0 then continue end end"},
        {"numeric for, body local",
         "for i = 1, 4 do local j = i fns[i] = function() return j end if i % 2 == 0 then continue end j = j "
         "end"},
        {"numeric for, local in a nested block",
         "for i = 1, 4 do do local j = i fns[i] = function() return j end if i % 2 == 0 then continue end "
         "end end"},
        {"generic for, loop variable",
         "for _, v in ipairs({1, 2, 3, 4}) do fns[v] = function() return v end if v % 2 == 0 then continue "
         "end end"},
        {"generic for, local in a nested block",
         "for _, v in ipairs({1, 2, 3, 4}) do if true then local j = v fns[v] = function() return j end if "
         "v % 2 == 0 then continue end end end"},
        {"while, body local",
         "local i = 0 while i < 4 do i = i + 1 local j = i fns[i] = function() return j end if i % 2 == 0 "
         "then continue end end"},
        {"while, local in a nested block",
         "local i = 0 while i < 4 do i = i + 1 do local j = i fns[i] = function() return j end if i % 2 == 0 "
         "then continue end end end"},
        {"repeat, body local",
         "local i = 0 repeat i = i + 1 local j = i fns[i] = function() return j end if i % 2 == 0 then "
         "continue end until i == 4"},
        {"repeat, local in a nested block",
         "local i = 0 repeat i = i + 1 do local j = i fns[i] = function() return j end if i % 2 == 0 then "
         "continue end end until i == 4"},
        {"capture after the continue",
         "for i = 1, 4 do local j = i if i % 2 == 0 then continue end fns[i] = function() return j end end "
         "for i = 2, 4, 2 do fns[i] = function() return i end end"},
    };
    // The runner is used again after the table, for closures that write. There v starts at 10, 20
    // and 30; passes 1 and 3 add 1, pass 2 continues before the addition and its v is set to 99
    // later. The results 11, 99 and 31 show that the setter reaches the variable of its own pass
    // and no other.
    LuaRunner lua;
    for (const Case& c : cases) {
        // The functions are called after the loop has ended, when each must own its value. If a
        // continue left the variable of pass 2 attached to the loop's slot, pass 3 would overwrite
        // it and fns[2]() would no longer give 2.
        const std::string code =
            std::string("local fns = {} ") + c.code + " return fns[1](), fns[2](), fns[3](), fns[4]()";
        // The parentheses around the expected list are needed: the preprocessor does not treat
        // braces as grouping and would split the macro's arguments at the commas.
        EXPECT_EQ(lua.Values(code), (Strings{"1", "2", "3", "4"})) << c.name;
    }
    // Closures see their variable change until the iteration ends, and keep it afterwards.
    EXPECT_EQ(
        lua.Values("local get, set = {}, {} for i = 1, 3 do local v = i * 10 get[i] = function() return v "
                   "end set[i] = function(x) v = x end if i == 2 then continue end v = v + 1 end "
                   "set[2](99) return get[1](), get[2](), get[3]()"),
        (Strings{"11", "99", "31"}));
}

// These chunks are rejected at compile time, so none of their statements run, not even the endless
// loops.
TEST(LuaContinue, Errors) {
    struct Case {
        const char* code;
        // The whole message, with the chunk name "test", the line, and the token the parser had
        // reached.
        const char* message;
    };
    const Case cases[] = {
        {"continue", "test:1: no loop to continue near '<eof>'"},
        {"do continue end", "test:1: no loop to continue near 'end'"},
        {"if true then continue end", "test:1: no loop to continue near 'end'"},
        {"while true do local f = function() continue end end", "test:1: no loop to continue near 'end'"},
        {"for i = 1, 2 do\n local function f()\n if i then continue end\n end\nend",
         "test:3: no loop to continue near 'end'"},
        // like break, continue ends its block
        {"while true do continue x = 1 end", "test:1: 'end' expected near 'x'"},
        {"repeat continue x = 1 until true", "test:1: 'until' expected near 'x'"},
        {"for i = 1, 2 do if i then continue print(i) end end", "test:1: 'end' expected near 'print'"},
        {"while true do continue; ; end", "test:1: 'end' expected near ';'"},
        // a repeat condition may not name a local that a continue could have skipped
        {"repeat\n local a = 1\n if a then\n continue\n end\n local b = 2\nuntil b",
         "test:7: use of variable 'b' is not permitted in this context as its initialisation could have been "
         "skipped by the 'continue' statement on line 4"},
        {"repeat\n local a = 1\n if a then continue end\n local b, c = 2, 3\n if b then continue "
         "end\nuntil\n a "
         "+ (function() return c end)()",
         "test:7: use of variable 'c' is not permitted in this context as its initialisation could have been "
         "skipped by the 'continue' statement on line 3"},
    };
    LuaRunner lua;
    // The source itself labels a failure, as these rows carry no name.
    for (const Case& c : cases) EXPECT_EQ(lua.Error(c.code), c.message) << c.code;
}

// What counts is the order of declaration and continue within the same repeat body. In the first
// chunk a takes 0, 1, 2 and 3 while n runs one ahead, so the condition holds at a = 3 and n is 4.
// The last chunk must fail to compile, and only the part of the message that names the variable is
// checked.
TEST(LuaContinue, RepeatConditionNamesLocalsDeclaredBeforeTheContinue) {
    LuaRunner lua;
    // a declared before the continue: allowed, and the condition sees this iteration's a
    EXPECT_EQ(
        lua.Values("local n = 0 repeat local a = n n = n + 1 if n % 2 == 1 then continue end local b = 1 "
                   "until a >= 3 return n"),
        Strings{"4"});
    // without a continue, a local declared anywhere in the body may be named
    EXPECT_EQ(lua.Values("local n = 0 repeat local a = n n = n + 1 if a then end local b = n until b >= 3 "
                         "return n"),
              Strings{"3"});
    // a continue in a nested loop does not bar the outer condition
    EXPECT_EQ(lua.Values("local n = 0 repeat n = n + 1 for i = 1, 2 do continue end local b = n until b >= 2 "
                         "return n"),
              Strings{"2"});
    // a function in the condition has no bar of its own on its locals
    EXPECT_EQ(
        lua.Values("local n = 0 repeat n = n + 1 if n < 2 then continue end until (function() local b = n "
                   "return b end)() >= 2 return n"),
        Strings{"2"});
    // a global of the same name as a barred local is not the local: the local is still in scope
    EXPECT_NE(
        lua.Error("b = 5 repeat if true then continue end local b = 1 until b").find("use of variable 'b'"),
        std::string::npos);
}

} // namespace
