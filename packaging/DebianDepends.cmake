# Run by CPack after it has staged the package's files and before it packs them
# (CPACK_PRE_BUILD_SCRIPTS): reads the Debian package's run-time dependencies from the
# shared libraries the staged programs and plug-ins link (dpkg-shlibdeps).
#
# CPack can do this itself (CPACK_DEBIAN_PACKAGE_SHLIBDEPS), but then it takes every shared
# object below /usr/lib for a library of the linker's search path and adds ldconfig calls to
# postinst and postrm. The plug-ins in /usr/lib/clap and /usr/lib/lv2 are loaded by hosts
# with dlopen and never by the dynamic linker, so the package has no maintainer scripts.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

find_program(KESTREL_SHLIBDEPS dpkg-shlibdeps)
if(NOT KESTREL_SHLIBDEPS)
  message(FATAL_ERROR "dpkg-shlibdeps (package dpkg-dev) is needed to make the Debian package")
endif()

file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
set(elf_files "")
foreach(path IN LISTS staged)
  if(NOT IS_SYMLINK "${path}")
    file(READ "${path}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
      list(APPEND elf_files "${path}")
    endif()
  endif()
endforeach()
if(NOT elf_files)
  return()
endif()

# dpkg-shlibdeps wants a debian/control beside it; an empty one outside the staged tree.
set(work "${CPACK_TOPLEVEL_DIRECTORY}/kestrel-shlibdeps")
file(MAKE_DIRECTORY "${work}/debian")
file(WRITE "${work}/debian/control" "")
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C
                        "${KESTREL_SHLIBDEPS}" --ignore-missing-info -O ${elf_files}
  WORKING_DIRECTORY "${work}"
  OUTPUT_VARIABLE shlibdeps
  ERROR_VARIABLE shlibdeps_errors
  RESULT_VARIABLE result)
file(REMOVE_RECURSE "${work}")
if(NOT result EQUAL 0 OR NOT shlibdeps MATCHES "shlibs:Depends=([^\n]*)")
  message(FATAL_ERROR "dpkg-shlibdeps failed (${result}): ${shlibdeps_errors}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
