#!/usr/bin/env bash
# Fails on any unqualified tr( under the given folder: App code calls textoIdioma or ::tr.
set -u
dir=${1:-app}
hits=$(grep -rnE '(^|[^:A-Za-z0-9_.>])tr\(' "$dir" --include='*.cpp' --include='*.h' || true)
if [ -n "$hits" ]; then
  echo "Unqualified tr( found; use textoIdioma(en, es) or ::tr(en, es):"
  echo "$hits"
  exit 1
fi
echo "no unqualified tr( in $dir"
