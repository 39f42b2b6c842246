#!/usr/bin/env bash
# Makes the failing variant of the sample clip: clip_nv12.yuv with frame 9
# dropped and frame 16 shown twice (24 frames again), frame by frame, so that
# it need not be kept in the repository.
#
# Usage: samples/make_variant.sh CLIP OUT     (CLIP: samples/clip_nv12.yuv)
set -euo pipefail
clip=$1
out=$2

frames=24
frame_bytes=$((176 * 144 * 3 / 2))  # QCIF NV12
dropped=9
repeated=16

: >"$out"
for ((frame = 0; frame < frames; ++frame)); do
  copies=1
  if [ "$frame" -eq "$dropped" ]; then
    copies=0
  elif [ "$frame" -eq "$repeated" ]; then
    copies=2
  fi
  for ((copy = 0; copy < copies; ++copy)); do
    dd if="$clip" bs="$frame_bytes" skip="$frame" count=1 status=none >>"$out"
  done
done
