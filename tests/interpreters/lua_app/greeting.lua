-- A module that the test application finds beside lua.exe (package.path's "!\?.lua").
return function(name) return "hello from " .. name end
