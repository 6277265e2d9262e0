# Cross-builds korvant for 32-bit ARM Linux (armhf: Raspberry Pi OS 32-bit
# and other ARM boards) with Debian's g++-arm-linux-gnueabihf; the tests run
# under qemu-arm.
set(KORVANT_TRIPLE arm-linux-gnueabihf)
set(KORVANT_PROCESSOR arm)
set(KORVANT_DEB_ARCH armhf)
set(KORVANT_QEMU_NAME qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
