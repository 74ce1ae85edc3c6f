# What cmake --install puts beside the programs (installed by their own folders): the deploy/ folder
# (the systemd unit and the other files an operator copies into place, whatever files it holds at
# install time) under <datadir>/zalt-server/. The unit's ExecStart names /usr/local/bin/zalt-server,
# the default prefix; installed under another prefix, it names that prefix's program.
set(ZALT_DEPLOY_DIR ${CMAKE_INSTALL_DATADIR}/zalt-server)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/deploy/ DESTINATION ${ZALT_DEPLOY_DIR}
        PATTERN zalt-server.service EXCLUDE)
install(CODE "
  set(bindir \"${CMAKE_INSTALL_BINDIR}\")
  set(deploydir \"${ZALT_DEPLOY_DIR}\")
  if(NOT IS_ABSOLUTE \"\${bindir}\")
    set(bindir \"\${CMAKE_INSTALL_PREFIX}/\${bindir}\")
  endif()
  if(NOT IS_ABSOLUTE \"\${deploydir}\")
    set(deploydir \"\${CMAKE_INSTALL_PREFIX}/\${deploydir}\")
  endif()
  file(READ \"${PROJECT_SOURCE_DIR}/deploy/zalt-server.service\" unit)
  string(REPLACE \"/usr/local/bin/zalt-server \" \"\${bindir}/zalt-server \" unit \"\${unit}\")
  message(STATUS \"Installing: \$ENV{DESTDIR}\${deploydir}/zalt-server.service\")
  file(WRITE \"\$ENV{DESTDIR}\${deploydir}/zalt-server.service\" \"\${unit}\")
")
