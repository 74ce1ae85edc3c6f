# What cmake --install puts beside the programs (installed by their own folders): with the server,
# every file of the deploy/ folder (the files an operator copies into place, whatever files it holds
# at install time) under <datadir>/zalt-server/, the systemd unit among them; and the two READMEs,
# which the unit names as its documentation, under <docdir>. The unit is written at configure time
# from its template, with the paths of CMAKE_INSTALL_PREFIX: installed elsewhere (cmake --install
# --prefix), it still names those. The same for the unit of the daily copy, which runs the server.
if(ZALT_SERVER)
  set(ZALT_DEPLOY_DIR ${CMAKE_INSTALL_DATADIR}/zalt-server)
  set(ZALT_SERVER_PROGRAM ${CMAKE_INSTALL_FULL_BINDIR}/zalt-server)
  set(ZALT_DOC_DIR ${CMAKE_INSTALL_FULL_DOCDIR})
  foreach(unit zalt-server.service zalt-server-backup.service)
    configure_file(deploy/${unit}.in deploy/${unit} @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/deploy/${unit} DESTINATION ${ZALT_DEPLOY_DIR})
  endforeach()
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/deploy/ DESTINATION ${ZALT_DEPLOY_DIR} PATTERN *.in EXCLUDE)
endif()
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES backend/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME zalt-server.md)
