#!/usr/bin/env bash
# Sets up, builds and starts Kodiva. Without a display it runs head-less and prints its address.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
args=("$@")
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  args=(--headless "${args[@]}")
fi
exec dist/kodiva "${args[@]}"
