#!/usr/bin/env bash
# The desktop program's start under a real X server (Xvfb): milliseconds from
# starting the process until the screen first shows its settled picture (the
# window with the first prompt). Xvfb keeps its screen in a file (-fbdir),
# which screen_watch compares every millisecond, so the measure neither talks
# to the server nor takes much of the machine. Runs PROGRAM several times and
# prints each time, the median and its ratio to the 300 ms the start may take.
#   bench/desktop_start.sh [PROGRAM] [RUNS] [WATCHER]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$root/build/quorvel}"
runs="${2:-7}"
watch="${3:-$root/build/bench/screen_watch}"
display=:$((70 + RANDOM % 20))
work=$(mktemp -d)

Xvfb "$display" -screen 0 1400x1000x24 -nolisten tcp -fbdir "$work" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do [[ -s $work/Xvfb_screen0 ]] && break; sleep 0.1; done
sleep 0.5

once() {
  rm -rf "$work/config" "$work/data"
  DISPLAY=$display XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data QUORVEL_INSTANCE=bench$$ \
    "$watch" "$work/Xvfb_screen0" 3000 "$program" 2>/dev/null
  # The next run starts on an empty screen.
  sleep 0.3
}

times=()
for ((r = 0; r < runs; r++)); do times+=("$(once)"); done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
echo "first prompt after (ms): ${times[*]}"
echo "median $median ms = $(awk -v m="$median" 'BEGIN { printf "%.2f", m / 300 }')x the 300 ms limit"
