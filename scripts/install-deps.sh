#!/usr/bin/env bash
# Installs every Debian and Python package the build and the tests need (idempotent; Debian 12 and 13, as root).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)

debs=(
  g++ cmake ninja-build ccache pkg-config make python3-dev python3-venv
  libharfbuzz-dev libcairo2-dev libpng-dev libjpeg-dev libstb-dev libexpat1-dev libgumbo-dev
  libqpdf-dev libfreetype-dev libtbb-dev zlib1g-dev libssl-dev nlohmann-json3-dev libicu-dev liblcms2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qpdf poppler-utils fonts-dejavu-core fonts-liberation2
)

# Packages renamed between Debian releases: the first name the archive knows is installed.
declare -A alternatives=([fonts-liberation2]="fonts-liberation")
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

missing=()
for p in "${debs[@]}"; do
  if installed "$p" || { [ -n "${alternatives[$p]:-}" ] && installed "${alternatives[$p]}"; }; then continue; fi
  missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  want=()
  for p in "${missing[@]}"; do
    if apt-cache show "$p" >/dev/null 2>&1; then
      want+=("$p")
    elif [ -n "${alternatives[$p]:-}" ]; then
      want+=("${alternatives[$p]}")
    else
      want+=("$p")  # let apt-get report it
    fi
  done
  apt-get install -y -qq --no-install-recommends "${want[@]}"
fi

# Debian's own python3 refuses pip installs (PEP 668): use a virtual environment then.
py=python3
if python3 -c 'import sys, sysconfig, os; sys.exit(0 if os.path.exists(os.path.join(sysconfig.get_path("stdlib"), "EXTERNALLY-MANAGED")) else 1)'; then
  [ -x "$here/.venv/bin/python3" ] || python3 -m venv "$here/.venv"
  py="$here/.venv/bin/python3"
fi
if ! "$py" -c 'import pytest, scikit_build_core' 2>/dev/null; then
  "$py" -m pip install -q --disable-pip-version-check 'scikit-build-core>=0.8' 'pytest>=7'
fi
command -v "$py"
