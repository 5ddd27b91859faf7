#!/usr/bin/env bash
# Starts the desktop board (the release build of the Qt host that `make run`
# makes). Where the host could not be built, serves the page on localhost for
# a browser instead.
set -euo pipefail
cd "$(dirname "$0")/.."
host=build/release-host/host/quillex

if [ ! -x "$host" ]; then
  echo "Quillex: the desktop host is not built (Qt 6 WebEngine missing?); serving the page for a browser instead."
  cd ui
  port=${PORT:-5173}
  echo "Quillex: open http://127.0.0.1:$port/ in a browser (Ctrl+C stops)"
  exec npx vite preview --host 127.0.0.1 --port "$port" --strictPort
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Quillex: no display. Run it on a desktop session, set DISPLAY, or start it under a virtual one:" >&2
  echo "  xvfb-run -a make run" >&2
  exit 1
fi

# Chromium's sandbox refuses to run as root (containers, CI under Xvfb); the
# web-view then has to run without it.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
exec "$host" "$@"
