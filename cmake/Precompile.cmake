# Boost's multiprecision header (the period masks' 128-bit value) is large: a target that
# reaches it compiles it once, as its precompiled header, instead of once in every file.
function(rtc_precompile_boost target scope)
  target_precompile_headers(${target} ${scope} <boost/multiprecision/cpp_int.hpp>)
endfunction()
