#!/usr/bin/env bash
# Builds Orvo in Release and starts it. Installs the Debian packages it needs
# on first use. Arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
orvo_install_packages

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVO_TESTS=OFF >/dev/null
cmake --build build/release -j "$(orvo_jobs)" --target orvo
exec build/release/app/orvo "$@"
