-- Numeric loops, arithmetic corners and the table library.
local s = 0
for i = 1, 10 do s = s + i end
for i = 10, 1, -2 do s = s + i end
for i = 0.5, 2, 0.25 do s = s + i end
for i = 1, 0 do s = s + 1000 end
print("loops", s)
print(7 % 3, -7 % 3, 7 % -3, -7 % -3, 5.5 % 2, 2 ^ 10, 2 ^ 0.5, 10 / 4, -10 / 4)
print(1 / 0, -1 / 0, math.huge == 1 / 0, 0 / 0 ~= 0 / 0)
print(math.floor(3.7), math.ceil(3.2), math.floor(-3.5), math.abs(-4), math.max(3, 9, 1), math.min(3, 9, 1))
print(math.sqrt(16), math.fmod(7, 3), math.modf(3.75), math.pi, math.log(1), math.exp(0))
print(string.format("%.10f", math.sin(1)), string.format("%.10f", math.atan2(1, 2)))
print(3 == 3.0, "3" == 3, 1 < 2, "a" < "b", "Z" < "a", "abc" < "abd", "" < "a")
local w = 0
while w < 100 do w = w * 2 + 1 end
print("while", w)
local r = 1
repeat r = r * 3 until r > 1000
print("repeat", r)

local t = {}
for i = 1, 10 do t[#t + 1] = i * i end
print(#t, table.concat(t, " "))
table.insert(t, 1, 0)
table.insert(t, 1000)
print(#t, t[1], t[12], table.remove(t), table.remove(t, 1), #t)
print(table.concat(t, ",", 2, 4), table.concat({}, ","), table.concat({1, "a", 2.5}))
local names = {"pear", "apple", "fig", "banana", "cherry"}
table.sort(names)
print(table.concat(names, " "))
table.sort(names, function(a, b) return #a < #b or (#a == #b and a < b) end)
print(table.concat(names, " "))
local nums = {}
for i = 1, 100 do nums[i] = (i * 37) % 101 end
table.sort(nums, function(a, b) return a > b end)
print(nums[1], nums[50], nums[100])
print(table.maxn({1, 2, nil, 4}), #{n = 1}, select("#", unpack({1, nil, 3})))

-- tables as keys and mixed keys
local k1, k2 = {}, {}
local m = {[k1] = "one", [k2] = "two", [1] = "int", [1.5] = "float", ["1"] = "string", [true] = "bool"}
print(m[k1], m[k2], m[1], m[1.0], m[1.5], m["1"], m[true])
local count = 0
for _ in pairs(m) do count = count + 1 end
print("pairs count", count)

-- next over an array part in order
local arr = {"x", "y", "z"}
local seq = {}
for i, v in ipairs(arr) do seq[#seq + 1] = i .. v end
print(table.concat(seq, " "))

-- nested tables and length with holes at the end
local grid = {}
for y = 1, 3 do grid[y] = {} for x = 1, 3 do grid[y][x] = x * y end end
print(grid[2][3], grid[3][3], #grid, #grid[1])
local shrink = {1, 2, 3}
shrink[3] = nil
print(#shrink)

-- integer-like float keys index the same slot
local f = {}
f[2] = "two"
print(f[2.0], f[4 / 2])

-- string building
local parts = {}
for i = 1, 20 do parts[#parts + 1] = tostring(i) end
local joined = ""
for i = 1, 20 do joined = joined .. i .. (i < 20 and "-" or "") end
print(table.concat(parts, "-") == joined, #joined)

-- multiple assignment evaluation order
local a, b, c = 1, 2
print(a, b, c)
a, b = b, a
print(a, b)
local q = {1, 2}
local i = 1
i, q[i] = i + 1, 20
print(i, q[1], q[2])

-- globals through _G and setfenv
x_global = 5
print(_G.x_global, rawget(_G, "x_global"))
local function envf() return x_global end
setfenv(envf, {x_global = "sandboxed"})
print(envf(), getfenv(envf).x_global)
