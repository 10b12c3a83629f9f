# Cross-builds for 32-bit Arm with hardware floating point (32-bit
# Raspberry Pi OS), with Debian's g++-arm-linux-gnueabihf.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CTYCONV_TRIPLET arm-linux-gnueabihf)
set(CTYCONV_QEMU qemu-arm)
set(CTYCONV_DEB_ARCHITECTURE armhf CACHE STRING "Debian architecture of the package")
# qemu-user 7.2, under which this build's tests run, hangs (arm64, i386) or
# crashes (armhf) in a guest's first pthread_create on this project's build
# machine, so the build moves its bytes in the calling thread, as tested.
set(CTYCONV_HELPER_THREADS OFF CACHE BOOL "POSIX: run the writes and the conversion jobs on helper threads")
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
