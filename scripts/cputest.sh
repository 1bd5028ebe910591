#!/usr/bin/env bash
# Runs all 317,500 single-instruction vectors of the 68000 (the SingleStepTests
# "m68000" suite) on the processor core: one line per file (name, tests
# passed of those run, tests excluded), then the total.
#   scripts/cputest.sh [FOLDER]   default: <repo>/../shared/m68000-singlestep/v1
# Without the folder it says so and succeeds (the test suite runs a committed
# share of the vectors anyway). Status 1 when any test fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
suite="${1:-$root/../shared/m68000-singlestep/v1}"
if [[ ! -d "$suite" ]]; then
  echo "cputest: no vector folder at $suite: skipped"
  exit 0
fi
dir="$root/build"
if [[ ! -f "$dir/build.ninja" ]] || ! grep -q '^QUORVEL_TESTS:BOOL=ON' "$dir/CMakeCache.txt"; then
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_TESTS=ON >/dev/null
fi
cmake --build "$dir" --target cpu_vectors --parallel "$(nproc)" >/dev/null
exec "$dir/tests/cpu_vectors" "$suite"
