#!/usr/bin/env bash
# Runs every suite and ends with one line adding them all up.
# Each suite reports its own counts; a suite that cannot run counts as one failure.
set -uo pipefail
cd "$(dirname "$0")/.."
mkdir -p build/reports
passed=0
failed=0

add() {  # add PASSED FAILED LABEL
  passed=$((passed + $1))
  failed=$((failed + $2))
  printf '== %-22s %s passed, %s failed\n' "$3" "$1" "$2"
}

# Engine (GoogleTest through ctest).
if (cd build/test && ctest --output-on-failure -j2 >../reports/ctest.log 2>&1); then ok=1; else ok=0; fi
tail -n 40 build/reports/ctest.log | grep -E 'tests passed|Failed|\*\*\*' || true
total=$(grep -oE 'out of [0-9]+' build/reports/ctest.log | tail -1 | grep -oE '[0-9]+')
bad=$(grep -oE '[0-9]+ tests failed' build/reports/ctest.log | tail -1 | grep -oE '^[0-9]+')
if [ -n "${total:-}" ]; then add $((total - ${bad:-0})) "${bad:-0}" "engine (ctest)"; else add 0 1 "engine (ctest)"; fi
[ $ok -eq 1 ] || grep -E 'Failed|FAILED' build/reports/ctest.log | head -20

# Page logic and browser tests (Vitest; JSON reports carry the counts).
vitest_suite() {  # vitest_suite LABEL REPORT ARGS...
  local label=$1 report=$2
  shift 2
  rm -f "$report"
  (cd ui && npx vitest run --reporter=default --reporter=json --outputFile="$report" "$@") 2>&1 | tail -n 25
  if [ -f "$report" ]; then
    read -r p f < <(node -e 'const r=require(process.argv[1]);console.log(r.numPassedTests, r.numFailedTests + (r.success || r.numFailedTests ? 0 : 1))' "$report")
    add "$p" "$f" "$label"
  else
    add 0 1 "$label"
  fi
}
vitest_suite "page (vitest)" "$PWD/build/reports/vitest.json"
# The desktop host and its package must have been built: their tests fail, never skip, when either is missing.
QUILLEX_REQUIRE_HOST=1 vitest_suite "browser (chromium)" "$PWD/build/reports/e2e.json" --config vitest.e2e.config.ts

# Type check, lint, import rules and formatting, one check each.
if (cd ui && npx tsc --noEmit); then add 1 0 "typescript"; else add 0 1 "typescript"; fi
if (cd ui && npm run --silent lint) >build/reports/lint.log 2>&1; then
  add 1 0 "lint (eslint)"
else
  tail -n 40 build/reports/lint.log
  add 0 1 "lint (eslint)"
fi
# Import rules of the page (no cycles, layers, one way into the app), one check.
if (cd ui && npm run --silent depcheck) >build/reports/depcheck.log 2>&1; then
  add 1 0 "imports (depcruise)"
else
  tail -n 40 build/reports/depcheck.log
  add 0 1 "imports (depcruise)"
fi
# Every C++ folder, whole: the engine, the host with its commands, and the relay server once it exists.
cxx_folders=(engine host)
[ -d server ] && cxx_folders+=(server)
mapfile -t cxx_files < <(find "${cxx_folders[@]}" \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \))
if clang-format --dry-run --Werror "${cxx_files[@]}" 2>build/reports/format.log; then
  add 1 0 "clang-format"
else
  head -20 build/reports/format.log
  add 0 1 "clang-format"
fi

# The Windows encoder probe must keep compiling with the mingw-w64 cross compiler.
if scripts/check-windows-probe.sh >build/reports/windows-probe.log 2>&1; then
  add 1 0 "windows probe (mingw)"
else
  tail -20 build/reports/windows-probe.log
  add 0 1 "windows probe (mingw)"
fi

# A short fuzzing run over every path generator.
if scripts/fuzz.sh 30 >build/reports/fuzz.log 2>&1; then add 1 0 "fuzz (30 s)"; else tail -30 build/reports/fuzz.log; add 0 1 "fuzz (30 s)"; fi

# The names of failed tests, next to the total, where a short log still shows them.
if [ "$failed" -ne 0 ]; then
  sed -n '/tests FAILED:/,$p' build/reports/ctest.log 2>/dev/null | grep -E '^\s+[0-9]+ - ' || true
  for report in build/reports/vitest.json build/reports/e2e.json; do
    [ -f "$report" ] && node -e 'for (const f of require(process.argv[1]).testResults) for (const t of f.assertionResults) if (t.status === "failed") console.log("FAILED:", f.name.split("/ui/")[1] ?? f.name, ">", t.fullName)' "$PWD/$report"
  done
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
