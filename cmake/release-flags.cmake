# Debian's hardening flags for the Linux release build, the one that is
# packaged; test, sanitizer and fuzz builds keep their own flags.
# Included before any target, since these set the targets' defaults.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

# -fPIE rather than CMake's -fPIC for the static core: everything links
# into the one program, so its calls stay open to inlining.
set(release $<CONFIG:Release>)
add_compile_options($<${release}:-D_FORTIFY_SOURCE=2> $<${release}:-fstack-protector-strong>
  $<${release}:-fPIE>)
add_link_options($<${release}:-pie> $<${release}:LINKER:-z,relro,-z,now>)
