#!/usr/bin/env bash
# Speed-up of `framesig suite -j N` over `-j 1` on a suite of many tiny
# streams: each stream is an ffmpeg decode of a 64x64 H.264 clip checked
# against its reference, so the run is process starts and decodes, the
# work -j spreads over the cores.
#
#   bench/suite_parallel.sh [FRAMESIG] [STREAMS] [JOBS] [RUNS]
#
# FRAMESIG defaults to build/default/tools/framesig/framesig, STREAMS to 200,
# JOBS to 8, RUNS to 3. Prints the fastest of RUNS wall times of each and the
# ratio, with the machine's load average before the runs: run it on an
# otherwise idle machine with at least JOBS cores.
set -euo pipefail
cd "$(dirname "$0")/.."
framesig=${1:-build/default/tools/framesig/framesig}
streams=${2:-200}
jobs=${3:-8}
runs=${4:-3}
frames=8

work=$(mktemp -d "${TMPDIR:-/tmp}/framesig-suite-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

ffmpeg -nostdin -v error -f lavfi -i testsrc=size=64x64:rate=25 -frames:v "$frames" \
  -c:v libx264 -preset fast -pix_fmt yuv420p "$work/clip.mp4"
{
  printf '{"suite": "bench", "defaults": {"size": "64x64", "decoder": "ffmpeg"}, "streams": [\n'
  for i in $(seq 1 "$streams"); do
    [ "$i" -gt 1 ] && printf ',\n'
    printf '  {"name": "stream%03d", "bitstream": "clip.mp4", "reference": "ref%03d.yuvs"}' "$i" "$i"
  done
  printf '\n]}\n'
} >"$work/suite.json"

# The references, once, untimed.
"$framesig" suite "$work/suite.json" --record --quiet -j "$jobs" >/dev/null

seconds() {
  local start end
  start=$(date +%s.%N)
  "$framesig" suite "$work/suite.json" --quiet -j "$1" --json "$work/j$1.json" >/dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

# The fastest of the runs: the others lost time to something else.
fastest() {
  local best="" t i
  for i in $(seq 1 "$runs"); do
    t=$(seconds "$1")
    best=$(awk -v a="$best" -v b="$t" 'BEGIN { print (a == "" || b < a) ? b : a }')
  done
  echo "$best"
}

load=$(cut -d' ' -f1-3 /proc/loadavg)
one=$(fastest 1)
many=$(fastest "$jobs")
printf '%d streams of %d frames (64x64 H.264 through ffmpeg), %s cores online, load %s\n' \
  "$streams" "$frames" "$(nproc)" "$load"
printf '  -j 1:  %6.2f s\n  -j %d:  %6.2f s   (fastest of %d runs each)\n  speed-up: %.1fx\n' \
  "$one" "$jobs" "$many" "$runs" "$(awk -v a="$one" -v b="$many" 'BEGIN { printf "%.3f", a / b }')"
