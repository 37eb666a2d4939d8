#!/usr/bin/env bash
# Runs the benchmarks one after another in one go and writes their figures to OUT (default
# build/bench-results): every Google Benchmark three times (mean, median, min), the
# instructions per frame under callgrind (the machine's load does not move those), and the
# wall time of headless Metropolis matches. docs/performance.md is written from these.
#   bash bench/run.sh [OUT]            # about 15 minutes
# Wall-clock figures run on the cores kept quiet for timing (BENCH_CORES, default 7-14); the
# callgrind counts, which load does not move, on the build cores (COUNT_CORES, default 0-6).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${THRONG_BUILD_DIR:-$root/build}"
out="${1:-$build/bench-results}"
mkdir -p "$out"
cd "$root"
timed="taskset -c ${BENCH_CORES:-7-14}"
counted="taskset -c ${COUNT_CORES:-0-6}"
command -v taskset >/dev/null || { timed=""; counted=""; }
cmake --build "$build" -j8 --target bench_match bench_nav bench_physics bench_render bench_gfx bench_gfx_game throng >&2

gbench() {  # NAME ARGS...
  local name=$1
  shift
  $timed "$build/bench/$name" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --benchmark_counters_tabular=true "$@" | tee "$out/$(basename "$name").txt" ||
    echo "bench/run.sh: $name exited with an error; its figures above may be incomplete" >&2
}
# Instructions per measured frame (callgrind counts only inside measuredFrame / the crowd
# update), one counting run per benchmark at once on the counting cores, before the timed runs:
# four callgrind runs beside them slowed the one-thread 10,000 frame by up to half again on
# this machine (shared last-level cache), though they run on other cores.
count() {  # INDEX FILTER
  local toggle='*measuredFrame*' log frames ir
  case $2 in BM_DetourCrowd*) toggle='*measuredCrowdUpdate*' ;; esac
  log=$($counted valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.$1.tmp" --toggle-collect="$toggle" \
    "$build/bench/match/bench_match" --benchmark_filter="$2" --benchmark_min_time=2 2>&1)
  # Every measured frame of the process counts, the runs that size the benchmark too:
  # frames_total is that number (the iteration count of the last run alone is fewer).
  frames=$(echo "$log" | grep -oE "frames_total=[0-9.]+k?" | tail -1 | cut -d= -f2 |
    awk '{ if ($1 ~ /k$/) { sub(/k$/, "", $1); printf "%d", $1 * 1000 } else printf "%d", $1 }')
  ir=$(echo "$log" | grep "Collected" | awk '{print $4}' | tr -d ,)
  echo "$2 frames=$frames instructions=$ir per_frame=$((ir / frames))" >"$out/instructions.$1.tmp"
  rm -f "$out/callgrind.$1.tmp"
}
counting=()
if command -v valgrind >/dev/null; then
  i=0
  for filter in "BM_MatchFrameFixed/followers:10000/threads:1/" "BM_DetourCrowd/defaults" "BM_DetourCrowd/low_quality" \
                "BM_DetourCrowd/separation_only"; do
    count $i "$filter" &
    counting+=($!)
    i=$((i + 1))
  done
  wait "${counting[@]}" || true
  cat "$out"/instructions.*.tmp 2>/dev/null | tee "$out/instructions.txt" || true
  rm -f "$out"/instructions.*.tmp
fi

if [ -z "${SKIP_MATCH:-}" ]; then
  gbench match/bench_match
  # Where the frame goes: wall time per engine pass and system, and what of it ran in parallel
  # loops over the workers (the last table of each case is the measured run).
  THRONG_BENCH_PHASES=1 $timed "$build/bench/match/bench_match" --benchmark_min_time=2 \
    --benchmark_filter='BM_MatchFrame/followers:(10000/threads:(1|8)|50000/threads:8)' >/dev/null 2>"$out/phases.txt" || true
fi
gbench nav/bench_nav
gbench physics/bench_physics
gbench render/bench_render
if command -v xvfb-run >/dev/null; then
  $timed xvfb-run -a -s "-screen 0 1280x720x24" "$build/bench/gfx/bench_gfx" --benchmark_counters_tabular=true \
    | tee "$out/bench_gfx.txt" || true
fi
# The whole game frame drawn offscreen, not paced: what the window could show at most.
$timed "$build/bench/gfx/bench_gfx_game" --benchmark_counters_tabular=true | tee "$out/bench_gfx_game.txt" || true

# A headless Metropolis match (60 s of play) on one thread and on eight.
: >"$out/metropolis.txt"
for threads in 1 8; do
  for run in 1 2 3; do
    wall=$($timed "$build/app/throng/throng" --headless --autoplay --matches 1 --scene Metropolis --threads $threads \
      --prefs "$out/prefs" 2>/dev/null | python3 -c "import json,sys; d=json.load(sys.stdin); print(d['wall_ms'], d['frames'])")
    echo "threads=$threads run=$run wall_ms,frames=$wall" | tee -a "$out/metropolis.txt"
  done
done

# The real window under a virtual display, unpaced (--unpaced: no vertical sync, no pacing, one
# game frame per frame): an autoplayed game scene for 600 frames, the menu included; fps is
# what this machine draws the window at (Mesa's software rasteriser, no GPU).
if command -v xvfb-run >/dev/null; then
  : >"$out/window.txt"
  for run in 1 2 3; do
    fps=$($timed xvfb-run -a -s "-screen 0 1280x720x24" "$build/app/throng/throng" --autoplay --frames 600 --scene Game \
      --unpaced --prefs "$out/prefs" 2>/dev/null | tail -1 |
      python3 -c "import json,sys; d=json.load(sys.stdin); print(d['fps'], d['ms_per_frame'], d['paced'])")
    echo "window unpaced run=$run fps,ms_per_frame,paced=$fps" | tee -a "$out/window.txt"
  done
fi

