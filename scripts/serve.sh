#!/usr/bin/env bash
# Installs what is needed, builds vorn-mcp and serves MCP on stdin/stdout.
# With no arguments it serves a small sample database; any arguments (such as --db PATH) go to vorn-mcp,
# with relative paths taken from the folder the command was run in.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/release"
# Standard output belongs to the MCP stream: everything the setup prints goes elsewhere.
bash "$root/scripts/install-deps.sh" >/dev/null
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target vorn-mcp vorn-sample-db >/dev/null
if [ "$#" -eq 0 ]; then
  sample="$build/sample.sqlite"
  rm -f "$sample"
  "$build/tests/support/vorn-sample-db" "$sample" >/dev/null
  set -- --db "$sample"
fi
exec "$build/src/vorn-mcp/vorn-mcp" "$@"
