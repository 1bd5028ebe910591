#!/usr/bin/env bash
# Configures and builds Quorvel into the folder given (default: build).
# Extra arguments go to CMake, e.g. -DQUORVEL_SANITIZE=ON.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-build}"
shift || true
source "$root/scripts/compiler_cache.sh"
cmake -S "$root" -B "$root/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${compiler_cache[@]}" "$@" >/dev/null
cmake --build "$root/$dir" --parallel "$(nproc)"
