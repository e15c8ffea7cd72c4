#!/usr/bin/env bash
# Installs what is missing, builds Quorvane (without its tests, in a build folder of its own so
# that test.sh's build keeps its settings) and starts it.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
qv_install_packages "${QV_BUILD_PACKAGES[@]}"
qv_configure app
cmake --build --preset app
exec ./build-app/src/app/quorvane "$@"
