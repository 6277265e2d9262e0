# What the ARM toolchain files share. Each sets, before including this:
#   KORVANT_TRIPLE     Debian's name of the cross toolchain, such as
#                      aarch64-linux-gnu
#   KORVANT_PROCESSOR  CMAKE_SYSTEM_PROCESSOR of the target
#   KORVANT_DEB_ARCH   the packages' architecture, as dpkg names it
#   KORVANT_QEMU_NAME  the qemu-user emulator that runs the target's code
# and may set:
#   KORVANT_QEMU_CPU   the CPU the emulator models, such as arm1176
# It cross-builds with that toolchain and runs what it builds (the tests,
# their discovery, the program the end-to-end tests start) under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${KORVANT_PROCESSOR})

set(CMAKE_C_COMPILER ${KORVANT_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${KORVANT_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${KORVANT_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${KORVANT_DEB_ARCH})
set(CPACK_SYSTEM_NAME Linux-${KORVANT_DEB_ARCH})

find_program(KORVANT_QEMU ${KORVANT_QEMU_NAME})
if(KORVANT_QEMU)
  set(KORVANT_QEMU_COMMAND ${KORVANT_QEMU})
  if(KORVANT_QEMU_CPU)
    list(APPEND KORVANT_QEMU_COMMAND -cpu ${KORVANT_QEMU_CPU})
  endif()
  # -L: the target's own dynamic loader and libraries.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KORVANT_QEMU_COMMAND}
      -L /usr/${KORVANT_TRIPLE})
endif()
