#!/usr/bin/env bash
# Keeps what the Windows build shares with this Linux machine honest, without
# Qt: the ink engine, the Windows hardware encoder probe (Media Foundation)
# and the FFmpeg-free part of the MP4 conversion are compiled with the
# mingw-w64 cross compiler, and a small console program that prints the
# encoder status as JSON is linked and, where Wine is installed, run. Prints
# "windows probe compiles" and exits 0 when all is well.
set -uo pipefail
cd "$(dirname "$0")/.."

cxx=${MINGW_CXX:-x86_64-w64-mingw32-g++}
src=host/commands
out=build/windows-probe
sources=(src/encoder_probe_windows.cpp src/encoder_list.cpp src/system_error_text.cpp tools/print_encoder_status.cpp)

if ! command -v "$cxx" >/dev/null; then
  echo "windows probe: $cxx not found (Debian package g++-mingw-w64-x86-64)"
  exit 1
fi
mkdir -p "$out"
for source in engine/src/*.cpp; do
  if ! "$cxx" -std=c++20 -Wall -Wextra -Werror -O2 -ffp-contract=off -Iengine/include -c "$source" -o "$out/engine-$(basename "${source%.cpp}").o"; then
    echo "windows probe: the engine's $source does not compile"
    exit 1
  fi
done
objects=()
for source in "${sources[@]}"; do
  object="$out/$(basename "${source%.cpp}").o"
  if ! "$cxx" -std=c++20 -Wall -Wextra -Werror -O2 -I"$src/include" -c "$src/$source" -o "$object"; then
    echo "windows probe: $source does not compile"
    exit 1
  fi
  objects+=("$object")
done
# The MP4 conversion: FFmpeg is the Windows build's to bring; the part every
# build has (encoder order, file names, the answer without FFmpeg) compiles here.
for source in src/mp4/h264_encoder_candidates.cpp src/mp4/mp4_target_path.cpp src/mp4/mp4_conversion_unavailable.cpp; do
  if ! "$cxx" -std=c++20 -Wall -Wextra -Werror -O2 -I"$src/include" -c "$src/$source" -o "$out/$(basename "${source%.cpp}").o"; then
    echo "windows probe: $source does not compile"
    exit 1
  fi
done
program="$out/quillex-encoder-status.exe"
# Static, so Wine or a Windows machine needs no MinGW runtime next to it.
if ! "$cxx" -static -o "$program" "${objects[@]}" -lmfplat -lmfuuid -lole32; then
  echo "windows probe: the console program does not link"
  exit 1
fi
echo "windows probe compiles"

# Running it is a bonus: Wine's Media Foundation has no hardware encoders, so
# the answer there is the "none found" record, which still proves that start-
# up, enumeration and shut-down work. A Wine that cannot start is only noted.
wine=$(command -v wine64 || command -v wine || { [ -x /usr/lib/wine/wine64 ] && echo /usr/lib/wine/wine64; } || true)
if [ -z "$wine" ]; then
  echo "windows probe: Wine not installed, not run"
  exit 0
fi
record=$(WINEPREFIX="$PWD/$out/wineprefix" WINEDEBUG=-all timeout 180 "$wine" "$program" 2>/dev/null | tr -d '\r')
status=$?
if [ -z "$record" ]; then
  echo "windows probe: Wine did not run it (exit $status), not run"
  exit 0
fi
if ! grep -qE '^\{"available":(true|false),"encoders":\[.*\],"message":".+"\}$' <<<"$record"; then
  echo "windows probe: unexpected answer under Wine: $record"
  exit 1
fi
echo "windows probe runs under Wine: $record"
