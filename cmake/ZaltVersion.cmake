# The library zalt_version: the include folder of ZaltVersion.h, the one version of both programs (their
# --version, the server's start-up line), written by ZaltVersionHeader.cmake at every build before
# anything that links it is compiled. A checkout git refuses to read (owned by another user: "dubious
# ownership") would build "sem-git" without a word: configuring says so, with git's own way out.
function(zalt_add_version_library)
  find_program(GIT git)
  if(GIT)
    execute_process(COMMAND ${GIT} -C ${PROJECT_SOURCE_DIR} rev-parse --show-toplevel
                    RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE refusal)
    string(REGEX MATCH "git config --global --add safe\\.directory [^\n]*" way_out "${refusal}")
    if(failed AND way_out)
      message(WARNING "O git recusa ler o checkout ${PROJECT_SOURCE_DIR} (\"dubious ownership\": a pasta é "
                      "de outro usuário), e a versão desta compilação seria ${PROJECT_VERSION}-sem-git, sem o "
                      "commit. Para que ela diga o commit, rode como o usuário que compila:\n  ${way_out}\n"
                      "e configure de novo.")
    endif()
  endif()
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
