# Tests of the application on the recording platform: window helpers, the small commands,
# language, theme, click log, the environment file, the browser, start at logon, the
# settings opener, saving files, the run and window events, the menus and the tray icon.
add_executable(app_tests
  ${CMAKE_CURRENT_LIST_DIR}/window_helpers_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core_commands_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/locale_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dotenv_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/utils_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/theme_language_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/browser_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/autostart_commands_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/system_settings_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/save_file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_window_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/listeners_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/events_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/key_records_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shortcut_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_test.cpp

  ${CMAKE_CURRENT_LIST_DIR}/deep_link_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_windows_test.cpp)
target_compile_options(app_tests PRIVATE "SHELL:-iquote ${CMAKE_CURRENT_LIST_DIR}")
target_link_libraries(app_tests PRIVATE zarevo_app shell_fake GTest::gtest GTest::gtest_main project_warnings)
gtest_discover_tests(app_tests DISCOVERY_TIMEOUT 60)
