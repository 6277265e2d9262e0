# Cross-builds korvant for armhf Linux (Raspberry Pi and other ARM boards)
# with Debian's cross toolchain, and runs what it builds (the tests, their
# discovery, the program the end-to-end tests start) under qemu-arm.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)

set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The packages' architecture, as dpkg names it.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE armhf)
set(CPACK_SYSTEM_NAME Linux-armhf)

find_program(KORVANT_QEMU qemu-arm)
if(KORVANT_QEMU)
  # -L: the target's own dynamic loader and libraries.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KORVANT_QEMU} -L /usr/arm-linux-gnueabihf)
endif()
