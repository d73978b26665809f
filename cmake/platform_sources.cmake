# SPDX-License-Identifier: MIT
# A file with an OS in its name is built only there: "_windows" on Windows,
# "_posix" on POSIX systems, "_linux" on Linux (as a word of the name:
# foo_linux.cpp, linux_foo.cpp, foo_linux_test.cpp). Every other file is
# built everywhere.

# tavrin_keep_platform_files(VAR FILE...): the FILEs that belong to the
# platform being built.
function(tavrin_keep_platform_files out)
  set(kept)
  foreach(file IN LISTS ARGN)
    get_filename_component(name ${file} NAME)
    set(wanted ON)
    if(name MATCHES "(^|_)windows[_.]")
      set(wanted ${WIN32})
    elseif(name MATCHES "(^|_)posix[_.]")
      set(wanted ${UNIX})
    elseif(name MATCHES "(^|_)linux[_.]" AND NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
      set(wanted OFF)
    endif()
    if(wanted)
      list(APPEND kept ${file})
    endif()
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

# tavrin_platform_sources(VAR PATTERN): the files of the calling folder that
# match PATTERN (*.cpp, *_test.cpp) and belong to the platform being built.
function(tavrin_platform_sources out pattern)
  file(GLOB candidates CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
  tavrin_keep_platform_files(kept ${candidates})
  set(${out} ${kept} PARENT_SCOPE)
endfunction()
