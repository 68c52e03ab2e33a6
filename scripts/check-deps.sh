#!/usr/bin/env bash
# Checks that nothing CI needs was installed by hand: every tool that .ci/run, its scripts and the
# tests run, and every font, header and library the build and tests use, belongs to a package of
# scripts/install-deps.sh's list, to one those depend on, or to Debian's base system (the
# Essential and required packages every installation has). A machine set up by hand passes the
# tests but would fail them when fresh; this says which file and which package to add.
# The tools are looked up on PATH as CI runs them (.ci/run keeps it to the system's folders, so
# that a tool in a home or /usr/local folder cannot stand in for a package's).
#
#   scripts/check-deps.sh        after scripts/install-deps.sh; exits 1 naming what is amiss
set -euo pipefail
cd "$(dirname "$0")/.."

multiarch=$(gcc -print-multiarch)
clang_resources=$(clang -print-resource-dir)

# What CI uses, by name (looked up on PATH, with the system folders) or by path.
tools=(
  # .ci/run and the builds
  bash cmake ctest cpack ninja c++ g++ clang clang++ pkg-config
  # tests and scripts
  python3 openssl timeout time ps awk od
  # scripts/check-package.sh
  apt-get dpkg dpkg-deb dpkg-shlibdeps fakeroot file lintian desktop-file-validate appstreamcli
  gzip
  # scripts/install-udev-rule.sh on a user's machine (its test has stand-ins)
  setfacl
)
# The tools the desktop program's tests and the kernel tests look for, read from their CMake lists
# so that a tool added there is checked here too.
# (Both name each tool as TOOL:PACKAGE.)
mapfile -t -O ${#tools[@]} tools < <(
  { sed -n '/^set(velmora_desktop_test_tools/,/)$/p' tests/shell/CMakeLists.txt
    sed -n '/foreach(entry qemu-system/,/)$/p' cmake/VelmoraKernelTests.cmake; } |
    grep -oE '[A-Za-z0-9_.+-]+:[a-z0-9.+-]+' | cut -d: -f1)
files=(
  /usr/share/fonts/truetype/noto/NotoColorEmoji.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
  /usr/include/nlohmann/json.hpp
  /usr/include/gtest/gtest.h
  /usr/include/gmock/gmock.h
  /usr/include/benchmark/benchmark.h
  /usr/include/libevdev-1.0/libevdev/libevdev.h
  "/usr/lib/$multiarch/libevdev.a"
  "/usr/lib/$multiarch/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake"
  "/usr/lib/$multiarch/cmake/Qt6Svg/Qt6SvgConfig.cmake"
  "/usr/lib/$multiarch/cmake/Qt6Network/Qt6NetworkConfig.cmake"
  "/usr/lib/$multiarch/cmake/Qt6Test/Qt6TestConfig.cmake"
  "$clang_resources/lib/linux/libclang_rt.fuzzer-x86_64.a"
  "$clang_resources/lib/linux/libclang_rt.asan-x86_64.a"
  "$clang_resources/lib/linux/libclang_rt.tsan-x86_64.a"
)

problems=0
problem() { echo "check-deps: $*" >&2; problems=$((problems + 1)); }

mapfile -t listed < <(scripts/install-deps.sh --list)
for package in "${listed[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    problem "$package, of scripts/install-deps.sh's list, is not installed: run it first"
  fi
done

# The packages CI may rely on: the list, the base system, and everything they depend on.
mapfile -t base < <(dpkg-query -W -f='${Package} ${Essential} ${Priority} ${db:Status-Status}\n' |
                    awk '$4 == "installed" && ($2 == "yes" || $3 == "required") { print $1 }')
declare -A allowed=()
while read -r package; do
  allowed[$package]=1
done < <(apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts \
           --no-breaks --no-replaces --no-enhances "${listed[@]}" "${base[@]}" 2>/dev/null |
         grep -v '^ ' | grep -v '^<' | sed 's/:.*//')

# The package that holds PATH, following its links one step at a time (an alternative such as
# /usr/bin/c++ -> /etc/alternatives/c++ -> /usr/bin/g++), and trying the /bin form of a /usr/bin
# path (merged /usr: gzip is shipped as /bin/gzip).
owner_of() {
  local path=$1 hop candidate owner
  for hop in 1 2 3 4 5 6 7 8; do
    for candidate in "$path" "${path#/usr}"; do
      if owner=$(dpkg-query -S "$candidate" 2>/dev/null | head -n 1); then
        owner=${owner%%: *}
        owner=${owner%%,*}
        echo "${owner%%:*}"
        return 0
      fi
    done
    [ -L "$path" ] || return 1
    local target
    target=$(readlink "$path")
    case $target in
      /*) path=$target ;;
      *) path=$(dirname "$path")/$target ;;
    esac
    path=$(realpath -ms "$path")
  done
  return 1
}

check_path() { # check_path WHAT PATH
  local owner
  if ! owner=$(owner_of "$2"); then
    problem "$1 ($2) belongs to no package: installed by hand?"
  elif [ -z "${allowed[$owner]:-}" ]; then
    problem "$1 ($2) comes from $owner, which scripts/install-deps.sh does not install"
  fi
}

mapfile -t tools < <(printf '%s\n' "${tools[@]}" | sort -u)
for tool in "${tools[@]}"; do
  path=$(PATH=$PATH:/usr/sbin:/sbin type -P "$tool" || true)
  if [ -z "$path" ]; then
    problem "$tool is missing: scripts/install-deps.sh should install it"
  else
    check_path "$tool" "$path"
  fi
done
for file in "${files[@]}"; do
  if [ ! -e "$file" ]; then
    problem "$file is missing: scripts/install-deps.sh should install it"
  else
    check_path "$(basename "$file")" "$file"
  fi
done

if [ "$problems" -ne 0 ]; then
  echo "check-deps: $problems problem(s): add the packages to scripts/install-deps.sh" >&2
  exit 1
fi
echo "check-deps: ${#tools[@]} tools and ${#files[@]} files, all from scripts/install-deps.sh's packages"
