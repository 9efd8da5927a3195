# Configures a clang build folder for the fuzz targets of fuzz/. Sourced by
# test.sh, which compiles every target (fuzz_all) so that code only clang
# refuses is caught at once, and by scripts/fuzz.sh, which runs them.
#
#   orvo_configure_fuzz BUILD_DIR
#
# The folder builds with AddressSanitizer and UBSan, without the GUI and with
# warnings as errors. A new folder leaves the tests out; an existing one keeps
# its choice. Fails when the folder was configured with another compiler.
orvo_configure_fuzz() {
  local build=$1 tests=()
  [ -f "$build/CMakeCache.txt" ] || tests=(-DORVO_TESTS=OFF)
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVO_FUZZ=ON -DORVO_SANITIZE=ON -DORVO_GUI=OFF -DORVO_WERROR=ON "${tests[@]}" >/dev/null || return 1
  if ! grep -q 'CMAKE_CXX_COMPILER:.*clang' "$build/CMakeCache.txt"; then
    echo "$build was configured with another compiler; remove it (scripts/fuzz.sh -b names another folder)" >&2
    return 1
  fi
}
