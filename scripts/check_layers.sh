#!/usr/bin/env bash
# Checks the direction of the floors: a file includes headers of its own
# folder and of the folders below it, never of one above. Also: Qt only in
# app/qt/, and every folder with sources has its floor.
# Usage: check_layers.sh [ROOT]   (default: the repository this script is in)
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"

# From the ground up; docs/architecture.md says what each floor holds.
floors=(util platform memory cpu files terminal input selector sidewindows menus disassembler assembler monitor app)
# Not floors: they may use any of them.
outside=(tests bench fuzz tools scripts docs resources build)

declare -A level
for i in "${!floors[@]}"; do level[${floors[$i]}]=$i; done

status=0
fail() {
  echo "check_layers: $*" >&2
  status=1
}

cd "$root"
for dir in */; do
  dir=${dir%/}
  [[ -n "${level[$dir]+x}" ]] && continue
  [[ " ${outside[*]} " == *" $dir "* || $dir == build* ]] && continue
  if [[ -n "$(find "$dir" -name '*.cpp' -o -name '*.h' | head -1)" ]]; then
    fail "$dir/ holds sources but has no floor"
  fi
done

for floor in "${floors[@]}"; do
  [[ -d $floor ]] || continue
  while IFS= read -r -d '' file; do
    while IFS=: read -r line target; do
      used=${target%%/*}
      [[ -n "${level[$used]+x}" ]] || continue
      if ((level[$used] > level[$floor])); then
        fail "$file:$line includes $target: $used/ is above $floor/"
      fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" | sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1:\2/' || true)
    if [[ $file != app/qt/* ]] && grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "$file"; then
      fail "$file includes Qt outside app/qt/"
    fi
  done < <(find "$floor" \( -name '*.cpp' -o -name '*.h' \) -print0)
done
exit $status
