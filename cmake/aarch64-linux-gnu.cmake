# Cross-builds korvant for arm64 Linux (Raspberry Pi and other ARM boards)
# with Debian's cross toolchain, and runs what it builds (the tests, their
# discovery, the program the end-to-end tests start) under qemu-aarch64.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The packages' architecture, as dpkg names it.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
set(CPACK_SYSTEM_NAME Linux-arm64)

find_program(KORVANT_QEMU qemu-aarch64)
if(KORVANT_QEMU)
  # -L: the target's own dynamic loader and libraries.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KORVANT_QEMU} -L /usr/aarch64-linux-gnu)
endif()
