include(GoogleTest)

# zalt_tests builds every test program and what the tests run, nothing else (no benchmarks, no
# client application): the sanitizer builds of scripts/test.sh build only this. A folder may also
# gather its programs under a target of its own, named in ZALT_TEST_GROUP before they are added;
# their CTest cases then carry that name as a label.
add_custom_target(zalt_tests)

# zalt_add_gtest(<name> SOURCES <files...> LIBS <targets...> [QT])
# One GoogleTest executable whose cases CTest lists one by one. QT gives the test a
# QApplication (tests/support/qt_gtest_main.cpp) and runs it on Qt's offscreen platform.
function(zalt_add_gtest name)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # Where fixtures (source tree) and built programs (build tree) are.
  target_compile_definitions(${name} PRIVATE ZALT_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             ZALT_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(ARG_QT)
    target_link_libraries(${name} PRIVATE zalt_test_qt_main Qt6::Widgets Qt6::Test)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  add_dependencies(zalt_tests ${name})
  set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(ZALT_TEST_GROUP)
    add_dependencies(${ZALT_TEST_GROUP} ${name})
    list(APPEND properties LABELS ${ZALT_TEST_GROUP})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${properties})
endfunction()

# zalt_add_window_tests(<prefix> <library>)
# The window and printout tests of one client part: every *Test.cpp of the calling folder is one
# test program named <prefix><file> (Qt, offscreen) linking the part's library and the window
# test kit; the folder's other .cpp files are helpers shared by all of them.
function(zalt_add_window_tests prefixo biblioteca)
  file(GLOB testes CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  file(GLOB ajudantes CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(ajudantes AND testes)
    list(REMOVE_ITEM ajudantes ${testes})
  endif()
  foreach(fonte ${testes})
    get_filename_component(nome ${fonte} NAME_WE)
    if(NOT nome MATCHES "^${prefixo}")
      set(nome "${prefixo}${nome}")
    endif()
    zalt_add_gtest(${nome} SOURCES ${fonte} ${ajudantes}
                   LIBS ${biblioteca} zalt_shell_test_kit zalt_nf_test_support QT)
  endforeach()
endfunction()
