# The website views' scripts run in WebKit's JavaScript engine, in a page made of stand-ins.
# Built with the GTK backend, not under the sanitizers: the engine's own C++ objects, released
# through our instrumented copy of the standard library's inline code, fail the vptr check.
pkg_check_modules(SCRIPT_ENGINE IMPORTED_TARGET javascriptcoregtk-4.1)
if(SCRIPT_ENGINE_FOUND)
  add_executable(website_script_tests ${CMAKE_CURRENT_LIST_DIR}/view_scripts_run.cpp)
  target_link_libraries(website_script_tests PRIVATE zarevo_app PkgConfig::SCRIPT_ENGINE GTest::gtest
    GTest::gtest_main project_warnings)
  add_unit_tests(website_script_tests)
endif()
