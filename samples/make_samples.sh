#!/usr/bin/env bash
# Makes the samples with a real decoder (ffmpeg) and the framesig command:
#
#   clip.mp4                 24 frames of ffmpeg's testsrc pattern, QCIF
#                            (176x144), encoded with H.264 (libx264)
#   clip_nv12.yuv            clip.mp4 decoded to raw NV12
#   clip_nv12.yuvs           its CRC reference, made by framesig record
#   clip.payloads            a MISR payload stream for the clip: one 800-byte
#                            decoder metadata block per frame, made by
#                            make_misr_payloads.py (its signatures stand in
#                            for a decoder's: see there)
#   clip.misr                its MISR reference, made by framesig record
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

# The element's and the suite's examples decode it with H.264 decoders
# (avdec_h264, h264parse), so no other codec will do. The encoder list is read
# whole before it is searched: grep -q would close the pipe early, and under
# pipefail ffmpeg's SIGPIPE would read as "no libx264".
encoders=$(ffmpeg -hide_banner -encoders 2>/dev/null)
if ! grep -q ' libx264 ' <<<"$encoders"; then
  echo "make_samples.sh: this ffmpeg has no libx264 encoder; the sample clip is H.264" >&2
  exit 1
fi
# One encoder thread: x264's output depends on its thread count, which would
# otherwise follow the machine's cores.
codec=(-c:v libx264 -preset medium -crf 26 -pix_fmt yuv420p -threads 1)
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

/usr/bin/python3 make_misr_payloads.py clip_nv12.yuv "${size%x*}" "${size#*x}" clip.payloads
"$framesig" record --quiet -o clip.misr clip.payloads

ls -l clip.mp4 clip_nv12.yuv clip_nv12.yuvs clip.payloads clip.misr
