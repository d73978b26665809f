# SPDX-License-Identifier: MIT
# tavrin_version_resource(TARGET DESCRIPTION): gives a Windows program a
# version resource (file and product version from project(), its
# description, company, original file name, copyright), the Details that
# Explorer's Properties and the installer's uninstall entry show.
function(tavrin_version_resource target description)
  get_target_property(output_name ${target} OUTPUT_NAME)
  if(NOT output_name)
    set(output_name ${target})
  endif()
  set(TAVRIN_RC_FILE_NAME ${output_name}.exe)
  set(TAVRIN_RC_INTERNAL_NAME ${output_name})
  set(TAVRIN_RC_DESCRIPTION "${description}")
  string(REPLACE "." "," TAVRIN_RC_VERSION_COMMAS ${TAVRIN_FOUR_PART_VERSION})
  set(rc ${PROJECT_BINARY_DIR}/generated/${output_name}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version_resource.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
