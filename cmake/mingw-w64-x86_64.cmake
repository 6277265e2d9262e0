# Cross-builds korvant.exe for 64-bit Windows with Debian's mingw-w64, and
# runs what it builds (the tests, their discovery) under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix thread model: GoogleTest needs std::mutex, which the win32 model
# of this GCC lacks. The program itself starts no thread.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(KORVANT_WINE NAMES wine64 wine PATHS /usr/lib/wine)
find_program(KORVANT_WINESERVER NAMES wineserver64 wineserver
             PATHS /usr/lib/wine)
find_program(KORVANT_SETARCH setarch)
if(KORVANT_WINE)
  # A Wine prefix of the build's own, made once before the first test
  # program is built (tests/CMakeLists.txt): test discovery never waits on
  # Wine's slow first start, and the user's ~/.wine stays untouched. Wine's
  # own debug chatter would bury the test output.
  # Its menus and file associations go into the build tree too, not into
  # the user's ~/.config and ~/.local/share. Wine spells a Windows name on
  # the Unix side through the locale, so the tests' names outside ASCII
  # need a UTF-8 one, whatever the caller's (cron, env -i) is.
  set(KORVANT_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 WINEDEBUG=-all
      WINEPREFIX=${KORVANT_WINE_PREFIX}
      XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/wine-xdg/config
      XDG_DATA_HOME=${CMAKE_BINARY_DIR}/wine-xdg/data)
  # With the address space laid out at random, about one Wine start in two
  # thousand finds its shared user data page taken ("failed to map the
  # shared user data: c0000018") and ends with status 1 before the program
  # runs; setarch -R lays it out the same way every time.
  if(KORVANT_SETARCH)
    list(APPEND CMAKE_CROSSCOMPILING_EMULATOR ${KORVANT_SETARCH} -R)
  endif()
  list(APPEND CMAKE_CROSSCOMPILING_EMULATOR ${KORVANT_WINE})
endif()
