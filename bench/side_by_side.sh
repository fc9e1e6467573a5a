#!/usr/bin/env bash
# Sets our drawing and start-up beside the anchors: small programs that do
# the same work with Qt's raster engine, cairo, or nothing but a Qt window
# (../shared/bench-anchors, or the folder in CV_BENCH_ANCHORS). Builds them
# into <build>/bench-anchors, skipping any whose folder or library is not
# there, then runs ours and theirs in interleaved rounds, so that a machine
# busy with other work slows both alike, and prints each round's ratios,
# then each ratio's median with its least and its most:
#   - the first drawing of 1,000 regions and 200 curved texts against Qt's
#     (and cairo's) drawing of the same regions, target at most 0.5, with
#     helpers where processors are idle and without any (the drawing a
#     busy machine gets: BM_FirstDrawThematicObjectsSerial);
#   - how the repaint grows from 100 to 1,000 regions (linear: 10), as the
#     window's repaints come, after the caches have lost the map
#     (BM_RepaintGrowth: the sizes in turn, its median and its least
#     repaints), and back to back (each size alone, where the small scene
#     stays in the caches; and BM_RepaintBackToBack, both sizes in turn
#     in short rounds), and the first drawing from 100 to 10,000
#     (linear: 100; without helpers also both sizes in turn in short
#     rounds, BM_FirstDrawGrowthSerial);
#   - the time shade inside a full draw against a plain vectorised blend of
#     two pictures of its size, at 1080 x 540 and 1920 x 960, target 2.0;
#   - start-up: first paint and resident memory against the smallest Qt
#     window, by bench/measure_process.sh, target 1.25 each.
#   bench/side_by_side.sh [build dir] [rounds] [start-up runs, 0: none]
# The start-up part runs under DISPLAY (or its own Xvfb when none is set).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-5}
startup_runs=${3:-9}
anchors=${CV_BENCH_ANCHORS:-$root/../shared/bench-anchors}
out=$build/bench-anchors
objects=$build/bench/bench_map_objects
shade=$build/bench/bench_map_time_shade
for b in "$objects" "$shade"; do
  [ -x "$b" ] || { echo "not found: $b (build the benchmarks first)" >&2; exit 1; }
done

# The anchors, built each time so that a changed anchor is never stale.
mkdir -p "$out"
qtpolys= cairopolys= empty_qt=
if [ ! -d "$anchors" ]; then
  echo "anchors: $anchors not found; skipped every comparison with them"
else
  rings=$anchors/regions1000.txt
  if pkg-config --exists Qt6Gui && c++ -O2 -fPIC "$anchors/qtpolys.cpp" -o "$out/qtpolys" \
       $(pkg-config --cflags --libs Qt6Gui) 2>"$out/qtpolys.log"; then
    qtpolys=$out/qtpolys
  else
    echo "anchors: qtpolys skipped (see $out/qtpolys.log)"
  fi
  if pkg-config --exists cairo && cc -O2 "$anchors/cairopolys.c" -o "$out/cairopolys" \
       $(pkg-config --cflags --libs cairo) 2>"$out/cairopolys.log"; then
    cairopolys=$out/cairopolys
  else
    echo "anchors: cairopolys skipped (no cairo development files)"
  fi
  # Built with our first-paint report linked in, so that it tells its
  # start-up as we tell ours.
  if pkg-config --exists Qt6Widgets && c++ -O2 -fPIC -I"$root" "$anchors/empty_qt.cpp" \
       "$here/anchor_first_paint.cpp" "$root/platform/ui/firstpaint.cpp" -o "$out/empty_qt" \
       $(pkg-config --cflags --libs Qt6Widgets) 2>"$out/empty_qt.log"; then
    empty_qt=$out/empty_qt
  else
    echo "anchors: empty_qt skipped (see $out/empty_qt.log)"
  fi
fi

# Real time in ms of each benchmark the filter picks, as "name ms" lines.
# (The figures go to a file: a benchmark may print its own screen report.)
bench_ms() {
  "$1" --benchmark_filter="$2" --benchmark_min_time=0.3 --benchmark_out="$log/csv" \
    --benchmark_out_format=csv >/dev/null 2>&1
  awk -F, '$1 ~ /^"/ { gsub(/"/, "", $1); t = $3; u = $5
      f = (u == "ns") ? 1e-6 : (u == "us") ? 1e-3 : (u == "s") ? 1e3 : 1; print $1, t * f }' "$log/csv"
}
pick() { awk -v n="$2" '$1 == n { print $2 }' "$1"; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a != "" && b != "" && b > 0) printf "%.3f", a / b; else print "" }'; }

