-- Calls and returns between script functions: argument and result counts, frames, upvalues, lookups.
local function none() end
local function one(a) return a end
local function three(a, b, c) return a, b, c end
local function count(...) return select("#", ...), ... end
print(one(), one(1, 2, 3), three(1), three(1, 2, 3, 4))
print((three(1, 2, 3)), select("#", none()), select("#", three()), count(three(7, 8, 9)))
local t = {three(1, 2, 3), three(4, 5, 6)}
print(#t, t[1], t[2], t[4])
local function locals(a)
  local x, y
  return a, x, y
end
print(locals(), locals(1, 2))
local a, b, c, d = three(1, 2)
print(a, b, c, d)
print(count(none()), count(three()), count(one()), count((three(1, 2))))

-- recursion deep enough to grow the stack and the call records, then too deep
local function depth(n) if n == 0 then return 0 end return 1 + depth(n - 1) end
print(depth(15000))
print(pcall(depth, 1e6))
local function wide(n, ...) if n == 0 then return select("#", ...) end return wide(n - 1, n, ...) end
print(wide(150))

-- upvalues close when their frame returns
local function counter()
  local n = 0
  return function() n = n + 1 return n end
end
local c1, c2 = counter(), counter()
print(c1(), c1(), c2(), c1())
local fns = {}
for i = 1, 3 do fns[i] = function() return i end end
print(fns[1](), fns[2](), fns[3]())
local function maker(x)
  local function get() return x end
  local function set(v) x = v end
  return get, set
end
local get, set = maker(5)
set(9)
print(get())

-- method lookups through __index tables and functions
local Base = {}
Base.__index = Base
function Base.hello(self) return "base " .. self.name end
local Derived = setmetatable({}, Base)
Derived.__index = Derived
function Derived.bye(self) return "bye " .. self.name end
local obj = setmetatable({name = "o"}, Derived)
print(obj:bye(), obj:hello(), obj.missing, rawget(obj, "hello"))
local proxy = setmetatable({}, {__index = function(_, k) return k .. "!" end})
print(proxy.x, proxy[1], proxy.y)
local shadow = setmetatable({}, {__index = {a = 1}})
print(shadow.a, shadow.b, shadow[1])
local function chain(n)
  local t = {leaf = "found"}
  for _ = 1, n do t = setmetatable({}, {__index = t}) end
  return t
end
print(pcall(function() return chain(99).leaf end))
print(pcall(function() return chain(100).leaf end))
print(pcall(function() return chain(1):leaf() end))

-- assignments to names already present, new names, and names a __newindex watches
local log = {}
local guarded = setmetatable({present = 1}, {__newindex = function(t, k, v) log[#log + 1] = k rawset(t, k, v) end})
guarded.present = 2
guarded.fresh = 3
guarded.fresh = 4
print(guarded.present, guarded.fresh, table.concat(log, ","))
local reuse = {k = 1}
reuse.k = nil
reuse.k = 2
print(reuse.k, next(reuse))
print(pcall(function() local n = {} n[nil] = 1 end))
print(pcall(function() local n = {} n[0/0] = 1 end))

-- error positions inside called functions
local function fails(x) return x.field end
print(pcall(fails, nil))
local function caller() local v = fails(nil) return v end
print(pcall(caller))
print(pcall(function() local u = nil; u() end))

-- yields from functions called inside a coroutine
local co = coroutine.wrap(function(v)
  local function inner(x) return coroutine.yield(x + 1) end
  local r = inner(v)
  local s = inner(r)
  return r * 2, s
end)
print(co(1), co(10), co(20))
