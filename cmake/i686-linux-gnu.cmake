# Cross-builds for 32-bit PCs, with Debian's g++-i686-linux-gnu (i686,
# no SSE2, as Debian's i386 architecture).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CTYCONV_TRIPLET i686-linux-gnu)
set(CTYCONV_QEMU qemu-i386)
set(CTYCONV_DEB_ARCHITECTURE i386 CACHE STRING "Debian architecture of the package")
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
