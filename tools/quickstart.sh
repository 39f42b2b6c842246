#!/usr/bin/env bash
# Quick start from a fresh clone: installs the packages the build and the
# tests need (what .ci/run installs; as root, or through sudo), builds the
# framesig command, and checks the sample clip against its reference.
set -euo pipefail
cd "$(dirname "$0")/.."

if command -v dpkg >/dev/null 2>&1; then
  if [ "$(id -u)" -eq 0 ]; then
    bash .ci/run --install-only
  elif command -v sudo >/dev/null 2>&1; then
    sudo bash .ci/run --install-only
  else
    # Works when nothing is missing; otherwise apt-get says what it needs.
    bash .ci/run --install-only
  fi
fi

cmake --preset default >/dev/null
cmake --build --preset default --target framesig-cli
framesig=build/default/tools/framesig/framesig
geometry=(--size 176x144 --format nv12)

echo
echo "\$ framesig check --ref samples/clip_nv12.yuvs ${geometry[*]} samples/clip_nv12.yuv"
status=0
"$framesig" check --ref samples/clip_nv12.yuvs "${geometry[@]}" samples/clip_nv12.yuv || status=$?

variant=build/default/clip_nv12_variant.yuv
bash samples/make_variant.sh samples/clip_nv12.yuv "$variant"
echo
echo "The same clip with frame 9 dropped and frame 16 shown twice (exit status 1):"
echo "\$ framesig check --ref samples/clip_nv12.yuvs ${geometry[*]} $variant"
"$framesig" check --ref samples/clip_nv12.yuvs "${geometry[@]}" "$variant" || true
exit "$status"
