#!/usr/bin/env bash
# Builds Orvo with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# every test, then builds the threaded tests (*ThreadsTest.cpp) with
# ThreadSanitizer and runs them once more, then compiles the fuzz targets with
# clang. A compiler warning fails the build.
# Installs the Debian packages it needs on first use. The time of each stage
# goes to build/stage-times.txt (scripts/build-figures.sh prints it with the
# slowest build steps and the size of each build folder).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
source scripts/fuzz-config.sh
orvo_install_packages

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp}
export QT_QPA_PLATFORM=offscreen
# Paths below the checkout count as relative for ccache, so that another
# checkout of the same sources reuses what was compiled here.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}

mkdir -p build
stage_log=build/stage-times.txt
: >"$stage_log"
# stage NAME COMMAND...: runs COMMAND and appends its wall, user and system
# seconds (children included) to the stage log.
stage() {
  local name=$1 TIMEFORMAT
  shift
  TIMEFORMAT="$name %R %U %S"
  { time "$@" 2>&3 ; } 3>&2 2>>"$stage_log"
}

# Each test program runs as 8 shards rather than one process a case (see
# tests/CMakeLists.txt); a build folder configured with ORVO_TEST_SHARDS=0
# lists the cases one by one for ctest -R.
stage configure-asan cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVO_SANITIZE=ON \
  -DORVO_TESTS=ON -DORVO_TEST_SHARDS=8 -DORVO_WERROR=ON >/dev/null
stage build-asan cmake --build build/test -j "$(orvo_jobs)"
stage check-odr scripts/check-odr.sh build/test
stage test-asan ctest --test-dir build/test --output-on-failure -j "$(orvo_jobs)" --timeout 600

# The GUI is left out: Qt itself is not built with ThreadSanitizer. Only the
# test programs and what they link are built.
stage configure-tsan cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVO_TSAN=ON \
  -DORVO_GUI=OFF -DORVO_TESTS=ON -DORVO_TEST_SHARDS=8 -DORVO_WERROR=ON >/dev/null
stage build-tsan cmake --build build/tsan -j "$(orvo_jobs)" --target orvo_test_programs
stage test-tsan ctest --test-dir build/tsan --output-on-failure -j "$(orvo_jobs)" --timeout 600

# The fuzz targets are only compiled here (scripts/fuzz.sh runs them), so
# that code clang refuses is not left for the next fuzzing run to find.
stage configure-fuzz orvo_configure_fuzz build/fuzz
stage build-fuzz cmake --build build/fuzz -j "$(orvo_jobs)" --target fuzz_all
cat "$stage_log"
