#!/usr/bin/env bash
# Makes the samples with a real decoder (ffmpeg) and the framesig command:
#
#   clip.mp4                 24 frames of ffmpeg's testsrc pattern, QCIF
#                            (176x144), encoded with H.264 (MPEG-4 part 2
#                            where libx264 is missing)
#   clip_nv12.yuv            clip.mp4 decoded to raw NV12
#   clip_nv12.yuvs           its CRC reference, made by framesig record
#
# The failing variant of the clip is made where it is used, by
# make_variant.sh.
#
# Usage: samples/make_samples.sh [FRAMESIG]
# FRAMESIG defaults to the default build's build/default/tools/framesig/framesig.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
framesig=${1:-$here/../build/default/tools/framesig/framesig}
cd "$here"

frames=24
size=176x144
# Only what decides the pictures goes into the files.
exact=(-fflags +bitexact -flags:v +bitexact -map_metadata -1)

if ffmpeg -hide_banner -encoders 2>/dev/null | grep -q ' libx264 '; then
  codec=(-c:v libx264 -preset medium -crf 26 -pix_fmt yuv420p)
else
  codec=(-c:v mpeg4 -q:v 4)
fi
ffmpeg -v error -y -f lavfi -i "testsrc=size=$size:rate=25" -frames:v "$frames" \
  "${codec[@]}" "${exact[@]}" clip.mp4

# decode OUT [FILTER]: every frame as it comes out, without frame rate
# conversion, to raw NV12.
decode() {
  local filter=()
  if [ $# -gt 1 ]; then
    filter=(-vf "$2")
  fi
  ffmpeg -v error -y -i clip.mp4 "${filter[@]}" -fps_mode passthrough -f rawvideo -pix_fmt nv12 "$1"
}
decode clip_nv12.yuv
"$framesig" record --quiet --force -o clip_nv12.yuvs --size "$size" --format nv12 clip_nv12.yuv

ls -l clip.mp4 clip_nv12.yuv clip_nv12.yuvs
