# The release files: the install rules, the Debian package, the tarball
# and the Windows ZIP, and the dates and texts they carry. Included from
# the root CMakeLists.txt.

set(KORVANT_MAINTAINER "KORVANT developers <maintainers@korvant.org>"
    CACHE STRING "Maintainer named in the packages")
include(GNUInstallDirs)
# The mode of korvant's folders, whatever the umask of the packager's
# shell; the files have theirs from the install rules below.
set(korvant_folder_mode OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The release date as the changelog (RFC 2822) and the manual pages (mdoc)
# write it. CMake has no calendar, so the weekday comes from the day
# number since 1970 (Howard Hinnant's days_from_civil).
string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" korvant_date
       "${KORVANT_RELEASE_DATE}")
math(EXPR korvant_year "${CMAKE_MATCH_1}")
math(EXPR korvant_month "${CMAKE_MATCH_2}")
math(EXPR korvant_day "${CMAKE_MATCH_3}")
if(korvant_month LESS_EQUAL 2)
  math(EXPR korvant_shifted_year "${korvant_year} - 1")
  math(EXPR korvant_shifted_month "${korvant_month} + 9")
else()
  set(korvant_shifted_year ${korvant_year})
  math(EXPR korvant_shifted_month "${korvant_month} - 3")
endif()
math(EXPR korvant_days
     "${korvant_shifted_year} * 365 + ${korvant_shifted_year} / 4 - ${korvant_shifted_year} / 100 + ${korvant_shifted_year} / 400 + (153 * ${korvant_shifted_month} + 2) / 5 + ${korvant_day} - 1 - 719468")
math(EXPR korvant_weekday "(${korvant_days} + 4) % 7")
math(EXPR korvant_month_index "${korvant_month} - 1")
set(korvant_weekdays Sun Mon Tue Wed Thu Fri Sat)
list(GET korvant_weekdays ${korvant_weekday} korvant_day_name)
set(korvant_months January February March April May June July August
    September October November December)
list(GET korvant_months ${korvant_month_index} korvant_month_name)
string(SUBSTRING "${korvant_month_name}" 0 3 korvant_month_short)
set(KORVANT_CHANGELOG_DATE
    "${korvant_day_name}, ${korvant_day} ${korvant_month_short} ${korvant_year} 12:00:00 +0000")
set(KORVANT_MANUAL_DATE "${korvant_month_name} ${korvant_day}, ${korvant_year}")
math(EXPR KORVANT_RELEASE_EPOCH "${korvant_days} * 86400 + 43200")

# The Debian copyright file carries the licence of LICENSE, its paragraphs
# indented as the machine-readable format has them.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE KORVANT_LICENSE_BODY)
string(REGEX REPLACE "^.*Copyright \\(c\\)[^\n]*\n\n" ""
       KORVANT_LICENSE_BODY "${KORVANT_LICENSE_BODY}")
