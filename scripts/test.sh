#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: plainly, and under ASan + UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --tests

# The client test's node_modules are reused while the lock file is the one they were installed from.
client="tests/e2e/mcp-client"
stamp="$client/node_modules/.vorn-lock-sha256"
lock_hash="$(sha256sum "$client/package-lock.json" | cut -d' ' -f1)"
if [ ! -d "$client/node_modules" ] || [ "$(cat "$stamp" 2>/dev/null || true)" != "$lock_hash" ]; then
  echo "vorn: installing the MCP client test's node modules" >&2
  (cd "$client" && npm ci --no-audit --no-fund)
  echo "$lock_hash" >"$stamp"
fi

jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_WERROR=ON
cmake --build build/release -j"$jobs"
ctest --test-dir build/release --output-on-failure -j"$jobs"

cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DVORN_WERROR=ON -DVORN_SANITIZE=ON -DVORN_BUILD_BENCH=OFF
cmake --build build/sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/sanitize --output-on-failure -j"$jobs"
