#!/usr/bin/env bash
# Measures the whole program: resident memory after start-up and CPU used
# while idle with the default clocks. Runs headless unless DISPLAY is set.
#   bench/measure_process.sh [path/to/chronovista] [idle seconds]
set -euo pipefail
bin=${1:-build/app/chronovista}
idle=${2:-60}
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
start=$(date +%s%N)
"$bin" >"$work/log" 2>&1 &
pid=$!
# Start-up is over when the process stops growing for half a second.
last=0
steady=0
while :; do
  sleep 0.05
  rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
  if [ "$rss" = "$last" ]; then
    steady=$((steady + 1))
    [ "$steady" -ge 10 ] && break
  else
    steady=0
    last=$rss
  fi
done
ready=$(( ($(date +%s%N) - start) / 1000000 - 500 ))
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
t0=$(ticks)
sleep "$idle"
t1=$(ticks)
echo "start-up until steady: ${ready} ms (upper bound of the first paint)"
echo "resident memory: $((rss / 1024)) MiB"
awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$idle" 'BEGIN { printf "idle CPU: %.2f %% over %d s\n", 100 * d / hz / s, s }'
