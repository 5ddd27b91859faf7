#!/usr/bin/env bash
# Serves the built page on localhost and prints its address.
set -euo pipefail
cd "$(dirname "$0")/../ui"
port=${PORT:-5173}
echo "Quillex: open http://127.0.0.1:$port/ in a browser (Ctrl+C stops)"
exec npx vite preview --host 127.0.0.1 --port "$port" --strictPort
