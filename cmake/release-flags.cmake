# Debian's hardening flags for the Linux release build, the one that is
# packaged; test, sanitizer and fuzz builds keep their own flags.
# Included before any target, since these set the targets' defaults.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

set(release $<CONFIG:Release>)
add_compile_options($<${release}:-D_FORTIFY_SOURCE=2> $<${release}:-fstack-protector-strong>)
add_link_options($<${release}:LINKER:-z,relro,-z,now>)
