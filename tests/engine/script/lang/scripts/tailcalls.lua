-- Tail calls: unbounded depth, mutual recursion, results passed through.
local function loop(n, acc)
  if n == 0 then return acc end
  return loop(n - 1, acc + 1)
end
print("tail loop", loop(1000000, 0))

local iseven, isodd
function iseven(n) if n == 0 then return true end return isodd(n - 1) end
function isodd(n) if n == 0 then return false end return iseven(n - 1) end
print("mutual", iseven(100001), isodd(100001))

local function multi(n) if n == 0 then return 1, 2, 3 end return multi(n - 1) end
print("multi results", multi(100))

-- a tail call into a native function
local function tostr(x) return tostring(x) end
print("native tail", tostr(12.5), select("#", (function() return select(2, "a", "b", "c") end)()))

-- tail call through a metamethod __call
local callable = setmetatable({}, {__call = function(self, n) return "called with " .. n end})
local function viacall(n) return callable(n) end
print(viacall(3))

-- a tail-called function sees fresh varargs
local function va(...) return select("#", ...) end
local function tailva(...) return va(..., nil) end
print("varargs", tailva(1, 2))

-- tail calls keep their frames off the stack: the traceback level count stays small
local function depthprobe(n)
  if n == 0 then
    local ok, msg = pcall(error, "probe", 3)
    return msg
  end
  return depthprobe(n - 1)
end
print("probe", depthprobe(50))

-- state machine by tail calls
local states = {}
function states.a(n, trail) if n == 0 then return trail end return states.b(n - 1, trail .. "a") end
function states.b(n, trail) if n == 0 then return trail end return states.c(n - 1, trail .. "b") end
function states.c(n, trail) if n == 0 then return trail end return states.a(n - 1, trail .. "c") end
print("machine", states.a(10, ""))
