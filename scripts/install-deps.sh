#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the MCP client test need (run as root).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends \
  build-essential cmake pkg-config \
  libsqlite3-dev libicu-dev nlohmann-json3-dev libplist-dev \
  libgtest-dev libgmock-dev libbenchmark-dev
if ! command -v npm >/dev/null 2>&1; then
  apt-get install -y --no-install-recommends nodejs npm
fi
