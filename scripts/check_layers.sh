#!/usr/bin/env bash
# Checks the direction of the floors: a file includes headers of its own
# folder and of the folders below it, never of one above. Also: Qt only in
# app/qt/, every folder with sources has its floor, and docs/architecture.md
# lists the floors the build has, in its order.
# Usage: check_layers.sh [ROOT]   (default: the repository this script is in)
set -euo pipefail
repository="$(cd "$(dirname "$0")/.." && pwd)"
root="${1:-$repository}"

# Not floors: they may use any of them.
outside=(tests bench fuzz tools scripts docs resources build packaging)
# The floors from the ground up, as the build adds them: the folders of the
# top CMakeLists.txt's add_subdirectory lines, in their order.
floors=()
while read -r folder; do
  [[ " ${outside[*]} " == *" $folder "* ]] || floors+=("$folder")
done < <(sed -n 's/^add_subdirectory(\([a-z_]*\))$/\1/p' "$repository/CMakeLists.txt")

declare -A level
for i in "${!floors[@]}"; do level[${floors[$i]}]=$i; done

status=0
fail() {
  echo "check_layers: $*" >&2
  status=1
}

# The table of docs/architecture.md, top floor first.
documented=$(sed -n 's/^| [0-9]* | `\([a-z_]*\)\/` |.*/\1/p' "$repository/docs/architecture.md" | tac | tr '\n' ' ')
if [[ "$documented" != "${floors[*]} " ]]; then
  fail "docs/architecture.md lists the floors ${documented}but the build has ${floors[*]}"
fi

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
