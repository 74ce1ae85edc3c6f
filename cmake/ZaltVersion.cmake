# The library zalt_version: the include folder of ZaltVersion.h, the one version of both programs (their
# --version, the server's start-up line), written by ZaltVersionHeader.cmake at every build before
# anything that links it is compiled.
function(zalt_add_version_library)
  set(header ${PROJECT_BINARY_DIR}/generated/ZaltVersion.h)
  add_custom_target(zalt_version_header
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DRELEASE=${PROJECT_VERSION}
            -DTEMPLATE=${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ZaltVersion.h.in -DOUTPUT=${header}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ZaltVersionHeader.cmake
    BYPRODUCTS ${header}
    COMMENT "A versão desta compilação (ZaltVersion.h)"
    VERBATIM)
  add_library(zalt_version INTERFACE)
  target_include_directories(zalt_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
  add_dependencies(zalt_version zalt_version_header)
endfunction()
