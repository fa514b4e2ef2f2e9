# nvq_windows_resource(<target> <description>)
#   The version resource of a Windows program (file and product version, the
#   project's version: what the about box and Explorer's properties show) and
#   the program's icon (resources/, NVQ_WINDOWS_ICON).
function(nvq_windows_resource target description)
  string(REPLACE "." "," version_commas "${PROJECT_VERSION}")
  set(NVQ_RC_DESCRIPTION "${description}")
  set(NVQ_RC_FILE_NAME "${target}.exe")
  set(NVQ_RC_VERSION "${PROJECT_VERSION}")
  set(NVQ_RC_VERSION_COMMAS "${version_commas}")
  set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc")
  set(NVQ_RC_ICON "${NVQ_WINDOWS_ICON}")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/WindowsVersion.rc.in" "${rc}" @ONLY)
  target_sources(${target} PRIVATE "${rc}")
  set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${NVQ_WINDOWS_ICON}")
  add_dependencies(${target} nvq_icons)
endfunction()
