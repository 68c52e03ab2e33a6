#!/usr/bin/env bash
# Builds the initramfs of one VM test: busybox, the VM's /init, the test program, its data files
# and the kernel modules it loads.
#
#   make-initramfs.sh --output FILE --busybox PATH --init PATH --program PATH
#                     [--module KO]... [--data FILE DEST]... [--arg ARGUMENT]...
#
# Modules load in the order given; a module's dependencies must come before it. A data file
# lands at /velmora/DEST, next to the program (/velmora is where it runs).
set -euo pipefail
# modinfo lives in sbin, which a user's PATH may leave out.
export PATH=$PATH:/usr/sbin:/sbin

fail() {
  echo "make-initramfs: $*" >&2
  exit 1
}

output='' busybox='' init='' program=''
modules=() data=() arguments=()
while [ $# -gt 0 ]; do
  case $1 in
    --output) output=$2; shift 2 ;;
    --busybox) busybox=$2; shift 2 ;;
    --init) init=$2; shift 2 ;;
    --program) program=$2; shift 2 ;;
    --module) modules+=("$2"); shift 2 ;;
    --data) data+=("$2" "$3"); shift 3 ;;
    --arg) arguments+=("$2"); shift 2 ;;
    *) fail "unknown option $1" ;;
  esac
done
if [ -z "$output" ] || [ -z "$busybox" ] || [ -z "$init" ] || [ -z "$program" ]; then
  fail "--output, --busybox, --init and --program are required"
fi

# Nothing from the build machine's libraries is in the VM: every program must be static.
require_static() {
  [ -f "$1" ] || fail "$1 does not exist"
  if readelf -l "$1" | grep -q 'Requesting program interpreter'; then
    fail "$1 is not statically linked"
  fi
}

module_name() {
  local name=${1##*/}
  echo "${name%.ko}"
}

# Each module's dependencies (modinfo names them with dashes or underscores) must load first.
check_module_order() {
  local loaded=' ' ko name dependencies dependency
  for ko in "${modules[@]}"; do
    [ -f "$ko" ] || fail "$ko does not exist"
    name=$(module_name "$ko")
    dependencies=$(modinfo -F depends "$ko" 2>/dev/null) || fail "$ko is not a kernel module"
    for dependency in ${dependencies//,/ }; do
      [[ $loaded == *" ${dependency//-/_} "* ]] ||
        fail "$name needs the module $dependency: add it before $name"
    done
    loaded+="${name//-/_} "
  done
}

stage_files() {
  local root=$1 ko i
  mkdir -p "$root/bin" "$root/velmora/modules" "$root/proc" "$root/sys" "$root/dev" "$root/tmp"
  cp "$busybox" "$root/bin/busybox"
  cp "$init" "$root/init"
  chmod 755 "$root/init"
  # Debug information only slows the VM's unpacking; the program runs, nobody debugs it there.
  strip --strip-debug -o "$root/velmora/${program##*/}" "$program"
  : >"$root/velmora/load"
  for ko in "${modules[@]}"; do
    cp "$ko" "$root/velmora/modules/"
    module_name "$ko" >>"$root/velmora/load"
  done
  printf '/velmora/%s\n' "${program##*/}" >"$root/velmora/command"
  for ((i = 0; i < ${#arguments[@]}; i++)); do
    printf '%s\n' "${arguments[i]}" >>"$root/velmora/command"
  done
  for ((i = 0; i < ${#data[@]}; i += 2)); do
    [ -f "${data[i]}" ] || fail "${data[i]} does not exist"
    mkdir -p "$(dirname "$root/velmora/${data[i + 1]}")"
    cp "${data[i]}" "$root/velmora/${data[i + 1]}"
  done
}

require_static "$busybox"
require_static "$program"
check_module_order
stage=$(mktemp -d "${output}.stage.XXXXXX")
trap 'rm -rf "$stage"' EXIT
stage_files "$stage"
(cd "$stage" && find . -mindepth 1 | LC_ALL=C sort |
  cpio -o -H newc -R 0:0 --reproducible --quiet) | gzip -n -1 >"$output.tmp"
mv "$output.tmp" "$output"
