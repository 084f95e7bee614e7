#!/usr/bin/env bash
# Runs the whole test suite through CTest (build first with ./setup.sh).
set -euo pipefail
cd "$(dirname "$0")"
cmake --build build -j "$(nproc)"
cd build
ctest --output-on-failure -j "$(nproc)" "$@"
