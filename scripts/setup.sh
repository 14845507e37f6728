#!/usr/bin/env bash
# Installs what Kodiva needs to build, run and test, from Debian's packages and the npm
# registry. Safe to run again: it only installs what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config
  libsqlite3-dev libboost1.81-dev nlohmann-json3-dev libssl-dev libcurl4-openssl-dev
  libgtest-dev libgmock-dev
  clang libclang-rt-14-dev
  fonts-font-awesome xdg-utils libnotify-bin
  libgtk-3-dev libwebkit2gtk-4.1-dev libpng-dev
  xvfb xauth xdotool desktop-file-utils dpkg-dev
  sqlite3 openssl
)
if [ "${KODIVA_WITH_BROWSER:-0}" = 1 ]; then
  packages+=(chromium)
  # Node.js may come from elsewhere (it bundles npm then); only install Debian's when absent.
  command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ "${KODIVA_WITH_BROWSER:-0}" = 1 ] && [ -f package.json ]; then
  if [ ! -d node_modules/playwright-core ] || [ ! -d node_modules/qrcode ]; then
    npm install --no-audit --no-fund --loglevel=error
  fi
fi
