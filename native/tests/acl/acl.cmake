# Tests of the application's access table: its permission files resolved with fixed build
# settings, the grants that follow, the table the build compiles, and the decision over every
# command, window label and kind of caller.
add_executable(acl_tests ${CMAKE_CURRENT_LIST_DIR}/app_table_test.cpp ${CMAKE_CURRENT_LIST_DIR}/decision_test.cpp)
target_link_libraries(acl_tests PRIVATE shell_core GTest::gtest GTest::gtest_main project_warnings)
target_compile_definitions(acl_tests PRIVATE ACL_NATIVE_DIR="${PROJECT_SOURCE_DIR}/native"
  ACL_TEST_DATA="${CMAKE_CURRENT_LIST_DIR}/data")
shell_add_access_table(TARGET acl_tests FUNCTION acl_test::compiled_app_table
  APP_PERMISSIONS ${PROJECT_SOURCE_DIR}/native/permissions/commands.json
  CAPABILITIES ${PROJECT_SOURCE_DIR}/native/capabilities/windows.json
               ${PROJECT_SOURCE_DIR}/native/capabilities/translation-webview.json
  SETTINGS_FILE ${CMAKE_CURRENT_LIST_DIR}/data/app-dev.settings.json)
add_unit_tests(acl_tests)
