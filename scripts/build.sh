#!/usr/bin/env bash
# Configures and builds Kodiva into build/ and the application folder dist/.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${KODIVA_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build build
