# SPDX-License-Identifier: MIT
# What `cmake --install` puts beside the programs, and the packages CPack
# makes of it all (scripts/package): a Debian package on Linux; on Windows a
# zip and an installer.
set(CPACK_PACKAGE_NAME tavrin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "tavrin authors")
# The project has no mail address of its own; the reserved .invalid domain
# says so where the package formats ask for one.
set(CPACK_PACKAGE_CONTACT "the tavrin authors <tavrin@authors.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "write firmware images (.zpr) into devices over a serial line")
set(CPACK_STRIP_FILES ON)
# cpack gets the values as written here (quotes and backslashes included).
set(CPACK_VERBATIM_VARIABLES ON)

if(WIN32)
  include(cmake/version_resource.cmake)
  tavrin_version_resource(tavrin-cli "tavrin command line: writes firmware images into devices over a serial line")
  tavrin_version_resource(tavrin-window "tavrin: writes firmware images into devices over a serial line")

  # Both programs, a short read-me and the licence in one folder, no DLL beside them.
  # CRLF, so every Windows editor shows its lines.
  configure_file(docs/windows-readme.txt.in ${CMAKE_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(LICENSE ${CMAKE_BINARY_DIR}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/README.txt ${CMAKE_BINARY_DIR}/LICENSE.txt DESTINATION .)
  set(CPACK_GENERATOR "ZIP;NSIS")
  # Each generator names its file (cmake/cpack_file_names.cmake): the zip
  # tavrin-windows-x64 (also the folder inside), the installer
  # tavrin-setup-VERSION-x64.exe.
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_file_names.cmake)

  # The installer: a 64-bit one (its registry view and Program Files are the
  # programs' own), into Program Files\tavrin, a Start menu entry for the
  # window, an entry under Apps & features. The entry's key holds no
  # version, so an upgrade replaces it (after running the old uninstaller)
  # rather than adding a second.
  # The uninstaller deletes the key it kept the folder in, but not the
  # publisher's key above it; that goes too once it is empty.
  string(CONFIGURE [=[
  Target amd64-unicode
Function un.onUninstSuccess
  DeleteRegKey /ifempty SHCTX "Software\@CPACK_PACKAGE_VENDOR@"
FunctionEnd]=] CPACK_NSIS_DEFINES @ONLY)
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
  set(CPACK_PACKAGE_INSTALL_DIRECTORY tavrin)
  set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY tavrin)
  set(CPACK_NSIS_PACKAGE_NAME tavrin)
  set(CPACK_NSIS_DISPLAY_NAME tavrin)
  set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
  set(CPACK_PACKAGE_EXECUTABLES tavrin tavrin)  # the Start menu entry: tavrin.exe, named "tavrin"
  set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
  set(CPACK_NSIS_INSTALLED_ICON_NAME tavrin.exe)
  set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/winapp/tavrin.ico)
  set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/winapp/tavrin.ico)
  set(CPACK_NSIS_COMPRESSOR lzma)
  include(CPack)
  return()
endif()

install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES docs/window.png DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)  # the README shows it
# Manual pages, completion, AppStream metadata, copyright and changelog.
add_subdirectory(docs)

# The compiler's version notes are of no use in an installed program; Debian
# strips them as it strips the symbols (CPack's strip keeps them).
install(CODE [[
  foreach(program tavrin tavrin-cli)
    set(file "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/${program}")
    if(EXISTS "${file}")
      execute_process(COMMAND objcopy --remove-section=.comment --remove-section=.note "${file}"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()
  endforeach()
]])

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_DESCRIPTION "tavrin checks a .zpr image's CRC-32, picks the way into the device from the
image, and drives the device through the fixed, timed sequence of line
settings, break bytes, frames, command packets and data blocks that writes
the image into it.

The package holds the window (tavrin) and the command-line tool
(tavrin-cli), which also packs images, lists serial ports, and plays a
virtual device on a pseudo-terminal for trying a download without hardware.")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Runtime libraries from the binaries themselves. The window's platform
# plugin comes with the Qt GUI library, and its texts' glyphs are in the
# program.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # tavrin_VERSION_ARCH.deb
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
