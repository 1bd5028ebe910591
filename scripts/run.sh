#!/usr/bin/env bash
# Installs what is missing, builds Quorvel and runs the monitor on standard
# input (one command line per input line).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh" >&2
"$root/scripts/build.sh" build -DQUORVEL_TESTS=OFF -DQUORVEL_BENCH=OFF >&2
exec "$root/build/quorvel" --batch "$@"
