# SPDX-License-Identifier: MIT
# The rooms and what each builds on, from cmake/layers.txt (the table
# scripts/check_layers checks the #include lines against).
#   TAVRIN_ROOMS: the rooms, bottom first
#   TAVRIN_ROOM_BELOW_<room>: the rooms it builds on
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/layers.txt)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/layers.txt tavrin_layer_lines REGEX "^[a-z]")
set(TAVRIN_ROOMS)
foreach(line IN LISTS tavrin_layer_lines)
  if(NOT line MATCHES "^([a-z_]+):([a-z_ ]*)$")
    message(FATAL_ERROR "cmake/layers.txt: not a room and what it builds on: ${line}")
  endif()
  set(room ${CMAKE_MATCH_1})
  string(STRIP "${CMAKE_MATCH_2}" below)
  if(room IN_LIST TAVRIN_ROOMS)
    message(FATAL_ERROR "cmake/layers.txt: ${room} is named on two lines")
  endif()
  separate_arguments(below UNIX_COMMAND "${below}")
  foreach(lower IN LISTS below)
    if(NOT lower IN_LIST TAVRIN_ROOMS)
      message(FATAL_ERROR "cmake/layers.txt: ${room} builds on ${lower}, which is not a room on a line before it")
    endif()
  endforeach()
  list(APPEND TAVRIN_ROOMS ${room})
  set(TAVRIN_ROOM_BELOW_${room} ${below})
endforeach()

# tavrin_link_rooms(): each room's library linked to the rooms it builds on,
# once every room's folder is added. A room's own CMakeLists links only what
# is not a room (system libraries, tavrin_version).
function(tavrin_link_rooms)
  foreach(room IN LISTS TAVRIN_ROOMS)
    if(NOT TARGET tavrin_${room})
      continue()
    endif()
    foreach(lower IN LISTS TAVRIN_ROOM_BELOW_${room})
      target_link_libraries(tavrin_${room} PUBLIC tavrin_${lower})
    endforeach()
  endforeach()
endfunction()
