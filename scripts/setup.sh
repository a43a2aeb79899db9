#!/usr/bin/env bash
# Installs, as root on Debian 12, every package the build, the client and the tests need.
# Idempotent: packages already present are left alone and apt is only asked for the missing ones.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  libglfw3-dev libcglm-dev libstb-dev libgl-dev libgl1-mesa-dri libegl-mesa0
  libssl-dev libopenal-dev libopenal1 libsndfile1-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  python3-glad
  xvfb xauth xdotool x11-utils imagemagick libx11-dev libxdamage-dev
  clang libclang-rt-dev
  libsqlite3-dev sqlite3
  desktop-file-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: missing packages (${missing[*]}); run this script as root" >&2
  exit 1
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
