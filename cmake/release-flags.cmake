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

# A run is mostly process start, and loading libstdc++ and libgcc_s is a
# good part of it: the release links them in. On a 355 KB country file,
# 200 runs in a row took a median 1.30 s with them loaded, 1.03 s linked
# in, and 0.88 s for dd copying the file (x86-64, five rounds). Not on
# 32-bit processors: there Debian's libstdc++ is built without large-file
# calls, which linked in would make the package fail lintian
# (binary-file-built-without-LFS-support, seen on armhf).
# On x86-64 the program links the C library in too: loading it took 30
# of the 69 system calls of a run on a 355 KB file, and static-pie keeps
# the addresses random. 120 runs each in alternating batches (load about
# 2.4): median 1300 us loaded, 1186 us linked in; dd 1212 us. With
# -static-libstdc++ beside it, the driver linked the C library loaded
# after all, into a program that crashed at start: the program takes
# -static-pie alone.
if(CMAKE_SIZEOF_VOID_P EQUAL 8 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
  set(program $<STREQUAL:$<TARGET_PROPERTY:NAME>,ctyconv>)
  add_link_options($<$<AND:${release},$<NOT:${program}>>:-static-libstdc++>
    $<$<AND:${release},$<NOT:${program}>>:-static-libgcc>
    $<$<AND:${release},${program}>:-static-pie>)
elseif(CMAKE_SIZEOF_VOID_P EQUAL 8)
  add_link_options($<${release}:-static-libstdc++> $<${release}:-static-libgcc>)
endif()
