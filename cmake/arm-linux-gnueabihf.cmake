# Cross-builds for 32-bit Arm with hardware floating point (32-bit
# Raspberry Pi OS), with Debian's g++-arm-linux-gnueabihf.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CTYCONV_TRIPLET arm-linux-gnueabihf)
set(CTYCONV_QEMU qemu-arm)
set(CTYCONV_DEB_ARCHITECTURE armhf CACHE STRING "Debian architecture of the package")
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
