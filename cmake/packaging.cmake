# What `cmake --install` puts beside the programs, and the package CPack makes
# of it all (scripts/package): a Debian package on Linux, a zip on Windows.
set(CPACK_PACKAGE_NAME tavrin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "tavrin developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "write firmware images (.zpr) into devices over a serial line")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # Both programs and a short read-me in one folder: nothing to install, no
  # DLL beside them. CRLF, so every Windows editor shows its lines.
  configure_file(docs/windows-readme.txt.in ${CMAKE_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/README.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME tavrin-windows-x64)  # also the folder inside
  include(CPack)
  return()
endif()

install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES docs/window.png DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)  # the README shows it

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
