# Cross-builds korvant for every Raspberry Pi, the ARMv6 Pi Zero, Zero W and
# Pi 1 among them, with Debian's armel toolchain (g++-arm-linux-gnueabi,
# ARMv5TE code that ARMv6 runs) and every program fully static, so that it
# needs nothing of the board's own system. The tests run under qemu-arm as
# the Pi 1's and Zero's CPU, the ARM1176.
set(KORVANT_TRIPLE arm-linux-gnueabi)
set(KORVANT_PROCESSOR armv6)
set(KORVANT_DEB_ARCH armv6)
set(KORVANT_QEMU_NAME qemu-arm)
set(KORVANT_QEMU_CPU arm1176)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
