# SPDX-License-Identifier: MIT
# Read by cpack for each generator: the name of the file it makes.
if(CPACK_GENERATOR STREQUAL "ZIP")
  set(CPACK_PACKAGE_FILE_NAME tavrin-windows-x64)  # also the folder inside
elseif(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME tavrin-setup-${CPACK_PACKAGE_VERSION}-x64)
endif()
