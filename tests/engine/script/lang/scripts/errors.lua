-- Error handling: error values, levels, pcall, xpcall, runtime messages.
print(pcall(error, "plain"))
print(pcall(error, "no position", 0))
print(pcall(function() error("level 1") end))
local function lvl2() error("level 2", 2) end
print(pcall(function() lvl2() end))
print(type(select(2, pcall(error, {code = 7}))))
print(select(2, pcall(error, {code = 7})).code)
print(pcall(error))
print(pcall(error, nil))
print(pcall(error, 42))

-- runtime errors name what they can
local t = {}
print(pcall(function() return t.a.b end))
print(pcall(function() local x; return x.y end))
print(pcall(function() return undefinedglobal.field end))
print(pcall(function() undefinedfunc() end))
print(pcall(function() t.method() end))
print(pcall(function() t:method() end))
print(pcall(function() return 1 + {} end))
print(pcall(function() local s = "x"; return s + 1 end))
print(pcall(function() return -{} end))
print(pcall(function() return #nil end))
print(pcall(function() return ("x") .. {} end))
print(pcall(function() return {} .. "x" end))
print(pcall(function() return 1 < {} end))
print(pcall(function() t[nil] = 1 end))
print(pcall(function() t[0/0] = 1 end))
print(pcall(function() for i = 1, "x" do end end))
print(pcall(function() for i = "a", 2 do end end))
print(pcall(function() for i = 1, 2, {} do end end))
print(pcall((function() local up = nil; return function() return up.x end end)()))
print(pcall(string.sub))
print(pcall(string.rep, "x", "y"))
print(pcall(setmetatable, 1, {}))

-- xpcall with a handler
print(xpcall(function() error("boom") end, function(m) return "handled: " .. m end))
print(xpcall(function() return "fine", 2 end, print))
print(xpcall(function() local a = nil; return a() end, function(m) return string.upper(m) end))

-- nested pcall and rethrow
local ok, err = pcall(function()
  local ok2, err2 = pcall(error, "inner")
  error("outer after " .. tostring(err2), 0)
end)
print(ok, err)

-- assert
print(pcall(assert, false))
print(pcall(assert, nil, "custom message"))
print(pcall(assert, 1, 2, 3))
print(select("#", pcall(assert, 1, 2, 3)))

-- errors inside metamethods
local mt = {__index = function(t, k) error("no field " .. k) end}
print(pcall(function() return setmetatable({}, mt).foo end))
local addmt = {__add = function() error("cannot add", 2) end}
print(pcall(function() return setmetatable({}, addmt) + 1 end))

-- error objects with __tostring survive
local E = setmetatable({msg = "custom"}, {__tostring = function(e) return "E(" .. e.msg .. ")" end})
local _, got = pcall(error, E)
print(tostring(got), got == E)

-- tostring of an error from tostring-less tables is still a table
print(type(select(2, pcall(error, {}))))

-- loadstring errors
print(loadstring("x ="))
print(loadstring("return 1 +"))
print(loadstring("x = = 2", "=mychunk"))
print(loadstring("for"))
print(loadstring("local t = {"))
print(loadstring("return 'unfinished"))
print(loadstring("break"))
print(loadstring("return ...")("a", "b"))
print(pcall(loadstring("error('in chunk')", "=named")))

-- deep recursion overflows cleanly
local function deep(n) return 1 + deep(n + 1) end
local okd, errd = pcall(deep, 1)
print(okd, errd)
