# Cross-builds for 64-bit Arm (64-bit Raspberry Pi OS), with Debian's
# g++-aarch64-linux-gnu.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CTYCONV_TRIPLET aarch64-linux-gnu)
set(CTYCONV_QEMU qemu-aarch64)
set(CTYCONV_DEB_ARCHITECTURE arm64 CACHE STRING "Debian architecture of the package")
# qemu-user 7.2, under which this build's tests run, hangs (arm64, i386) or
# crashes (armhf) in a guest's first pthread_create on this project's build
# machine, so the build moves its bytes in the calling thread, as tested.
set(CTYCONV_HELPER_THREADS OFF CACHE BOOL "POSIX: run the writes and the conversion jobs on helper threads")
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
