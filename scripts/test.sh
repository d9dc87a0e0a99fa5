#!/usr/bin/env bash
# Installs, builds and runs every test (the window's tests offscreen).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
