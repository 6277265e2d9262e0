# Run by cpack once the files are staged: every staged folder gets the
# mode of korvant's folders (packaging.cmake), 0755.
# CMake makes the folders it installs to under the umask of the shell, so
# a packager's 077 would otherwise give 0700 folders in the package.
file(GLOB_RECURSE korvant_staged LIST_DIRECTORIES true
     "${CPACK_TEMPORARY_DIRECTORY}/*")
set(korvant_folders "${CPACK_TEMPORARY_DIRECTORY}")
foreach(korvant_path IN LISTS korvant_staged)
  if(IS_DIRECTORY "${korvant_path}" AND NOT IS_SYMLINK "${korvant_path}")
    list(APPEND korvant_folders "${korvant_path}")
  endif()
endforeach()
file(CHMOD ${korvant_folders} DIRECTORY_PERMISSIONS ${CPACK_KORVANT_FOLDER_MODE})
