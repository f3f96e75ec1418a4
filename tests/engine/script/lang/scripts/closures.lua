-- Closures: counters, shared upvalues, fresh locals per iteration, nesting.
local function counter(start)
  local n = start
  return function(step)
    n = n + (step or 1)
    return n
  end, function()
    return n
  end
end

local inc, get = counter(10)
inc()
inc(5)
print("counter", get(), inc(-3), get())

local fns = {}
for i = 1, 5 do
  local sq = i * i
  fns[i] = function() return i, sq end
end
for i = 1, 5 do print("loop closure", fns[i]()) end

local whiles = {}
local j = 0
while j < 3 do
  j = j + 1
  local captured = j * 10
  whiles[#whiles + 1] = function() captured = captured + 1; return captured end
end
print("while closures", whiles[1](), whiles[1](), whiles[2](), whiles[3]())

local function adder(a)
  return function(b)
    return function(c) return a + b + c end
  end
end
print("curried", adder(1)(2)(3), adder("4")(5)(6))

-- two closures sharing one variable, closed when the block ends
local get2, set2
do
  local shared = "first"
  get2 = function() return shared end
  set2 = function(v) shared = v end
end
set2("second")
print("shared", get2())

-- recursion through an upvalue
local function fact(n) if n <= 1 then return 1 end return n * fact(n - 1) end
print("fact", fact(10), fact(20))

-- generic for with closures over the loop variables
local t = {}
for k, v in ipairs({"a", "b", "c"}) do t[k] = function() return k .. v end end
print("ipairs closures", t[1](), t[2](), t[3]())

-- a closure made in a repeat body sees the until local
local out = {}
local r = 0
repeat
  local x = r
  out[#out + 1] = function() return x end
  r = r + 1
until x >= 2
print("repeat closures", out[1](), out[2](), out[3]())

-- memoisation with a closure-held table
local function memo(f)
  local cache = {}
  return function(n)
    local v = cache[n]
    if v == nil then v = f(n); cache[n] = v end
    return v
  end
end
local calls = 0
local slow = memo(function(n) calls = calls + 1; return n * 2 end)
print("memo", slow(4), slow(4), slow(5), calls)
