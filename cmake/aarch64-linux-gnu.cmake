# Cross-builds korvant for 64-bit ARM Linux (arm64: Raspberry Pi OS 64-bit
# and other ARM boards) with Debian's g++-aarch64-linux-gnu; the tests run
# under qemu-aarch64.
set(KORVANT_TRIPLE aarch64-linux-gnu)
set(KORVANT_PROCESSOR aarch64)
set(KORVANT_DEB_ARCH arm64)
set(KORVANT_QEMU_NAME qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
