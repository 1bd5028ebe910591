#!/usr/bin/env bash
# Runs one fuzz target from its seed corpus for a number of seconds.
#   scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
#   scripts/fuzz.sh --list
# Builds the targets with clang and libFuzzer into build-fuzz (when needed).
# New inputs go to build-fuzz/fuzz-work/TARGET/corpus, never into
# fuzz/corpus; an input that finds a fault is written to
# build-fuzz/fuzz-work/TARGET/artifacts and the run fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
targets=(monitor font lzw loader line_editor catalog cpu)

if [[ "${1:-}" == "--list" ]]; then
  printf '%s\n' "${targets[@]}"
  exit 0
fi
if (($# < 2)) || [[ ! " ${targets[*]} " == *" $1 "* ]] || [[ ! "$2" =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/fuzz.sh TARGET SECONDS [libFuzzer options...] | --list" >&2
  echo "targets: ${targets[*]}" >&2
  exit 2
fi
target="$1"
seconds="$2"
shift 2

"$root/scripts/deps.sh" --fuzz
dir="$root/build-fuzz"
source "$root/scripts/compiler_cache.sh"
if [[ ! -f "$dir/build.ninja" ]]; then
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 "${compiler_cache[@]}" \
    -DQUORVEL_FUZZ=ON -DQUORVEL_TESTS=OFF -DQUORVEL_BENCH=OFF >/dev/null
fi
cmake --build "$dir" --target "fuzz_$target" --parallel "$(nproc)"

work="$dir/fuzz-work/$target"
rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
options=(-timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -close_fd_mask=1)
# A monitor line can hold many range commands; longer inputs only repeat them.
[[ "$target" == monitor ]] && options+=(-max_len=512)
# A processor state is 76 bytes; a kilobyte leaves room for code.
[[ "$target" == cpu ]] && options+=(-max_len=1024)
[[ -f "$root/fuzz/dict/$target.dict" ]] && options+=("-dict=$root/fuzz/dict/$target.dict")
sources=("$root/fuzz/corpus/$target")
[[ -d "$root/fuzz/regressions/$target" ]] && sources+=("$root/fuzz/regressions/$target")
# The first folder receives new inputs; the others are only read.
exec "$dir/fuzz/fuzz_$target" "${options[@]}" -max_total_time="$seconds" -artifact_prefix="$work/artifacts/" \
  "$@" "$work/corpus" "${sources[@]}"
