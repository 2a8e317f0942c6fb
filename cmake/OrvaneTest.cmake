# orvane_add_test(<ctest name> SOURCES ... [LIBS ...])
# Every test runs offscreen on a private D-Bus session bus, so no test can reach the
# user's desktop session or a real Faultline.
function(orvane_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(test_${name} ${T_SOURCES})
  target_link_libraries(test_${name} PRIVATE Qt6::Test orvane_scriptedui ${T_LIBS})
  set_target_properties(test_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name}
           COMMAND dbus-run-session --config-file=${CMAKE_BINARY_DIR}/test-session.conf -- $<TARGET_FILE:test_${name}>)
  set(env QT_QPA_PLATFORM=offscreen ORVANE_SOURCE_DIR=${CMAKE_SOURCE_DIR} ORVANE_BINARY_DIR=${CMAKE_BINARY_DIR}
      ${ORVANE_SANITIZER_ENV})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
endfunction()

# orvane_add_server_run(<ctest name> FUNCTIONS ...)
# Runs the named test functions of an existing test program again with its fixture
# databases on the PostgreSQL test server (ctest name <name>_server).
function(orvane_add_server_run name)
  cmake_parse_arguments(T "" "" "FUNCTIONS" ${ARGN})
  add_test(NAME ${name}_server
           COMMAND dbus-run-session --config-file=${CMAKE_BINARY_DIR}/test-session.conf -- $<TARGET_FILE:test_${name}>
                   ${T_FUNCTIONS})
  set(env QT_QPA_PLATFORM=offscreen ORVANE_SOURCE_DIR=${CMAKE_SOURCE_DIR} ORVANE_BINARY_DIR=${CMAKE_BINARY_DIR}
      ORVANE_TEST_BACKEND=postgresql ${ORVANE_SANITIZER_ENV})
  set_tests_properties(${name}_server PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
endfunction()
