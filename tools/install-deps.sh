#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; a second run,
# with everything present, only checks.
set -euo pipefail

packages=(
    cmake g++ make pkg-config ccache clang libclang-rt-14-dev
    juce-modules-source
    libgtest-dev libgmock-dev
    xvfb xauth
    fonts-jetbrains-mono
    # JUCE's default sans-serif where it is installed: the font tests draw with it and without it.
    fonts-liberation
    libasound2-dev libfreetype-dev libfontconfig1-dev libpng-dev libjpeg-dev libgl-dev
    libx11-dev libxdamage-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev
    libudev-dev libusb-1.0-0-dev libsystemd-dev umockdev libumockdev-dev dbus-daemon
    libexpat1-dev
    openbox xdotool x11-utils
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
