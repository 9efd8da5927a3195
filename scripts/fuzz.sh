#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang and runs them.
#
#   scripts/fuzz.sh [-t SECONDS] [-j PARALLEL] [-b BUILD_DIR] [-k] [TARGET...]
#
#   -t  seconds each target runs (default 120)
#   -j  targets run at once (default 3)
#   -b  build folder (default build/fuzz)
#   -k  keep going after a finding (libFuzzer's fork mode), so that one known
#       fault does not end the run; every input that fails is written, often
#       many for one fault: replay them to sort them
#   TARGET  names as in fuzz/corpus/ (load_pcx, profile, ...); default all
#
# Each target starts from its seed corpus fuzz/corpus/<target>/ and keeps what
# it learns in <build>/fuzz-corpus/<target>/, so the seeds stay as written.
# Crash, leak, timeout and out-of-memory inputs go to fuzz/crashes/<target>/,
# which the replay tests run from then on. Logs: <build>/fuzz-logs/<target>.log.
# Exits non-zero when any target found something.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
source scripts/fuzz-config.sh

seconds=120
parallel=3
build=build/fuzz
keep_going=()
while getopts "t:j:b:kh" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    j) parallel=$OPTARG ;;
    b) build=$OPTARG ;;
    k) keep_going=(-fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1) ;;
    *) sed -n '2,18p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

orvo_install_packages

if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(find fuzz/corpus -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort)
fi
for t in "${targets[@]}"; do
  [ -d "fuzz/corpus/$t" ] || { echo "unknown target $t (no fuzz/corpus/$t)" >&2; exit 2; }
done

orvo_configure_fuzz "$build" || exit 2
# One program holds every target (fuzz/CMakeLists.txt).
cmake --build "$build" -j "$(orvo_jobs)" --target fuzz_all

# Inputs are written to files by every target: a memory-backed temporary
# folder keeps that (and the profile writer's fsync) off the disc.
tmp_base=${TMPDIR:-/tmp}
[ -d /dev/shm ] && [ -w /dev/shm ] && tmp_base=/dev/shm
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

mkdir -p "$build/fuzz-logs"
run_target() {
  local t=$1 max_len=65536
  case $t in
    ink_define | tagged_text | profile) max_len=4096 ;;
    *_c08) max_len=131072 ;; # the C08 layout alone takes about 64 KB
  esac
  local work="$build/fuzz-corpus/$t" crashes="fuzz/crashes/$t/" tmp
  mkdir -p "$work" "$crashes"
  # A target that aborts leaves its private folder behind: give each run a
  # temporary folder of its own and remove it afterwards.
  tmp=$(mktemp -d "$tmp_base/orvo-fuzz-run-XXXXXX")
  local status=0 started=$SECONDS before
  before=$(find "$crashes" -type f | wc -l)
  TMPDIR=$tmp "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
    -rss_limit_mb=2048 -malloc_limit_mb=1024 -print_final_stats=1 -artifact_prefix="$crashes" \
    "${keep_going[@]}" "$work" "fuzz/corpus/$t" >"$build/fuzz-logs/$t.log" 2>&1 || status=$?
  local elapsed=$((SECONDS - started))
  [ "$(find "$crashes" -type f | wc -l)" -eq "$before" ] || [ "$status" -ne 0 ] || status=1
  rm -rf "$tmp"
  rmdir "$crashes" 2>/dev/null || true
  # Executions: the final statistics, or the last status line ("#1234: ...")
  # of a run that ended early or ran in fork mode.
  local runs per_second="?"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz-logs/$t.log" | tail -1)
  [ -n "$runs" ] || runs=$(sed -n 's/^#\([0-9]*\)[: \t].*/\1/p' "$build/fuzz-logs/$t.log" | tail -1)
  [ -n "$runs" ] && [ "$elapsed" -gt 0 ] && per_second=$((runs / elapsed))
  if [ "$status" -eq 0 ]; then
    printf '%-14s ok     %10s runs %8s exec/s\n' "$t" "${runs:-?}" "${per_second:-?}"
  else
    printf '%-14s FOUND  %10s runs %8s exec/s  see %s and %s\n' "$t" "${runs:-?}" "${per_second:-?}" \
      "$crashes" "$build/fuzz-logs/$t.log"
  fi
  return "$status"
}

failed=0
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  run_target "$t" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
