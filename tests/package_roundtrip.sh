#!/usr/bin/env bash
# The Debian packages, end to end: builds them (cmake --workflow --preset
# package), checks what each holds with dpkg-deb, installs them with apt,
# runs the installed command, builds the consumer project against /usr with
# find_package and with pkg-config, and removes the packages again, also when
# a step failed. Exit status 0 only when every step passed.
#
#   bash tests/package_roundtrip.sh      # as root; .ci/run runs it
set -uo pipefail
cd "$(dirname "$0")/.."

build=build/package
status=0
installed=()

fail() {
  echo "package round trip: FAILED: $*" >&2
  status=1
}

header_version() {
  local part numbers=()
  for part in MAJOR MINOR PATCH; do
    numbers+=("$(sed -n "s/^#define FRAMESIG_VERSION_${part} \([0-9]*\)$/\1/p" include/framesig.h)")
  done
  (IFS=.; echo "${numbers[*]}")
}

# package name -> a pattern that one of its paths must match
declare -A expected_paths=(
  [libframesig]='/libframesig\.so\.[0-9]+$'
  [libframesig-dev]='/usr/include/framesig\.h$'
  [framesig]='/usr/bin/framesig$'
  [gstreamer1.0-framesig]='/gstreamer-1\.0/[^/]+\.so$'
  [python3-framesig]='/python3[^/]*/(dist|site)-packages/'
)
# more paths of libframesig-dev: the link-time name and the client build files
dev_paths=('/libframesig\.so$' '/cmake/framesig/framesigConfig\.cmake$'
           '/cmake/framesig/framesigConfigVersion\.cmake$' '/pkgconfig/framesig\.pc$')
# more paths of framesig: its manual pages and its bash completion
command_paths=('/usr/share/man/man1/framesig\.1' '/usr/share/man/man1/framesig-check\.1'
               '/usr/share/bash-completion/completions/framesig$')
required=(libframesig libframesig-dev framesig)

check_contents() {
  local deb=$1 name contents pattern
  name=$(dpkg-deb -f "$deb" Package)
  contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
  echo "-- $name"
  dpkg-deb -c "$deb" | sed 's/^/   /'
  pattern=${expected_paths[$name]:-}
  [ -n "$pattern" ] || fail "$deb: unknown package $name"
  [ -z "$pattern" ] || grep -Eq "$pattern" <<<"$contents" || fail "$name: no path matches $pattern"
  if [ "$name" = libframesig-dev ]; then
    for pattern in "${dev_paths[@]}"; do
      grep -Eq "$pattern" <<<"$contents" || fail "$name: no path matches $pattern"
    done
  fi
  if [ "$name" = framesig ]; then
    for pattern in "${command_paths[@]}"; do
      grep -Eq "$pattern" <<<"$contents" || fail "$name: no path matches $pattern"
    done
  fi
  # The stand-in log library is never packaged: Debian's android-liblog is.
  if grep -Eq '/liblog\.so' <<<"$contents"; then
    fail "$name carries a log library"
  fi
  echo "   Depends: $(dpkg-deb -f "$deb" Depends)"
}

is_installed() {
  [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]
}

remove_packages() {
  [ "${#installed[@]}" -gt 0 ] || return 0
  echo "== packages: removing ${installed[*]}"
  apt-get remove -y -qq --purge "${installed[@]}" >/dev/null || fail "apt-get remove"
  local name
  for name in "${installed[@]}"; do
    ! is_installed "$name" || fail "$name is still installed"
  done
  [ ! -e /usr/bin/framesig ] || fail "/usr/bin/framesig is still there"
  installed=()
}
trap 'remove_packages; exit "$status"' EXIT

if [ "$(id -u)" != 0 ]; then
  fail "installing packages needs root"
  exit
fi
version=$(header_version)

echo "== packages: building"
rm -f "$build"/*.deb
if ! cmake --workflow --preset package; then
  fail "cmake --workflow --preset package"
  exit
fi
debs=("$build"/*.deb)
[ -e "${debs[0]}" ] || { fail "no packages in $build"; exit; }

echo "== packages: contents"
names=()
for deb in "${debs[@]}"; do
  check_contents "$deb"
  names+=("$(dpkg-deb -f "$deb" Package)")
done
for name in "${required[@]}"; do
  [[ " ${names[*]} " == *" $name "* ]] || fail "no package $name"
done
depends=$(dpkg-deb -f "$build"/libframesig_*.deb Depends)
[[ "$depends" == *android-liblog* ]] || fail "libframesig does not depend on android-liblog"

# A copy installed from elsewhere is left alone rather than replaced.
for name in "${names[@]}"; do
  if is_installed "$name"; then
    fail "$name is already installed; remove it to run this check"
    exit
  fi
done

echo "== packages: installing with apt"
installed=("${names[@]}")
absolute=()
for deb in "${debs[@]}"; do absolute+=("$(realpath "$deb")"); done
if ! apt-get install -y -qq --no-install-recommends "${absolute[@]}"; then
  fail "apt-get install"
  exit
fi

echo "== packages: using the installed command and library"
printed=$(framesig --version) || fail "framesig --version"
[ "$printed" = "framesig $version" ] || fail "framesig --version printed '$printed', not 'framesig $version'"
echo "-- framesig --version: $printed"
[ "$(command -v framesig)" = /usr/bin/framesig ] || fail "framesig is not /usr/bin/framesig"
framesig check --quiet --ref samples/clip_nv12.yuvs --size 176x144 --format nv12 \
  samples/clip_nv12.yuv || fail "the installed framesig does not check the sample clip"
# compare's libraries are in a module of the package's too.
framesig compare --quiet --size 176x144 --format nv12 samples/clip_nv12.yuv \
  samples/clip_nv12.yuv || fail "the installed framesig does not compare the sample clip"
# The MD5 kind hashes in a module of the package's (LIBDIR/framesig), against
# ffmpeg's own framemd5 of the clip.
if command -v ffmpeg >/dev/null; then
  md5_dir=$(mktemp -d)
  ffmpeg -nostdin -v error -f rawvideo -pix_fmt nv12 -s 176x144 -i samples/clip_nv12.yuv \
    -f framemd5 "$md5_dir/clip.framemd5" || fail "ffmpeg -f framemd5 of the sample clip"
  framesig check --quiet --ref "$md5_dir/clip.framemd5" --size 176x144 --format nv12 \
    samples/clip_nv12.yuv || fail "the installed framesig does not check the clip's MD5s"
  rm -rf "$md5_dir"
else
  echo "-- skipped the MD5 check: ffmpeg is not installed (Debian's ffmpeg; .ci/run installs it)"
fi
if command -v man >/dev/null; then
  man -w framesig-check >/dev/null || fail "man finds no installed page framesig-check"
fi
bash -c 'source /usr/share/bash-completion/completions/framesig && complete -p framesig' \
  >/dev/null || fail "the installed bash completion does not load"
for mode in find_package pkg_config; do
  cmake -DMODE=$mode -DWORK_DIR="$PWD/$build/consumer/$mode" -DVERSION="$version" \
    -P tests/consumer/check_consumer.cmake || fail "consumer built with $mode against /usr"
done
if [[ " ${names[*]} " == *" gstreamer1.0-framesig "* ]]; then
  # GStreamer's own plugin directory only, and a registry of this run's own.
  registry=$(mktemp -d)
  env -u GST_PLUGIN_PATH -u GST_PLUGIN_SYSTEM_PATH GST_REGISTRY="$registry/registry.bin" \
    gst-inspect-1.0 framesig >/dev/null || fail "GStreamer does not load the installed plugin"
  rm -rf "$registry"
  echo "-- gst-inspect-1.0 framesig: loaded"
fi
if [[ " ${names[*]} " == *" python3-framesig "* ]]; then
  module=$(cd / && env -u PYTHONPATH /usr/bin/python3 -c 'import framesig; print(framesig.__file__)') ||
    fail "/usr/bin/python3 does not import the installed module"
  [[ "$module" == /usr/lib/python3/dist-packages/* ]] || fail "framesig imported from $module"
  echo "-- python3 -c 'import framesig': $module"
fi

remove_packages
if [ "$status" = 0 ]; then
  echo "== packages: round trip passed"
fi
