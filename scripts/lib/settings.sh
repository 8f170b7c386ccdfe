# shellcheck shell=bash
# shellcheck disable=SC2034  # read by the files that source this one
# Build directories and build settings, in one place for scripts/run, scripts/test and the
# end-to-end harness (which reads the ZAREVO_* values of this file through bash).
# Plain assignments and functions only: sourcing it must have no side effects.

ZAREVO_BUILD_TYPE=RelWithDebInfo  # run and test; the sanitizer build is Debug (zarevo_build_type)
ZAREVO_BUILD_RUN=build/run    # real settings, started by scripts/run
ZAREVO_BUILD_TEST=build/test  # pointed at the stand-in servers; the tests that need GTK or X
ZAREVO_BUILD_ASAN=build/asan  # shell core, fake platform and the other unit tests under ASan+UBSan
ZAREVO_PROGRAM=native/src/zarevo-didu  # the program, inside a build directory
# What scripts/run builds: the program, the extension its web processes load and its network
# module.
ZAREVO_RUN_TARGETS=(zarevo-didu shell_webext shell_net)

# Loopback ports of the stand-in servers. The test build is compiled against the site and
# update ports; the frame and foreign stand-ins are origins that no permission set grants.
# Keep clear of 3000 and 8443: development builds grant the loopback host on those.
ZAREVO_TEST_SITE_PORT=47810
ZAREVO_TEST_UPDATE_PORT=47811
ZAREVO_TEST_FRAME_PORT=47812
ZAREVO_TEST_FOREIGN_PORT=47813
ZAREVO_TEST_WEB_ORIGIN="http://127.0.0.1:${ZAREVO_TEST_SITE_PORT}"
ZAREVO_TEST_UPDATE_ORIGIN="http://127.0.0.1:${ZAREVO_TEST_UPDATE_PORT}"

# CMake cache settings of one build kind (run, test or asan), one argument a line.
zarevo_cmake_settings() {
  case "$1" in
    run) ;;
    test)
      printf '%s\n' \
        "-DZAREVO_WEB_ORIGIN=${ZAREVO_TEST_WEB_ORIGIN}" \
        "-DZAREVO_UPDATE_ORIGIN=${ZAREVO_TEST_UPDATE_ORIGIN}" \
        "-DZAREVO_UPDATE_FETCH_ORIGINS=${ZAREVO_TEST_UPDATE_ORIGIN}" \
        "-DZAREVO_UPDATE_TEST_PACKAGES=ON" \
        "-DZAREVO_TESTS_WITHOUT_GTK=OFF" \
        "-DZAREVO_AUTOMATION=ON" ;;  # unit tests without GTK are built and run in the sanitizer build
    # Clang: with the sanitizers it compiles our code in about two thirds of GCC's time.
    asan)
      printf '%s\n' -DZAREVO_WITH_GTK=OFF -DZAREVO_SANITIZE=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ ;;
    *) echo "zarevo_cmake_settings: unknown build kind '$1'" >&2; return 2 ;;
  esac
}

# CMake build type of one build kind. The sanitizer build is not optimised: with the
# sanitizers, a file of ours takes several times as long to compile at -O2 as at -O0 (GCC:
# seven), and the unit tests are quick either way; the sanitizers find the same faults.
zarevo_build_type() {
  case "$1" in
    run | test) echo "$ZAREVO_BUILD_TYPE" ;;
    asan) echo Debug ;;
    *) echo "zarevo_build_type: unknown build kind '$1'" >&2; return 2 ;;
  esac
}

zarevo_build_dir() {
  case "$1" in
    run) echo "$ZAREVO_BUILD_RUN" ;;
    test) echo "$ZAREVO_BUILD_TEST" ;;
    asan) echo "$ZAREVO_BUILD_ASAN" ;;
    *) echo "zarevo_build_dir: unknown build kind '$1'" >&2; return 2 ;;
  esac
}
