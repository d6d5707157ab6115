#!/usr/bin/env bash
# The core's folders form layers: a folder includes only from itself and the
# folders below it, so no arrow runs back up (app/ stands on top of all).
set -u
core="$(cd "$(dirname "$0")/../src/core" && pwd)"
declare -A allowed=(
  [base]="base"
  [link]="base link"
  [articles]="base articles"
  [reports]="base reports"
  [intake]="base link articles intake"
  [commands]="base link intake commands"
  [conversation]="base link articles intake commands conversation"
  [app]="base link articles reports intake commands conversation app"
  [remote]="base link articles reports intake commands conversation app remote"
)
bad=0
for folder in "${!allowed[@]}"; do
  while IFS=: read -r file _ inc; do
    target=$(sed -E 's/.*#include "([a-z]+)\/.*/\1/' <<<"$inc")
    [[ " ${allowed[$folder]} " == *" $target "* ]] && continue
    echo "layer violation: ${file#"$core"/} includes $target/"
    bad=1
  done < <(grep -rnE '^#include "[a-z]+/' "$core/$folder" 2>/dev/null)
done
for folder in "$core"/*/; do
  name=$(basename "$folder")
  [[ -n "${allowed[$name]:-}" ]] || { echo "folder $name/ has no layer"; bad=1; }
done
[ $bad -eq 0 ] && echo "layers: no arrow runs back up"
exit $bad
