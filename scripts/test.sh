#!/usr/bin/env bash
# Sets up, builds and runs every test: the C++ suites through CTest, a short smoke run of
# each fuzz target, then the browser tests in head-less Chromium. Artifacts (screenshots) land under build/.
set -euo pipefail
cd "$(dirname "$0")/.."
KODIVA_WITH_BROWSER=1 scripts/setup.sh
scripts/build.sh
ctest --test-dir build --output-on-failure -j2
scripts/fuzz.sh
if [ -d tests/ui ] && ls tests/ui/*.mjs >/dev/null 2>&1; then
  node --test --test-concurrency=1 tests/ui/
fi