log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT
for r in $(seq "$rounds"); do
  : >"$log/round"
  bench_ms "$objects" 'BM_(FirstDraw|Repaint)ThematicObjects(Serial)?/' >"$log/objects"
  first=$(pick "$log/objects" BM_FirstDrawThematicObjects/1000)
  serial=$(pick "$log/objects" BM_FirstDrawThematicObjectsSerial/1000)
  echo "first-ms $first" >>"$log/round"
  echo "serial-ms $serial" >>"$log/round"
  if [ -n "$qtpolys" ]; then
    qt_ms=$("$qtpolys" "$rings" 30 tint 2>/dev/null)
    echo "qt $(ratio "$first" "$qt_ms")" >>"$log/round"
    echo "qt-serial $(ratio "$serial" "$qt_ms")" >>"$log/round"
  fi
  [ -n "$cairopolys" ] && echo "cairo $(ratio "$first" "$("$cairopolys" "$rings" 30 tint 2>/dev/null)")" >>"$log/round"
  echo "first-growth $(ratio "$(pick "$log/objects" BM_FirstDrawThematicObjects/10000)" \
    "$(pick "$log/objects" BM_FirstDrawThematicObjects/100)")" >>"$log/round"
  echo "serial-growth $(ratio "$(pick "$log/objects" BM_FirstDrawThematicObjectsSerial/10000)" \
    "$(pick "$log/objects" BM_FirstDrawThematicObjectsSerial/100)")" >>"$log/round"
  echo "repaint-back-to-back $(ratio "$(pick "$log/objects" BM_RepaintThematicObjects/1000/manual_time)" \
    "$(pick "$log/objects" BM_RepaintThematicObjects/100/manual_time)")" >>"$log/round"
  # Its figures are in its label, a run apart: the label's words hold no
  # comma, so the file's fields stay where they are.
  "$objects" --benchmark_filter='BM_RepaintGrowth' --benchmark_min_time=0.5 --benchmark_out="$log/growth" \
    --benchmark_out_format=csv >/dev/null 2>&1 || true
  label=$(awk -F, '$1 ~ /BM_RepaintGrowth/ { print $8 }' "$log/growth" | tr -d '"')
  for key in growth least; do
    echo "repaint-$key $(tr ' ' '\n' <<<"$label" | awk -F= -v k="$key" '$1 == k { print $2 }')" >>"$log/round"
  done
  "$objects" --benchmark_filter='BM_RepaintBackToBack' --benchmark_min_time=0.5 --benchmark_out="$log/b2b" \
    --benchmark_out_format=csv >/dev/null 2>&1 || true
  label=$(awk -F, '$1 ~ /BM_RepaintBackToBack/ { print $8 }' "$log/b2b" | tr -d '"')
  echo "repaint-b2b-rounds $(tr ' ' '\n' <<<"$label" | awk -F= '$1 == "growth" { print $2 }')" >>"$log/round"
  "$objects" --benchmark_filter='BM_FirstDrawGrowthSerial' --benchmark_min_time=1 --benchmark_out="$log/fdg" \
    --benchmark_out_format=csv >/dev/null 2>&1 || true
  label=$(awk -F, '$1 ~ /BM_FirstDrawGrowthSerial/ { print $8 }' "$log/fdg" | tr -d '"')
  echo "serial-growth-rounds $(tr ' ' '\n' <<<"$label" | awk -F= '$1 == "growth" { print $2 }')" >>"$log/round"
  bench_ms "$shade" 'BM_(TimeShadeInFullDraw|VectorisedBlend)/' >"$log/shade"
  for size in 1080/540 1920/960; do
    echo "shade-$size $(ratio "$(pick "$log/shade" "BM_TimeShadeInFullDraw/$size/manual_time")" \
      "$(pick "$log/shade" "BM_VectorisedBlend/$size")")" >>"$log/round"
  done
  echo "round $r: $(tr '\n' ' ' <"$log/round")"
  cat "$log/round" >>"$log/ratios"
done

show() {
  local key=$1 what=$2 target=$3 values
  values=$(awk -v k="$key" '$1 == k && $2 != "" { print $2 }' "$log/ratios")
  [ -n "$values" ] || return 0
  printf '  %-58s %6.2f  (target: %s; least %.2f; most %.2f; rounds: %s)\n' "$what" "$(median <<<"$values")" \
    "$target" "$(sort -g <<<"$values" | head -n 1)" "$(sort -g <<<"$values" | tail -n 1)" \
    "$(tr '\n' ' ' <<<"$values" | sed 's/ $//')"
}
echo "medians of $rounds interleaved rounds:"
show first-ms "first drawing, 1,000 regions + 200 curved texts (ms)" "-"
show serial-ms "the same without helpers (ms)" "-"
show qt "first drawing / Qt raster (qtpolys tint)" "at most 0.50"
show qt-serial "first drawing without helpers / Qt raster" "at most 0.50"
show cairo "first drawing / cairo (cairopolys tint)" "-"
show first-growth "first drawing, 10,000 regions / 100" "linear: 100"
show serial-growth "first drawing without helpers, 10,000 regions / 100" "linear: 100"
show serial-growth-rounds "the same, both sizes in turn within a round (BM_FirstDrawGrowthSerial)" "linear: 100"
show repaint-growth "repaint, 1,000 regions / 100 (medians, caches lost)" "linear: 10"
show repaint-least "repaint, 1,000 regions / 100 (least, caches lost)" "linear: 10"
show repaint-back-to-back "repaint, 1,000 regions / 100 (back to back)" "linear: 10"
show repaint-b2b-rounds "the same, each size in turn within a round (BM_RepaintBackToBack)" "linear: 10"
show shade-1080/540 "time shade in a full draw / vectorised blend, 1080 x 540" "at most 2.00"
show shade-1920/960 "time shade in a full draw / vectorised blend, 1920 x 960" "at most 2.00"

if [ "$startup_runs" -eq 0 ]; then
  :
elif [ -n "$empty_qt" ] && [ -x "$build/app/chronovista" ]; then
  echo "start-up against the smallest Qt window:"
  "$here/measure_process.sh" "$build/app/chronovista" "$startup_runs" 0 "$empty_qt"
else
  echo "start-up: skipped (needs the empty_qt anchor and $build/app/chronovista)"
fi
