# Run by cpack after it made the packages: a .deb's ar members get mode
# 0644, as dpkg-deb writes them. cpack copies each member's mode from its
# file on disk, which the packager's umask made, so that two builds under
# two umasks would differ. The headers are text at known places, and the
# mode is patched in place.
set(korvant_mode_file "${CMAKE_CURRENT_BINARY_DIR}/korvant-ar-mode")
file(WRITE "${korvant_mode_file}" "100644  ")
foreach(korvant_package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT korvant_package MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE "${korvant_package}" korvant_size)
  # After the 8-byte magic, each member: a 60-byte header (name 16, time
  # 12, owner 6, group 6, mode 8, size 10, end 2), its bytes, and a pad
  # byte to an even offset.
  set(korvant_offset 8)
  while(korvant_offset LESS korvant_size)
    file(READ "${korvant_package}" korvant_header OFFSET ${korvant_offset} LIMIT 60)
    string(SUBSTRING "${korvant_header}" 48 10 korvant_length)
    string(STRIP "${korvant_length}" korvant_length)
    math(EXPR korvant_mode_at "${korvant_offset} + 40")
    execute_process(
      COMMAND dd "of=${korvant_package}" bs=1 seek=${korvant_mode_at}
              conv=notrunc status=none
      INPUT_FILE "${korvant_mode_file}"
      RESULT_VARIABLE korvant_failed)
    if(korvant_failed)
      message(FATAL_ERROR "cannot set the member modes of ${korvant_package}")
    endif()
    math(EXPR korvant_offset
         "${korvant_offset} + 60 + ${korvant_length} + ${korvant_length} % 2")
  endwhile()
endforeach()
file(REMOVE "${korvant_mode_file}")
