#!/usr/bin/env bash
# The desktop program's start under a real X server (Xvfb): milliseconds from
# starting the process until the screen first shows its settled picture (the
# window with the first prompt), read off screenshots taken in a loop with
# xwd. Runs PROGRAM several times and prints each time, the median and its
# ratio to the 300 ms the start may take.
#   bench/desktop_start.sh [PROGRAM] [RUNS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$root/build/quorvel}"
runs="${2:-5}"
display=:$((70 + RANDOM % 20))

Xvfb "$display" -screen 0 1400x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
sleep 1

now() { date +%s%N; }

once() {
  local shots=$work/shots
  rm -rf "$shots" && mkdir -p "$shots"
  local start pid i=0
  start=$(now)
  DISPLAY=$display XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data QUORVEL_INSTANCE=bench$$ \
    "$program" >/dev/null 2>&1 &
  pid=$!
  while (($(now) - start < 3000000000)); do
    echo $((($(now) - start) / 1000000)) >"$shots/$i.t"
    DISPLAY=$display xwd -root -silent 2>/dev/null | md5sum >"$shots/$i.sum"
    i=$((i + 1))
  done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null || true
  local settled k
  settled=$(cat "$shots/$((i - 1)).sum")
  for ((k = 0; k < i; k++)); do
    if [[ $(cat "$shots/$k.sum") == "$settled" ]]; then
      cat "$shots/$k.t"
      return
    fi
  done
}

times=()
for ((r = 0; r < runs; r++)); do times+=("$(once)"); done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
echo "first prompt after (ms): ${times[*]}"
echo "median $median ms = $(awk -v m="$median" 'BEGIN { printf "%.2f", m / 300 }')x the 300 ms limit"