string(STRIP "${KORVANT_LICENSE_BODY}" KORVANT_LICENSE_BODY)
string(REPLACE "\n\n" "\n.\n" KORVANT_LICENSE_BODY "${KORVANT_LICENSE_BODY}")
string(REPLACE "\n" "\n " KORVANT_LICENSE_BODY "${KORVANT_LICENSE_BODY}")
set(KORVANT_LICENSE_BODY " ${KORVANT_LICENSE_BODY}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in copyright @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in changelog @ONLY)

# The files that name where things are: each manual page names the sample
# echolist, and the systemd unit the program, where they are installed.
# `cmake --install` puts them under its prefix, the .deb under /usr, and a
# tarball's bin and share are copied to /usr/local as the README has it.
set(KORVANT_PACKAGE_PREFIX /usr)
set(KORVANT_MANUAL_VARIANTS install deb tarball)
set(KORVANT_SAMPLE_install "${CMAKE_INSTALL_FULL_DOCDIR}/ECHOLIST.BBS")
set(KORVANT_SAMPLE_deb
    "${KORVANT_PACKAGE_PREFIX}/${CMAKE_INSTALL_DOCDIR}/ECHOLIST.BBS")
set(KORVANT_SAMPLE_tarball "/usr/local/${CMAKE_INSTALL_DOCDIR}/ECHOLIST.BBS")
set(KORVANT_BINDIR_install "${CMAKE_INSTALL_FULL_BINDIR}")
set(KORVANT_BINDIR_deb "${KORVANT_PACKAGE_PREFIX}/${CMAKE_INSTALL_BINDIR}")
set(KORVANT_BINDIR_tarball /usr/local/bin)
set(korvant_manuals)
foreach(variant IN LISTS KORVANT_MANUAL_VARIANTS)
  set(KORVANT_SAMPLE "${KORVANT_SAMPLE_${variant}}")
  set(KORVANT_BINDIR "${KORVANT_BINDIR_${variant}}")
  foreach(page korvant korvant-update)
    configure_file(${PROJECT_SOURCE_DIR}/man/${page}.1.in
                   manual/${variant}/${page}.1 @ONLY)
    list(APPEND korvant_manuals manual/${variant}/${page}.1)
  endforeach()
  configure_file(${PROJECT_SOURCE_DIR}/examples/gtlist.service.in
                 manual/${variant}/gtlist.service @ONLY)
endforeach()
# The pages the tests check are those `cmake --install` puts in.
foreach(page korvant korvant-update)
  configure_file(${CMAKE_CURRENT_BINARY_DIR}/manual/install/${page}.1
                 ${page}.1 COPYONLY)
endforeach()

# The papers that the README links, each installed where its link finds it
# from the README's own folder.
set(korvant_linked_papers docs/boards.md docs/format.md
    docs/sample-bulletin.png docs/sample-page.png HACKING.md bench/README.md)

if(WIN32)
  # A Windows sysop unpacks one folder: the programs beside their papers,
  # the text files with the line ends that Notepad shows.
  configure_file(${PROJECT_SOURCE_DIR}/README.md README.md NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt NEWLINE_STYLE CRLF)
  install(TARGETS korvant korvant-update RUNTIME DESTINATION . COMPONENT programs)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.md
          ${PROJECT_SOURCE_DIR}/examples/ECHOLIST.BBS
          DESTINATION . COMPONENT documents)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt DESTINATION .
          RENAME LICENSE COMPONENT documents)
  foreach(paper IN LISTS korvant_linked_papers)
    get_filename_component(korvant_folder ${paper} DIRECTORY)
    set(korvant_file ${PROJECT_SOURCE_DIR}/${paper})
    if(paper MATCHES "\\.md$")
      configure_file(${korvant_file} papers/${paper} NEWLINE_STYLE CRLF)
      set(korvant_file ${CMAKE_CURRENT_BINARY_DIR}/papers/${paper})
    endif()
    install(FILES ${korvant_file} DESTINATION ./${korvant_folder}
            COMPONENT documents)
  endforeach()
