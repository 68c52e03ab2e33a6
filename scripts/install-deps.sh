#!/usr/bin/env bash
# Installs what Velmora needs to build, run, test and package, from Debian's packages only, then
# the udev rule that lets the device session read the keyboards and write /dev/uinput
# (scripts/install-udev-rule.sh, which tells what it grants; where there is no udev it says so).
#
#   scripts/install-deps.sh [--no-udev-rule] [--screenshots]
#   scripts/install-deps.sh --list [--screenshots]
#
# --no-udev-rule leaves the rule out; --screenshots adds what scripts/screenshots.sh needs (a
# window manager, the dark theme, ImageMagick); --list prints the packages, one a line, and
# installs nothing (scripts/check-deps.sh compares the machine with it).
set -euo pipefail

usage="usage: scripts/install-deps.sh [--no-udev-rule] [--screenshots] | --list [--screenshots]"
udev_rule=yes
screenshots=no
list_only=no
for argument in "$@"; do
  case $argument in
    --no-udev-rule) udev_rule=no ;;
    --screenshots) screenshots=yes ;;
    --list) list_only=yes ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done

packages=(
  cmake ninja-build g++ pkg-config
  nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-svg-dev
  # The simulated session keeps the X server's Caps Lock lock through XKB.
  libx11-dev
  # End-to-end tests of the desktop program: a virtual display with a tray host, and ps.
  xvfb xauth trayer xdotool x11-utils procps
  # The update check's tests make a certificate for a local HTTPS server.
  openssl
  # Fuzzing and sanitizer runtimes.
  clang libclang-rt-14-dev
  # The performance and memory report: peak memory of a run, and the report's formatter.
  time python3
  # Fonts the widget tests draw with: text, and the colour pictures of the media keycaps.
  fonts-dejavu-core fonts-noto-color-emoji
  # The widget tests draw the mapping list in the Adwaita styles.
  adwaita-qt6
  # The device session reads keyboards and writes uinput through libevdev. Tests on a real kernel:
  # a VM (qemu, TCG) booting Debian's kernel package from an initramfs of busybox and static test
  # programs (linked with libevdev's static library).
  qemu-system-x86 busybox-static cpio kmod xz-utils libevdev-dev
  # The Debian package (CPack, with dpkg-shlibdeps for its dependencies) and its checks.
  dpkg-dev fakeroot file lintian desktop-file-utils appstream
  # The device session follows the login session through systemd-logind (sd-login).
  libsystemd-dev
  # scripts/install-udev-rule.sh takes back, with setfacl, the access an earlier or removed rule
  # granted (a fresh machine has no acl package).
  acl
)
if [ "$screenshots" = yes ]; then
  packages+=(openbox adwaita-qt6 imagemagick)
fi

# Debian's installer leaves sudo out where a root password was set: su asks for that instead.
run_as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    echo "sudo is not installed: su asks for root's password." >&2
    # After --, su takes no option of the command's (its -c) for one of its own.
    su -c '"$0" "$@"' -- root "$@"
  fi
}

install_packages() {
  local missing=() package
  for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing: ${missing[*]}"
  # One command as root, so that su asks once.
  run_as_root sh -c 'apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@"' \
    sh "${missing[@]}"
}

if [ "$list_only" = yes ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi
install_packages
if [ "$udev_rule" = yes ]; then
  "$(dirname "$0")/install-udev-rule.sh"
fi
