#!/usr/bin/env bash
# Fails when a file includes a header from a layer above its own. The layers, lowest first
# (a file may include from its own layer and the layers below it):
#
#   platform   platform/docstore, platform/services, platform/xlsx
#   core       app/model, app/cloud
#   shell      app/shell
#   features   app/general, app/materials, app/machines, app/orders
#   top        app/top
#   host       host
#
# Includes are written <folder/header.h> across folders and "header.h" within one.
set -u
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2

declare -A layer=(
  [docstore]=0 [services]=0 [xlsx]=0
  [model]=1 [cloud]=1
  [shell]=2
  [general]=3 [materials]=3 [machines]=3 [orders]=3
  [top]=4
  [host]=5
)
names=(platform core shell features top host)

folder_of() { # path of a source file -> its folder's key
  case "$1" in
    platform/*/*) echo "${1#platform/}" | cut -d/ -f1 ;;
    app/*/*) echo "${1#app/}" | cut -d/ -f1 ;;
    host/*) echo host ;;
  esac
}

status=0
while IFS= read -r file; do
  own=$(folder_of "$file")
  [ -n "$own" ] || continue
  if [ -z "${layer[$own]+x}" ]; then
    echo "$file: its folder '$own' has no layer (add it to scripts/check-layers.sh)"
    status=1
    continue
  fi
  mine=${layer[$own]}
  while IFS= read -r line; do
    n=${line%%:*}
    inc=${line#*:}
    target=$(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^/>"]+)\/[^>"]+[>"].*/\1/p' <<<"$inc")
    [ -n "$target" ] || continue
    [ -n "${layer[$target]+x}" ] || continue # Qt, QCoro, the C++ library, ...
    if (( ${layer[$target]} > mine )); then
      echo "$file:$n: ${names[$mine]} file includes from ${names[${layer[$target]}]} ($target/): $inc"
      status=1
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' "$file")
done < <(find platform app host -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

if (( status == 0 )); then echo "every include stays in its own layer or below"; fi
exit $status
