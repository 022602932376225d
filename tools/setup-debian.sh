#!/usr/bin/env bash
# Installs everything needed to build Halden and run its tests on Debian 12,
# and any further packages named on the command line (tools/run-fuzz.sh names
# clang's). Does nothing when every package is already installed.
#   tools/setup-debian.sh [package...]
set -euo pipefail

packages=(
    build-essential g++ cmake ninja-build ccache pkg-config git lld
    juce-modules-source juce-tools
    libasound2-dev libjack-jackd2-dev libcurl4-openssl-dev
    libfreetype-dev libfontconfig1-dev
    libx11-dev libxdamage-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxtst-dev
    libxrandr-dev libxrender-dev libgl-dev libglu1-mesa-dev mesa-common-dev
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev libcpp-httplib-dev
    xvfb xauth fonts-liberation
    # The include layering check (tools/include-check/).
    python3
    # A real JACK server and its tools (jackd, jack_lsp, jack_connect,
    # jack_rec, jack_wait) for the standalone program's audio tests.
    jackd2
    # Real pointer events through the X server (XTEST) for the tests that
    # use the standalone program's panel with the mouse.
    xdotool
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
echo "Installing: ${missing[*]}"
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