else()
  # Debian installs manual pages and changelogs compressed, without the
  # name and time stamp that would make every build differ.
  find_program(KORVANT_GZIP gzip REQUIRED)
  set(korvant_compressed ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
  add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
    COMMAND ${KORVANT_GZIP} -9nkf changelog
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog
    VERBATIM)
  foreach(manual IN LISTS korvant_manuals)
    add_custom_command(
      OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${manual}.gz
      COMMAND ${KORVANT_GZIP} -9nkf ${manual}
      DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${manual}
      VERBATIM)
    list(APPEND korvant_compressed ${CMAKE_CURRENT_BINARY_DIR}/${manual}.gz)
  endforeach()
  add_custom_target(compressed_documents ALL DEPENDS ${korvant_compressed})

  install(TARGETS korvant korvant-update
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
  if(KORVANT_STATIC_PROGRAMS)
    install(TARGETS korvant_static korvant-update_static
            RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
            COMPONENT static_programs EXCLUDE_FROM_ALL)
  endif()
  foreach(variant IN LISTS KORVANT_MANUAL_VARIANTS)
    set(korvant_exclude)
    if(NOT variant STREQUAL "install")
      set(korvant_exclude EXCLUDE_FROM_ALL)
    endif()
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/manual/${variant}/korvant.1.gz
                  ${CMAKE_CURRENT_BINARY_DIR}/manual/${variant}/korvant-update.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
            COMPONENT paths_${variant} ${korvant_exclude})
    if(variant STREQUAL "install")
      # `cmake --install --prefix DIR` picks the prefix only now: the unit
      # names the program where this install puts it.
      install(CODE "
        set(korvant_unit \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
        if(IS_ABSOLUTE \"${CMAKE_INSTALL_BINDIR}\")
          set(korvant_unit \"${CMAKE_INSTALL_BINDIR}\")
        endif()
        file(READ \"${PROJECT_SOURCE_DIR}/examples/gtlist.service.in\" korvant_text)
        string(REPLACE \"@KORVANT_BINDIR@\" \"\${korvant_unit}\" korvant_text
               \"\${korvant_text}\")
        file(WRITE \"${CMAKE_CURRENT_BINARY_DIR}/manual/install/gtlist.service.now\"
             \"\${korvant_text}\")
        file(INSTALL
             DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}/examples\"
             TYPE FILE
             PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
             RENAME gtlist.service
             FILES \"${CMAKE_CURRENT_BINARY_DIR}/manual/install/gtlist.service.now\")
        " COMPONENT paths_${variant})
    else()
      install(FILES ${CMAKE_CURRENT_BINARY_DIR}/manual/${variant}/gtlist.service
              DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
              COMPONENT paths_${variant} ${korvant_exclude})
    endif()
  endforeach()
  # The copyright file holds the whole licence text.
  install(FILES ${PROJECT_SOURCE_DIR}/README.md
          ${PROJECT_SOURCE_DIR}/examples/ECHOLIST.BBS
          ${CMAKE_CURRENT_BINARY_DIR}/copyright
          ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT documents)
  install(FILES ${PROJECT_SOURCE_DIR}/examples/gtlist.timer
          DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT documents)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT documents)
  set(korvant_paper_folders)
  foreach(paper IN LISTS korvant_linked_papers)
    get_filename_component(korvant_folder ${paper} DIRECTORY)
    install(FILES ${PROJECT_SOURCE_DIR}/${paper}
            DESTINATION ${CMAKE_INSTALL_DOCDIR}/${korvant_folder}
            COMPONENT documents)
    if(korvant_folder)
      list(APPEND korvant_paper_folders
           "\"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}/${korvant_folder}\"")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES korvant_paper_folders)
  list(JOIN korvant_paper_folders "\n    " korvant_paper_folders)
  # Only for Debian's lintian, and only in the .deb.
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME korvant COMPONENT debian EXCLUDE_FROM_ALL)
  # `cmake --install` makes the folders it needs under the umask of the
  # shell: korvant's own are set to 0755 (the shared ones are the system's,
  # and the packages set all of theirs).
  install(CODE "file(CHMOD
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}\"
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}/examples\"
    ${korvant_paper_folders}
    DIRECTORY_PERMISSIONS ${korvant_folder_mode})" COMPONENT documents)
  # A tarball carries the licence at its top, as LICENSE.
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .
          COMPONENT licence EXCLUDE_FROM_ALL)
endif()

set(CPACK_PACKAGE_NAME korvant)
set(CPACK_PACKAGE_VENDOR "KORVANT developers")
set(CPACK_PACKAGE_CONTACT "${KORVANT_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "GT Network echolist to ASCII and ANSI bulletins for BBS callers")
set(KORVANT_DESCRIPTION
    "For the sysops of bulletin-board systems on the GT Network echomail
network. KORVANT reads the network's echolist, the CP437 text file that
lists its echomail conferences in fixed columns, and writes the two
bulletins that callers read to choose their conferences: a plain CP437
bulletin with box-drawing characters, and an ANSI bulletin in which every
column has its own colour and each special-requirement code blinks.
korvant-update, for the nightly job, puts a new pair in place only when it
is whole. Failures are named and carry exit statuses.")
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm" AND NOT CMAKE_SYSTEM_PROCESSOR MATCHES "64")
  string(APPEND KORVANT_DESCRIPTION "
.
This armhf package needs an ARMv7 processor: a Raspberry Pi 2 or later.
On a Pi Zero, Zero W or Pi 1 (ARMv6), take the linux-armv6 tarball.")
  configure_file(${CMAKE_CURRENT_LIST_DIR}/preinst-armhf.in
                 ${CMAKE_CURRENT_BINARY_DIR}/debian/preinst @ONLY)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/debian/preinst)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
endif()
set(CPACK_PACKAGE_DESCRIPTION "${KORVANT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86_64)
elseif(KORVANT_FULLY_STATIC)
  set(CPACK_GENERATOR TGZ)
else()
  set(CPACK_GENERATOR TGZ DEB)
endif()
if(NOT CPACK_SYSTEM_NAME)
  # Named by the architecture as dpkg names it, as the ARM files are.
  set(CPACK_SYSTEM_NAME Linux-amd64)
endif()
# Communication programs: the tools of modems and bulletin boards.
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
# Read by cpack for each generator: which components each file holds, the
# .deb's Depends, and the time stamp of every file.
configure_file(${CMAKE_CURRENT_LIST_DIR}/cpack_options.cmake.in
               cpack_options.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/cpack_options.cmake)
# The packager's umask decides no mode in a package.
set(CPACK_KORVANT_FOLDER_MODE ${korvant_folder_mode})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/folder_modes.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/member_modes.cmake)
include(CPack)
