-- The string library and number/string conversion.
print(string.len("hello"), #"", ("abc"):len())
print(string.sub("hello world", 1, 5), ("hello"):sub(-3), ("hello"):sub(2), ("hello"):sub(0), ("hello"):sub(10))
print(string.upper("MiXed"), string.lower("MiXed"), string.rep("ab", 3), string.rep("x", 0))
print(string.reverse("stressed"), string.byte("ABC"), string.byte("ABC", 2, 3), string.char(72, 105))
print(string.find("hello world", "o w"), string.find("hello", "l+"), string.find("a.b", ".", 1, true))
print(string.find("hello", "xyz"), string.find("hello", ""), string.find("", ""))
print(string.match("key = value", "(%w+)%s*=%s*(%w+)"))
print(string.match("2024-01-15", "(%d+)-(%d+)-(%d+)"))
print(string.match("  trim  ", "^%s*(.-)%s*$") .. "|")
print(string.gsub("hello world", "o", "0"))
print(string.gsub("hello world", "(%w+)", "<%1>"))
print(string.gsub("abc", "%w", "%0%0"))
print(string.gsub("$name is $age", "%$(%w+)", {name = "Ann", age = 30}))
print(string.gsub("1 2 3", "%d", function(d) return d * 2 end))
print(string.gsub("abc", "", "-"))
print(string.gsub("hello", "l", "L", 1))
local words = {}
for w in string.gmatch("one two  three", "%a+") do words[#words + 1] = w end
print(table.concat(words, ","))
for k, v in string.gmatch("a=1, b=2, c=3", "(%w+)=(%w+)") do io = nil; print(k, v) end
print(string.format("%d %5d %-5d| %05d %x %X %o", 42, 42, 42, 42, 255, 255, 8))
print(string.format("%f %.2f %10.3f %e %g %g", 3.14159, 3.14159, 3.14159, 12345.678, 0.0001, 1e20))
print(string.format("%s %10s %-10s| %q", "s", "right", "left", 'a "quoted"\n string\0'))
print(string.format("%c%c%c %%", 76, 117, 97))
print(string.format("%5.1s|", "abc"))
print(tostring(1e15), tostring(1e16), tostring(0.1), tostring(-0.0), tostring(1/3), tostring(100), tostring(2^53))
print(1e300 * 1e10, -1e300 * 1e10, tostring(0/0) == tostring(0/0))
print(tonumber("10"), tonumber("0x1F"), tonumber("  12  "), tonumber("1e2"), tonumber("abc"), tonumber("z", 36), tonumber("777", 8), tonumber(""))
print("10" + 5, "3" * "4", 10 .. 20, "2" ^ 3, -"2")
print(pcall(function() return "abc" + 1 end))
print(string.find("a+b", "+", 1, true), string.find("f(x)", "%((%a)%)"))
print(("x"):rep(3, nil), string.format("%3d|%-3d|", 1, 2))
print(string.match("hello", "()ll()"))
print(string.find("THE (quick) fox", "%((%a+)%)"))
print(string.gsub("hello world", "%f[%w]%w+", string.upper))
print(("test"):byte(-1), ("%a"):rep(2))
print(string.format("[%s]", table.concat({1, 2, 3}, ", ")))
local long = string.rep("abc", 1000)
print(#long, long:sub(2998), select(2, long:gsub("b", "")))
print(("CamelCaseString"):gsub("(%u)", " %1"))
print(pcall(string.rep))
print(pcall(string.char, 256))
print(string.format("%-8sx%8.3fx", "ab", 2.5))
print(#string.format("%099d", 7))
-- Numbers as text: whole numbers up to 14 digits, then "%.14g" with its exponents.
local zero = 0
local edges = {0, -zero, 1, -1, 7.0, 99999999999999, -99999999999999, 1e14, -1e14, 1e14 - 1, 1e14 + 1,
               123456789012345, 2^53, -2^53, 2^63, -2^63, 0.5, -0.5, 1e-300, 2^31, -2^31 - 1, 1/0, -1/0, 10.25}
local texts = {}
for i, v in ipairs(edges) do texts[i] = tostring(v) .. "/" .. v .. "/" .. string.format("%s", v) end
print(table.concat(texts, " "), table.concat(edges, ","))
-- Plain %d, %i and %s items, and the conversions they share with the other items.
local function try(...) return select(2, pcall(...)) end
print(string.format("%d|%i|%d|%d|%d|%d", 0, -7, 2^53, -2^63, 2^63, 1e300), string.format("%d %d %d", 1/0, -1/0, 0/0))
print(string.format("%d %i %d %d", 3.99, -3.99, "42", -zero), string.format("%s|%s|%s|%s", 12, 1.5, -zero, "x"))
print(string.format("a%%b%s%%", "x"), string.format("") == "", #string.format("a\0%d", 5), string.format("%s=%d;", "k", 5))
print(#string.format("%s", ("z"):rep(99)), #string.format("%s", ("z"):rep(150)), #string.format("%s", "a\0b"),
      #string.format("%s", ("a\0"):rep(60)), #string.format("[%s]", ("a\0"):rep(40)))
print(try(string.format, "%d"), try(string.format, "%s %s", "a"), try(string.format, "%d", "x"))
print(try(string.format, "%d", {}), try(string.format, "%s", true), try(string.format, "50%"))
print(try(string.format, "%y", 1), try(string.format, "%d%", 1), try(string.format), try(string.format, {}))
print(string.format(12.5), string.format("%5s|%d", "ab", 3), ("%d-%s"):format(4, "m"))
