# Cross-builds for 32-bit PCs, with Debian's g++-i686-linux-gnu (i686,
# no SSE2, as Debian's i386 architecture).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CTYCONV_TRIPLET i686-linux-gnu)
set(CTYCONV_QEMU qemu-i386)
set(CTYCONV_DEB_ARCHITECTURE i386 CACHE STRING "Debian architecture of the package")
# qemu-user 7.2, under which this build's tests run, hangs (arm64, i386) or
# crashes (armhf) in a guest's first pthread_create on this project's build
# machine, so the build moves its bytes in the calling thread, as tested.
set(CTYCONV_HELPER_THREADS OFF CACHE BOOL "POSIX: run the writes and the conversion jobs on helper threads")
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
