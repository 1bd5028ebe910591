#!/usr/bin/env bash
# Installs what is missing, builds Quorvel with its tests and runs them, with
# compiler warnings as errors.
# With --sanitize the build uses AddressSanitizer and UndefinedBehaviorSanitizer;
# with --tsan ThreadSanitizer, and only the tests that run threads run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
dir=build
args=(-DQUORVEL_TESTS=ON -DQUORVEL_BENCH=ON -DQUORVEL_WERROR=ON)
ctest_args=()
if [[ "${1:-}" == "--sanitize" ]]; then
  dir=build-sanitize
  args=(-DQUORVEL_TESTS=ON -DQUORVEL_BENCH=OFF -DQUORVEL_WERROR=ON -DQUORVEL_SANITIZE=ON)
elif [[ "${1:-}" == "--tsan" ]]; then
  dir=build-tsan
  args=(-DQUORVEL_TESTS=ON -DQUORVEL_BENCH=OFF -DQUORVEL_WERROR=ON -DQUORVEL_TSAN=ON)
  ctest_args=(-L threads)
  export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tests/tsan.supp ${TSAN_OPTIONS:-}"
fi
"$root/scripts/build.sh" "$dir" "${args[@]}"
cd "$root/$dir"
ctest --output-on-failure --parallel "$(nproc)" "${ctest_args[@]}"
