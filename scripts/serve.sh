#!/usr/bin/env bash
# Installs what is needed, builds vorn-mcp and serves MCP on stdin/stdout.
# With no arguments it serves a small sample database; any arguments (such as --db PATH) go to vorn-mcp.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh >/dev/null
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j"$(nproc)" --target vorn-mcp vorn-sample-db >/dev/null
if [ "$#" -eq 0 ]; then
  sample="build/release/sample.sqlite"
  rm -f "$sample"
  build/release/tests/support/vorn-sample-db "$sample"
  set -- --db "$sample"
fi
exec build/release/src/vorn-mcp/vorn-mcp "$@"
