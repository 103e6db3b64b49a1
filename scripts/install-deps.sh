#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
# Usage: scripts/install-deps.sh [build] [test] [app]   (no argument: everything)
set -euo pipefail

build=(cmake make g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
       libpng-dev libboost-dev libgif-dev libwebp-dev libavcodec-dev libavformat-dev
       libswscale-dev libavutil-dev libpolyclipping-dev libfreetype-dev)
test=(clang libclang-rt-14-dev libcairo2-dev potrace xvfb xauth ffmpeg librsvg2-bin chromium
      emscripten fonts-dejavu-core fonts-dejavu-extra fonts-liberation)
app=(qt6-base-dev qt6-qpa-plugins fonts-liberation)

wanted=()
[ $# -eq 0 ] && set -- build test app
for group in "$@"; do
  case "$group" in
    build) wanted+=("${build[@]}") ;;
    test) wanted+=("${test[@]}") ;;
    app) wanted+=("${app[@]}") ;;
    *) echo "install-deps: unknown group '$group'" >&2; exit 1 ;;
  esac
done

missing=()
for p in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q || true
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
