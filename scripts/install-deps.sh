#!/usr/bin/env bash
# Installs what Quillex needs that is missing: Debian packages, and the page's
# npm packages from the committed lock file.
#   scripts/install-deps.sh run    what building and running the board needs (make run)
#   scripts/install-deps.sh test   that, and what testing and packaging need on top (make test)
set -euo pipefail
cd "$(dirname "$0")/.."
need=${1:-test}
case "$need" in run | test) ;; *) echo "usage: $0 [run|test]" >&2; exit 2 ;; esac

# Building the engine for the page, the page and the desktop host, and the
# Chinese fonts the board is written in.
packages=(
  cmake make g++ pkg-config nlohmann-json3-dev zlib1g-dev
  clang-16 lld-16 libclang-rt-16-dev
  libc++-16-dev-wasm32 libc++abi-16-dev-wasm32 libclang-rt-16-dev-wasm32 wasi-libc
  qt6-base-dev qt6-webengine-dev qt6-webchannel-dev libva-dev libgstreamer1.0-dev
  # Qt's own Chinese texts for the native dialogs' buttons
  qt6-translations-l10n
  # recordings turned into MP4 by the desktop host
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  fonts-noto-cjk
  # the overlay relay, which the desktop host embeds: Beast, Asio and JSON
  # (headers only; Debian's default Boost 1.74 has no JSON) and hiredis
  libboost1.81-dev libhiredis-dev
)
if [ "$need" = test ]; then
  packages+=(
    # C++ tests, benchmarks and formatting
    libgtest-dev libgmock-dev libbenchmark-dev clang-format
    # the page in a real browser, the host under a virtual display with a window manager
    chromium xvfb xauth python3-xlib openbox
    # the Windows cross-compile check, the update manifest's test server, the package
    g++-mingw-w64-x86-64 openssl dpkg-dev
    # the relay's Redis tests and its benchmark
    redis-server wrk
    # real WebM files for the duration patch, and reading their duration back;
    # recordings for the MP4 conversion's tests and benchmark
    ffmpeg
  )
fi
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# npm ci only when the lock file changed since the last install.
stamp=ui/node_modules/.quillex-lock
if [ ! -f "$stamp" ] || ! cmp -s ui/package-lock.json "$stamp"; then
  (cd ui && npm ci --no-audit --no-fund --loglevel=error)
  cp ui/package-lock.json "$stamp"
fi
