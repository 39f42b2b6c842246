#!/usr/bin/env bash
# Makes the pictures of the HTML report in the README and docs/command.md
# from the samples: the page of a failing check (the variant: frame 9
# dropped, frame 16 shown twice) and the overview of a small suite, rendered
# by headless Chromium.
#
# Usage: samples/make_screenshots.sh FRAMESIG OUTDIR
#   FRAMESIG  the built command, e.g. build/default/tools/framesig/framesig
set -euo pipefail
framesig=$(realpath "$1")
out=$(realpath "$2")
samples=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Relative paths and the command by its name, as a user in the repository
# would type them (the pages show their command line).
cd "$samples/.."
PATH="$(dirname "$framesig"):$PATH"
"$samples/make_variant.sh" samples/clip_nv12.yuv "$work/clip_nv12_variant.yuv"
ln -s "$work/clip_nv12_variant.yuv" clip_nv12_variant.yuv
trap 'rm -rf "$work" clip_nv12_variant.yuv' EXIT
framesig check --ref samples/clip_nv12.yuvs --size 176x144 --quiet \
  --html "$work/check.html" clip_nv12_variant.yuv >/dev/null || true

cat >"$work/suite.json" <<JSON
{"suite": "samples", "defaults": {"size": "176x144", "format": "nv12"},
 "streams": [
  {"name": "clip (raw decode)", "input": "$samples/clip_nv12.yuv", "reference": "$samples/clip_nv12.yuvs"},
  {"name": "clip (ffmpeg decode)", "bitstream": "$samples/clip.mp4", "decoder": "ffmpeg",
   "reference": "$samples/clip_nv12.yuvs"},
  {"name": "clip variant", "input": "$work/clip_nv12_variant.yuv", "reference": "$samples/clip_nv12.yuvs"},
  {"name": "clip, first 12 frames", "input": "$samples/clip_nv12.yuv", "frames": 12,
   "reference": "$samples/clip_nv12.yuvs"}]}
JSON
framesig suite --quiet --html "$work/suite.html" "$work/suite.json" >/dev/null || true

flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --hide-scrollbars)
if [ "$(id -u)" -eq 0 ]; then
  flags+=(--no-sandbox)  # Chromium will not start its sandbox as root
fi
shoot() {
  chromium "${flags[@]}" --user-data-dir="$work/profile-$1" --window-size="$2" \
    --screenshot="$out/$1.png" "file://$work/$1.html" >/dev/null 2>&1
}
mkdir -p "$out"
shoot check 1200,760
shoot suite 1200,900
echo "wrote $out/check.png and $out/suite.png"
