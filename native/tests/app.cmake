# Tests of the application on the recording platform, one folder per concern as in native/src;
# the command table's own tests are in commands.cmake.
file(GLOB APP_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*/*_test.cpp)
file(GLOB COMMAND_TEST_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/commands/command_*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/commands/records_*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app/store_*.cpp)
list(REMOVE_ITEM APP_TEST_SOURCES ${COMMAND_TEST_SOURCES})
# The access table's tests are a target of their own (acl/acl.cmake).
list(FILTER APP_TEST_SOURCES EXCLUDE REGEX "/acl/[^/]*$")
add_executable(app_tests ${APP_TEST_SOURCES})
target_include_directories(app_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(app_tests PRIVATE ZAREVO_CAPABILITIES_DIR="${PROJECT_SOURCE_DIR}/native/capabilities")
target_link_libraries(app_tests PRIVATE zarevo_app shell_fake GTest::gtest GTest::gtest_main project_warnings)
add_unit_tests(app_tests)

# The screen-capture tests decode the PNG pictures they are given.
pkg_check_modules(CAPTURE_TEST_PNG REQUIRED IMPORTED_TARGET libpng)
target_link_libraries(app_tests PRIVATE PkgConfig::CAPTURE_TEST_PNG)

