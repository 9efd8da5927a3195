#!/usr/bin/env bash
# Prints the figures of the last ./test.sh run, to compare one change of the
# build with the next:
# - each stage's wall, user and system seconds (build/stage-times.txt),
# - the slowest compile and link steps of each build folder (.ninja_log;
#   after an incremental build it holds only what was rebuilt),
# - the disc each build folder takes.
#   scripts/build-figures.sh [STEPS]   (STEPS: how many slow steps, 20 by default)
# For figures from an empty compile cache, run ./test.sh with CCACHE_DISABLE=1
# (or CCACHE_DIR set to a new folder) after removing build/.
set -euo pipefail
cd "$(dirname "$0")/.."
steps=${1:-20}

if [ -f build/stage-times.txt ]; then
  echo "== stages (seconds)"
  awk 'BEGIN { printf "%-16s %9s %9s %9s %9s\n", "stage", "wall", "user", "system", "cpu" }
       { printf "%-16s %9.0f %9.0f %9.0f %9.0f\n", $1, $2, $3, $4, $3 + $4
         w += $2; c += $3 + $4 }
       END { printf "%-16s %9.0f %9s %9s %9.0f\n", "total", w, "", "", c }' build/stage-times.txt
fi

for dir in build/*/; do
  log=$dir.ninja_log
  [ -f "$log" ] || continue
  echo "== $dir: slowest steps (seconds), compile seconds in all"
  # .ninja_log: start ms, end ms, mtime, output, hash; a step rebuilt later
  # appears again, and the last line of an output counts.
  awk -F'\t' 'NR > 1 { t[$4] = ($2 - $1) / 1000 }
       END { for (o in t) { printf "%8.1f %s\n", t[o], o; s += t[o] }
             printf "%8.1f TOTAL\n", s > "/dev/stderr" }' "$log" 2>&1 >/dev/null
  awk -F'\t' 'NR > 1 { t[$4] = ($2 - $1) / 1000 }
       END { for (o in t) printf "%8.1f %s\n", t[o], o }' "$log" | sort -rn | head -n "$steps"
done

echo "== disc"
du -sh build/*/ 2>/dev/null || true
du -sh build 2>/dev/null || true
