#!/usr/bin/env bash
# Installs what is missing, builds Quorvel and runs it: in its window when a
# display is there, otherwise as the monitor on standard input (--batch).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh" >&2
"$root/scripts/build.sh" build -DQUORVEL_TESTS=OFF -DQUORVEL_BENCH=OFF >&2
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" || -n "${QT_QPA_PLATFORM:-}" ]]; then
  exec "$root/build/quorvel" "$@"
fi
echo "quorvel: no display; running the monitor on standard input (q ends)" >&2
exec "$root/build/quorvel" --batch "$@"
