-- Varargs: counting, selecting, forwarding, nil holes, the old arg table.
local function count(...) return select("#", ...) end
print(count(), count(nil), count(1, nil), count(nil, nil, nil))

local function pick(n, ...) return select(n, ...) end
print(pick(1, "a", "b", "c"))
print(pick(3, "a", "b", "c"))
print(pick(-1, "a", "b", "c"))

local function forward(...) return ... end
print(forward(1, nil, 3))
print((forward(1, 2, 3)))

local function pack(...) return {n = select("#", ...), ...} end
local p = pack(1, nil, 3, nil)
print(p.n, p[1], p[2], p[3], p[4])
print(unpack({1, 2, 3}))
print(unpack({1, 2, 3}, 2))
print(unpack({1, 2, 3}, 2, 5))

local function sum(...)
  local s = 0
  for i = 1, select("#", ...) do s = s + (select(i, ...) or 0) end
  return s
end
print(sum(1, 2, 3, nil, 5))

-- varargs in table constructors and in the middle of lists
local function three() return 1, 2, 3 end
local t = {three(), three()}
print(#t, t[1], t[2], t[4])
local u = {three(), "x"}
print(#u, u[1], u[2])
print(three(), "end")
print((three()))

-- the implicit arg table of a vararg function
local function oldstyle(...)
  return arg and arg.n or "no arg"
end
print(oldstyle(1, 2))

-- many values
local big = {}
for i = 1, 200 do big[i] = i end
print(select("#", unpack(big)), (select(200, unpack(big))))

-- string.format and varargs
print(string.format("%s %s %s", forward("a", "b", "c")))

-- vararg method call
local obj = {name = "o"}
function obj:m(...) return self.name, select("#", ...), ... end
print(obj:m(9, 8))
