#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/*_fuzz.cpp) with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/, then runs each for a fixed number of inputs
# starting from its seed corpus in fuzz/corpus/<name>/. The test command runs this as a
# smoke run; the seed corpora are only read, never written.
#
#   scripts/fuzz.sh              # each target for 2,000 runs
#   scripts/fuzz.sh 100000       # each target for 100,000 runs
#
# A long run of one target, keeping what it learns in a scratch corpus (the first folder
# receives new inputs, the seeds stay as they are), for ten minutes on one core:
#
#   scripts/fuzz.sh 0 && mkdir -p build-fuzz/corpus/json_request
#   build-fuzz/fuzz/json_request_fuzz -max_total_time=600 -max_len=65536 \
#       build-fuzz/corpus/json_request fuzz/corpus/json_request
#
# A crash leaves crash-<hash> in the working folder; replay it with
#   build-fuzz/fuzz/<name>_fuzz crash-<hash>
# and turn it into a regression test under tests/.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-2000}"

cmake -S . -B build-fuzz -G Ninja -DKODIVA_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz

[ "$runs" -gt 0 ] || exit 0
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
artifacts="build-fuzz/artifacts"
mkdir -p "$artifacts"
for target in build-fuzz/fuzz/*_fuzz; do
  name="$(basename "$target" _fuzz)"
  # libFuzzer adds what it finds to the first corpus folder: a scratch one, so the seeds stay as they are.
  scratch="build-fuzz/corpus/$name"
  rm -rf "$scratch" && mkdir -p "$scratch"
  seeds=("$scratch")
  [ -d "fuzz/corpus/$name" ] && seeds+=("fuzz/corpus/$name")
  echo "fuzz: $name, $runs runs"
  # -seed fixes the inputs tried, so a smoke run is the same every time.
  "$target" -runs="$runs" -seed=1 -max_len=4096 -artifact_prefix="$artifacts/${name}-" \
      "${seeds[@]}" 2>"$artifacts/$name.log" || { tail -n 60 "$artifacts/$name.log"; exit 1; }
done
