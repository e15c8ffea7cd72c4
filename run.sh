#!/usr/bin/env bash
# Installs what is missing, builds Quorvane and starts it.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
qv_install_packages "${QV_BUILD_PACKAGES[@]}"
cmake --preset default -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF >/dev/null
cmake --build --preset default
exec ./build/src/app/quorvane
