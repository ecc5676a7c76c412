# Project-wide warnings; -Werror only when asked for (CI).
add_library(rtc_options INTERFACE)
target_compile_options(rtc_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wnon-virtual-dtor
  -Woverloaded-virtual -Wformat=2)
if(RTC_WERROR)
  target_compile_options(rtc_options INTERFACE -Werror)
endif()
target_compile_definitions(rtc_options INTERFACE $<$<CONFIG:Debug>:_GLIBCXX_ASSERTIONS>)
if(RTC_SANITIZE)
  target_compile_options(rtc_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(rtc_options INTERFACE -fsanitize=address,undefined)
endif()
target_include_directories(rtc_options INTERFACE ${PROJECT_SOURCE_DIR})
