# Tests of the command table, its dispatch, the argument records and the settings store.
add_executable(command_tests ${COMMAND_TEST_SOURCES})
target_include_directories(command_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(command_tests PRIVATE zarevo_app zarevo_commands shell_fake GTest::gtest GTest::gtest_main
  project_warnings)
add_unit_tests(command_tests)
