# Cross-builds for 64-bit Arm (64-bit Raspberry Pi OS), with Debian's
# g++-aarch64-linux-gnu.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CTYCONV_TRIPLET aarch64-linux-gnu)
set(CTYCONV_QEMU qemu-aarch64)
set(CTYCONV_DEB_ARCHITECTURE arm64 CACHE STRING "Debian architecture of the package")
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
