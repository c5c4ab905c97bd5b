#!/usr/bin/env bash
# Installs the Debian packages that are missing, and only those: the build's, and with --tests also the
# tests' and benchmarks' and the MCP client test's. Everything it says goes to standard error, so that a
# caller's standard output stays clean (serve.sh's carries the MCP stream).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

packages=(build-essential cmake pkg-config libsqlite3-dev libicu-dev nlohmann-json3-dev libplist-dev)
if [ "${1:-}" = "--tests" ]; then
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev)
  # Any node with npm will do, Debian's or not.
  if ! command -v npm >/dev/null 2>&1; then
    packages+=(nodejs npm)
  fi
fi

# One dpkg-query for all of them keeps the everyday case quick; an unknown package just gives no line.
installed="$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)"
missing=()
for package in "${packages[@]}"; do
  if ! grep -qx "$package install ok installed" <<<"$installed"; then
    missing+=("$package")
  fi
done
if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

echo "vorn: installing missing packages: ${missing[*]}" >&2
if [ "$(id -u)" -ne 0 ]; then
  echo "vorn: this needs root; or install them yourself: apt-get install ${missing[*]}" >&2
  exit 1
fi
apt-get update >&2
apt-get install -y --no-install-recommends "${missing[@]}" >&2
