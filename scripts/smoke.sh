#!/usr/bin/env bash
# Starts the program in a real X window on a new, empty data folder, lets it save a
# screenshot and checks that it quits cleanly.
set -euo pipefail
app=$1
artifacts=$2
mkdir -p "$artifacts"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
export XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
# run NAME ARGS...: one start that saves $artifacts/NAME.png and must quit with status 0.
run() {
  local shot=$artifacts/$1.png status=0 log=$home/run.log
  shift
  for attempt in 1 2; do
    rm -f "$shot"
    status=0
    xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1280x800x24" "$app" --screenshot "$shot" "$@" 2>"$log" || status=$?
    cat "$log" >&2
    # The leak checker's own thread sometimes crashes while it stops the program's threads
    # ("Tracer caught signal"); that says nothing of the program, so that one case runs again.
    [ "$status" -ne 0 ] && grep -q "Tracer caught signal" "$log" && ! grep -q "ERROR: AddressSanitizer\|detected memory leaks" "$log" || break
    echo "the leak checker crashed; running once more"
  done
  if [ "$status" -ne 0 ]; then
    echo "dravontapp exited with status $status"
    exit 1
  fi
  [ -s "$shot" ] || { echo "no screenshot was saved"; exit 1; }
  echo "screenshot: $shot"
}
run smoke-first-run          # a new device: asks for the company identifier
run smoke --empresa smoke    # the sign-in screen of a company

# Settings that cannot be used: one clear message and a non-zero status, nothing written.
err=$(QT_QPA_PLATFORM=offscreen "$app" --config "$home/missing.conf" 2>&1 >/dev/null) && { echo "started on a missing settings file"; exit 1; }
echo "$err" | grep -q "does not exist" || { echo "unclear message for a missing settings file: $err"; exit 1; }
[ ! -e "$home/missing.conf" ] || { echo "the missing settings file was created"; exit 1; }
echo "missing settings file refused: $err"
