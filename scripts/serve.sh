#!/usr/bin/env bash
# Builds vorn-mcp when needed and serves MCP on stdin/stdout; quick when everything is in place already.
# With no arguments it serves a small sample database; any arguments (such as --db PATH) go to vorn-mcp,
# with relative paths taken from the folder the command was run in.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/serve"
# Standard output belongs to the MCP stream: everything the setup prints goes elsewhere.
bash "$root/scripts/install-deps.sh" >&2
# Even an up-to-date build takes seconds to check, so it runs only when a source or build file is newer
# than the last build that went through.
built="$build/.serve-built"
if [ ! -f "$built" ] || [ -n "$(find "$root/src" "$root/tools" "$root/CMakeLists.txt" -newer "$built" -print -quit)" ]; then
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORN_BUILD_TESTS=OFF -DVORN_BUILD_BENCH=OFF >/dev/null
  fi
  cmake --build "$build" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target vorn-mcp vorn-sample-db >/dev/null
  touch "$built"
fi
if [ "$#" -eq 0 ]; then
  sample="$build/sample.sqlite"
  rm -f "$sample"
  "$build/tools/vorn-sample-db/vorn-sample-db" "$sample" >/dev/null
  set -- --db "$sample"
fi
exec "$build/src/vorn-mcp/vorn-mcp" "$@"
