# Boost's multiprecision header (the period masks' 128-bit value) is large: a target that
# reaches it can compile it once, as its precompiled header, instead of once in every file.
# Measured on this project's Debug build, a header this size costs more system time to load
# in every file than it saves in compile time, so only core uses it.
function(rtc_precompile_boost target scope)
  target_precompile_headers(${target} ${scope} <boost/multiprecision/cpp_int.hpp>)
endfunction()
