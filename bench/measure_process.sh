#!/usr/bin/env bash
# Measures the whole program against the floor of any Qt program: the time
# from process start to the first painted main window, and the resident
# memory then, for chronovista and for the smallest Qt window that paints,
# started the same way, alternately, several times; prints the medians and
# their ratios; then where the memory at the first paint lies, by kind of
# mapping (program image, libraries, fonts, heap, shared with the X server),
# for both; then the idle CPU of one more chronovista run.
#   bench/measure_process.sh [path/to/chronovista] [runs] [idle seconds] [baseline]
# The baseline is the start-up anchor bench/side_by_side.sh builds
# (<build>/bench-anchors/empty_qt) when it is there, else bench/empty_window.
# Runs under the X display in DISPLAY, or under its own Xvfb when none is set.
# Targets: first paint and resident memory at the first paint each at most
# 1.25 times the baseline's; first paint under 75 ms; idle CPU under 0.1 %.
set -euo pipefail
bin=${1:-build/app/chronovista}
runs=${2:-9}
idle=${3:-10}
build=$(dirname "$bin")/..
baseline=${4:-}
if [ -z "$baseline" ]; then
  for b in "$build/bench-anchors/empty_qt" "$build/bench/empty_window"; do
    [ -x "$b" ] && { baseline=$b; break; }
  done
fi
[ -n "$baseline" ] || baseline=$build/bench/empty_window
for b in "$bin" "$baseline"; do
  [ -x "$b" ] || { echo "not found: $b (build first)" >&2; exit 1; }
done

work=$(mktemp -d)
pid=
xvfb=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  command -v Xvfb >/dev/null || { echo "no DISPLAY and no Xvfb" >&2; exit 1; }
  for n in $(seq 90 120); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  Xvfb ":$n" -screen 0 1400x1000x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  export DISPLAY=":$n"
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
fi
unset QT_QPA_PLATFORM

# One start of a program with fresh user folders; prints "ms rss-kib". The
# report line is waited for with a blocking read on a pipe, not by polling
# a file, so that nothing else runs on the machine while the program starts.
# A third argument is the report's mode ("stop": the program stops there).
first_paint() {
  local prog=$1 run=$2 mode=${3:-1} fifo log start line t
  export XDG_CONFIG_HOME=$work/$run/config XDG_DATA_HOME=$work/$run/data XDG_RUNTIME_DIR=$work/$run/run
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  fifo=$work/$run/stderr && mkfifo "$fifo"
  log=$work/$run/log
  t=$EPOCHREALTIME
  start=${t/./}000
  CHRONOVISTA_REPORT_FIRST_PAINT=$mode "$prog" 2>"$fifo" >/dev/null &
  pid=$!
  exec 3<"$fifo"
  line=
  while IFS= read -r -t 20 -u 3 l; do
    printf '%s\n' "$l" >>"$log"
    case $l in "first-paint "*) line=$l; break ;; esac
  done
  # The rest of what the program writes is kept, so that it never blocks.
  cat <&3 >>"$log" &
  exec 3<&-
  [ -n "$line" ] || { echo "no first paint from $prog" >&2; cat "$log" >&2; exit 1; }
  set -- $line
  echo "$(( ($2 - start) / 1000000 )) $4"
}

stop() { kill -CONT "$pid" 2>/dev/null || true; kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; pid=; }

# The resident memory of a program stopped at its first-paint report, by
# the kind of mapping it lies in: "kind kib" lines.
by_kind() {
  local prog=$1 run=$2
  first_paint "$prog" "$run" stop >/dev/null
  for _ in $(seq 100); do
    [ "$(awk '{print $3}' "/proc/$pid/stat")" = T ] && break
    sleep 0.02
  done
  awk -v image="$(readlink -f "$prog")" '
    /^[0-9a-f]+-[0-9a-f]+ / { path = $6
      if (path == image) kind = "program-image"
      else if (path ~ /libQt6/) kind = "Qt-libraries"
      else if (path ~ /(freetype|harfbuzz|fontconfig|expat|graphite|brotli)/ || path ~ /\.(ttf|otf|pfb|pcf)(\.gz)?$/ ||
               path ~ /fontconfig.*cache/) kind = "fonts-and-their-libraries"
      else if (path ~ /\.so/) kind = "other-libraries"
      else if (path == "" || path == "[heap]") kind = "heap-and-anonymous"
      else if (path ~ /^\/(memfd:|SYSV|dev\/shm)/) kind = "shared-with-the-X-server"
      else kind = "other"
      next }
    /^Rss:/ { kib[kind] += $2 }
    END { for (k in kib) print k, kib[k] }' "/proc/$pid/smaps"
  stop
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$work/empty" && : >"$work/cv"
for i in $(seq "$runs"); do
  first_paint "$baseline" "e$i" >>"$work/empty"; stop
  first_paint "$bin" "c$i" >>"$work/cv"
  # What the program holds once the work it put off after the first paint
  # has run too.
  sleep 2
  awk '/VmRSS/ {print $2}' "/proc/$pid/status" >>"$work/cv-later"
  stop
done

e_ms=$(cut -d' ' -f1 "$work/empty" | median)
c_ms=$(cut -d' ' -f1 "$work/cv" | median)
e_rss=$(cut -d' ' -f2 "$work/empty" | median)
c_rss=$(cut -d' ' -f2 "$work/cv" | median)
c_later=$(median <"$work/cv-later")
echo "first paint, median of $runs runs under $DISPLAY (each run's figures in ms):"
echo "  baseline:        $e_ms ms   ($(cut -d' ' -f1 "$work/empty" | tr '\n' ' '))   $baseline"
echo "  chronovista:     $c_ms ms   ($(cut -d' ' -f1 "$work/cv" | tr '\n' ' '))"
awk -v c="$c_ms" -v e="$e_ms" 'BEGIN { printf "  start-up ratio:  %.2f (target: at most 1.25, and under 75 ms)\n", c / e }'
echo "resident memory at the first paint, median:"
awk -v e="$e_rss" -v c="$c_rss" -v l="$c_later" 'BEGIN {
  printf "  baseline:        %.1f MiB\n  chronovista:     %.1f MiB; 2 s later %.1f MiB\n", e / 1024, c / 1024, l / 1024
  printf "  memory ratio:    %.2f (target: at most 1.25)\n", c / e }'

by_kind "$baseline" ek >"$work/kinds-empty"
by_kind "$bin" ck >"$work/kinds-cv"
echo "resident memory at the first paint by kind of mapping, one more run each (KiB):"
awk 'FNR == NR { e[$1] = $2; k[$1] = 1; next } { c[$1] = $2; k[$1] = 1 }
  END { printf "  %-28s %9s %12s %11s\n", "kind", "baseline", "chronovista", "difference"
        for (n in k) { name = n; gsub(/-/, " ", name)
          printf "  %-28s %9d %12d %+11d\n", name, e[n], c[n], c[n] - e[n] } }' \
  "$work/kinds-empty" "$work/kinds-cv" | { IFS= read -r head; echo "$head"; sort -k1,1; }

if [ "$idle" -gt 0 ]; then
  first_paint "$bin" idle >/dev/null
  ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
  hz=$(getconf CLK_TCK)
  sleep 1
  t0=$(ticks)
  sleep "$idle"
  t1=$(ticks)
  stop
  awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$idle" 'BEGIN { printf "idle CPU: %.2f %% over %d s\n", 100 * d / hz / s, s }'
fi
