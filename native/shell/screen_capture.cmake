# Screen capture: PNG pictures in the core; the X11 grabber in the GTK backend, with tests that
# start an X server of their own.

pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
# zlib itself for the deflate split across threads, which libpng cannot do.
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
find_package(Threads REQUIRED)
target_link_libraries(shell_core PRIVATE PkgConfig::PNG PkgConfig::ZLIB Threads::Threads)
if(TARGET shell_tests)
  # The tests decode what was written.
  target_link_libraries(shell_tests PRIVATE PkgConfig::PNG)
endif()

if(SHELL_WITH_GTK)
  pkg_check_modules(XCB_CAPTURE REQUIRED IMPORTED_TARGET xcb xcb-shm xcb-randr)
  # The settle before a picture watches the screen's redraws through Xlib's Damage library.
  pkg_check_modules(X11_DAMAGE REQUIRED IMPORTED_TARGET x11 xdamage)
  target_link_libraries(shell_gtk PRIVATE PkgConfig::XCB_CAPTURE PkgConfig::X11_DAMAGE)

  file(GLOB SHELL_X11_TEST_SOURCES CONFIGURE_DEPENDS tests/x11/*.cpp)
  add_executable(shell_x11_tests ${SHELL_X11_TEST_SOURCES})
  target_include_directories(shell_x11_tests PRIVATE gtk)
  # The key watcher's tests press keys through XTest.
  target_link_libraries(shell_x11_tests PRIVATE shell_gtk PkgConfig::XCB_CAPTURE PkgConfig::X11_DAMAGE PkgConfig::PNG PkgConfig::XRECORD
    GTest::gtest GTest::gtest_main project_warnings)
  add_unit_tests(shell_x11_tests)

  # The helper of bench/run --only capture, which builds it by name; it draws its screen-like
  # scene with Pango.
  pkg_check_modules(BENCH_SCENE REQUIRED IMPORTED_TARGET pangocairo)
  add_executable(capture_bench EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/bench/capture/capture_bench.cpp)
  target_include_directories(capture_bench PRIVATE gtk)
  target_link_libraries(capture_bench PRIVATE shell_gtk PkgConfig::XCB_CAPTURE PkgConfig::PNG PkgConfig::BENCH_SCENE
    project_warnings)
endif()
