# quillbury --version and quillbury-dbf --version print the build's version, and need no
# display to do it (they are asked from terminals and packaging scripts).
#   cmake -DQUILLBURY=... -DQUILLBURY_DBF=... -DVERSION=... -P CheckVersions.cmake
foreach(program IN ITEMS "${QUILLBURY}" "${QUILLBURY_DBF}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
            ${program} --version
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 30)
  get_filename_component(name "${program}" NAME)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${name} --version ended with ${status}: ${errors}")
  endif()
  if(NOT output MATCHES "^[^\n]* ${VERSION}\n$")
    message(FATAL_ERROR "${name} --version printed \"${output}\", not one line ending in ${VERSION}")
  endif()
  if(NOT errors STREQUAL "")
    message(FATAL_ERROR "${name} --version complained: ${errors}")
  endif()
endforeach()
