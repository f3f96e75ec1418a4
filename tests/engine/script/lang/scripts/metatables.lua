-- Metatables: arithmetic, comparison, indexing chains, call, concat, tostring.
local Vec = {}
Vec.__index = Vec
local function vec(x, y) return setmetatable({x = x, y = y}, Vec) end
Vec.__add = function(a, b) return vec(a.x + b.x, a.y + b.y) end
Vec.__sub = function(a, b) return vec(a.x - b.x, a.y - b.y) end
Vec.__mul = function(a, b)
  if type(a) == "number" then return vec(a * b.x, a * b.y) end
  if type(b) == "number" then return vec(a.x * b, a.y * b) end
  return a.x * b.x + a.y * b.y
end
Vec.__div = function(a, s) return vec(a.x / s, a.y / s) end
Vec.__mod = function(a, s) return vec(a.x % s, a.y % s) end
Vec.__pow = function(a, s) return vec(a.x ^ s, a.y ^ s) end
Vec.__unm = function(a) return vec(-a.x, -a.y) end
Vec.__eq = function(a, b) return a.x == b.x and a.y == b.y end
Vec.__lt = function(a, b) return a:len2() < b:len2() end
Vec.__le = function(a, b) return a:len2() <= b:len2() end
Vec.__tostring = function(a) return "(" .. a.x .. ", " .. a.y .. ")" end
Vec.__concat = function(a, b) return tostring(a) .. "|" .. tostring(b) end
Vec.__call = function(self, k) return self[k] end
function Vec:len2() return self.x * self.x + self.y * self.y end

local a, b = vec(1, 2), vec(3, 4)
print(tostring(a + b), tostring(a - b), a * b, tostring(2 * a), tostring(a * 3))
print(tostring(b / 2), tostring(b % 2), tostring(a ^ 2), tostring(-a))
print(a == vec(1, 2), a ~= b, a < b, b <= a, a <= a, b > a)
print(a .. b, a .. "s", "s" .. b)
print(a("x"), a("y"), rawequal(a, vec(1, 2)))

-- __index chains and functions
local base = {greet = function(self) return "hello from " .. self.name end, kind = "base"}
local mid = setmetatable({kind = "mid"}, {__index = base})
local obj = setmetatable({name = "obj"}, {__index = mid})
print(obj:greet(), obj.kind, obj.missing)
local computed = setmetatable({}, {__index = function(t, k) return k .. "!" end})
print(computed.abc, computed[1], rawget(computed, "abc"))

-- __newindex to a table and to a function
local store = {}
local proxy = setmetatable({}, {__newindex = store})
proxy.a = 1
print("proxy", rawget(proxy, "a"), store.a)
local log = {}
local watched = setmetatable({}, {__newindex = function(t, k, v) log[#log + 1] = k .. "=" .. tostring(v); rawset(t, k, v) end})
watched.x = 1
watched.x = 2
watched.y = 3
print("watched", table.concat(log, " "), watched.x)

-- read-only table
local ro = setmetatable({}, {__index = {v = 1}, __newindex = function() error("read-only", 2) end})
print("ro", pcall(function() ro.v = 2 end))

-- __len does not apply to tables here; it does to userdata only
local lenmt = setmetatable({1, 2, 3}, {__len = function() return 99 end})
print("len", #lenmt)

-- __metatable protection
local prot = setmetatable({}, {__metatable = "locked"})
print("protected", getmetatable(prot), pcall(setmetatable, prot, {}))

-- string metatable
print(("abc"):upper(), ("%d-%s"):format(5, "x"), #("hello"))

-- inheritance with method override
local Animal = {}
Animal.__index = Animal
function Animal.new(name, sound) return setmetatable({name = name, sound = sound}, Animal) end
function Animal:speak() return self.name .. " says " .. self.sound end
local Dog = setmetatable({}, {__index = Animal})
Dog.__index = Dog
function Dog.new(name) local d = Animal.new(name, "woof"); return setmetatable(d, Dog) end
function Dog:speak() return Animal.speak(self) .. "!" end
print(Animal.new("cat", "meow"):speak(), Dog.new("rex"):speak())

-- __eq is not called for different types or for the same object
local eqcalls = 0
local E = {__eq = function() eqcalls = eqcalls + 1; return true end}
local e1, e2 = setmetatable({}, E), setmetatable({}, E)
print("eq", e1 == e2, e1 == e1, e1 == 1, eqcalls)

-- comparison of mixed types is an error
print(pcall(function() return {} < {} end))
print(pcall(function() return 1 < "2" end))
