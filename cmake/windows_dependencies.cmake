# SPDX-License-Identifier: MIT
# The libraries of the Windows build. CLI11 and nlohmann-json are header-only:
# their Debian headers are used as they are, through a folder that holds only
# them (the host's /usr/include on the include path would hide MinGW's C
# library). GoogleTest has no MinGW build in Debian: it is built here from its
# Debian sources (which name its targets GTest::gtest and GTest::gtest_main).
# zlib is Debian's MinGW package.
enable_language(RC)  # the programs' manifests and resources
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)

set(TAVRIN_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
foreach(header_dir CLI nlohmann)
  if(NOT EXISTS /usr/include/${header_dir})
    message(FATAL_ERROR "/usr/include/${header_dir} is missing: run scripts/setup")
  endif()
  file(MAKE_DIRECTORY ${TAVRIN_HOST_HEADERS})
  file(CREATE_LINK /usr/include/${header_dir} ${TAVRIN_HOST_HEADERS}/${header_dir} SYMBOLIC)
endforeach()
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${TAVRIN_HOST_HEADERS})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${TAVRIN_HOST_HEADERS})

set(TAVRIN_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, built for the Windows tests")
if(NOT EXISTS ${TAVRIN_GOOGLETEST_SOURCE}/googletest/CMakeLists.txt)
  message(FATAL_ERROR "${TAVRIN_GOOGLETEST_SOURCE} holds no GoogleTest sources: run scripts/setup")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${TAVRIN_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# <windows.h> without its min and max macros, which break std::min and std::max.
add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN)
