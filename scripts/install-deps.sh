#!/usr/bin/env bash
# Installs what Velmora needs to build, run and test, from Debian's packages only.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-svg-dev
  # End-to-end tests of the desktop program: a virtual display with a tray host.
  xvfb xauth trayer xdotool x11-utils
  # The update check's tests make a certificate for a local HTTPS server.
  openssl
  # Fuzzing and sanitizer runtimes.
  clang libclang-rt-14-dev
  # The performance and memory report: peak memory of a run, and the report's formatter.
  time python3
  fonts-dejavu-core
  # Tests on a real kernel: a VM (qemu, TCG) booting Debian's kernel package from an initramfs of
  # busybox and static test programs.
  qemu-system-x86 busybox-static cpio kmod xz-utils libevdev-dev
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

run_as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
echo "Installing: ${missing[*]}"
run_as_root apt-get update -qq
run_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
