-- Coroutines: generators, passing values both ways, status, errors, wrap.
local function gen(n)
  return coroutine.create(function(a)
    print("started with", a)
    for i = 1, n do
      local got = coroutine.yield(i, i * i)
      print("resumed with", got)
    end
    return "finished", n
  end)
end

local co = gen(3)
print(coroutine.status(co))
print(coroutine.resume(co, "hello"))
print(coroutine.resume(co, "x"))
print(coroutine.resume(co, "y"))
print(coroutine.resume(co, "z"))
print(coroutine.status(co))
print(coroutine.resume(co))

-- wrap as an iterator
local function range(n, step)
  return coroutine.wrap(function()
    for i = 1, n, step do coroutine.yield(i) end
  end)
end
local acc = {}
for v in range(10, 3) do acc[#acc + 1] = v end
print("wrap", table.concat(acc, ","))

-- errors inside a coroutine
local bad = coroutine.create(function() local t = nil; return t.field end)
print("error", coroutine.resume(bad))
print(coroutine.status(bad))

local thrower = coroutine.wrap(function() error({code = 42}) end)
local ok, e = pcall(thrower)
print("wrap error", ok, type(e), e.code)

-- yield across a pcall boundary is refused in this version
local across = coroutine.create(function()
  return pcall(function() coroutine.yield(1) end)
end)
print("across", coroutine.resume(across))

-- running and nested coroutines
print("main running", coroutine.running())
local outer = coroutine.create(function()
  local inner = coroutine.create(function()
    coroutine.yield("inner1")
    return "inner done"
  end)
  print("inner", coroutine.resume(inner))
  coroutine.yield("outer1")
  print("inner", coroutine.resume(inner))
  print("inner status", coroutine.status(inner))
  return "outer done"
end)
print("outer", coroutine.resume(outer))
print("outer", coroutine.resume(outer))

-- producer / consumer
local function producer()
  return coroutine.create(function()
    for _, w in ipairs({"alpha", "beta", "gamma"}) do coroutine.yield(w) end
  end)
end
local p = producer()
local words = {}
while true do
  local ok2, w = coroutine.resume(p)
  if not w then break end
  words[#words + 1] = w:upper()
end
print("consumer", table.concat(words, " "), ok2)

-- many values through yield
local multi = coroutine.wrap(function(...)
  local n = select("#", ...)
  local a, b, c = coroutine.yield(n, ...)
  return a, b, c
end)
print("multi", multi(1, nil, 3))
print("multi", multi("p", "q"))
