# Writes ZaltVersion.h (OUTPUT, from TEMPLATE) with the version of this build: the release (RELEASE,
# project(VERSION ...)) and the commit of SOURCE_DIR it was built from, as `git rev-parse --short`
# abbreviates it (git's own length, 7 hex digits or more: "1.0-8c77ed2"), with
# "-modificado" when tracked files differ from that commit, or "1.0-sem-git" when SOURCE_DIR is not a
# git checkout of its own (a copy of the sources, git missing). Run at every build (cmake -P), since a
# value read at configure time goes stale in an incremental build; the file is rewritten only when its
# text changes, so only what includes it is compiled again.
#   cmake -DSOURCE_DIR=... -DRELEASE=... -DTEMPLATE=... -DOUTPUT=... -P ZaltVersionHeader.cmake
set(ZALT_VERSION "${RELEASE}-sem-git")
find_program(GIT git)
if(GIT)
  execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-parse --show-toplevel --short HEAD
                  RESULT_VARIABLE failed OUTPUT_VARIABLE found ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT failed)
    string(REPLACE "\n" ";" found "${found}")
    list(GET found 0 top)
    list(GET found 1 commit)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${SOURCE_DIR}" sources)
    # A folder inside another project's checkout is not a checkout of these sources.
    if(top STREQUAL sources)
      set(ZALT_VERSION "${RELEASE}-${commit}")
      execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} --no-optional-locks status --porcelain --untracked-files=no
                      OUTPUT_VARIABLE changed ERROR_QUIET)
      if(NOT changed STREQUAL "")
        string(APPEND ZALT_VERSION "-modificado")
      endif()
    endif()
  endif()
endif()
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
