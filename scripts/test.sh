#!/usr/bin/env bash
# Installs what is missing, builds Quorvel with its tests and runs them, with
# compiler warnings as errors.
# With --sanitize the build uses AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
dir=build
args=(-DQUORVEL_TESTS=ON -DQUORVEL_BENCH=ON -DQUORVEL_WERROR=ON)
if [[ "${1:-}" == "--sanitize" ]]; then
  dir=build-sanitize
  args=(-DQUORVEL_TESTS=ON -DQUORVEL_BENCH=OFF -DQUORVEL_WERROR=ON -DQUORVEL_SANITIZE=ON)
fi
"$root/scripts/build.sh" "$dir" "${args[@]}"
cd "$root/$dir"
ctest --output-on-failure --parallel "$(nproc)"
