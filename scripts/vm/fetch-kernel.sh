#!/usr/bin/env bash
# Fetches the kernel that Debian's linux-image-amd64 currently depends on (downloaded, never
# installed) and lays out what the test VMs boot:
#
#   fetch-kernel.sh OUT_DIR MODULE...
#
#   OUT_DIR/kernel          the kernel to boot
#   OUT_DIR/modules/M.ko    each module named, uncompressed
#   OUT_DIR/release         the kernel's release, e.g. 6.1.0-59-amd64
#   OUT_DIR/packages/       the downloaded package, kept as the cache
#
# A file is replaced only when its content changes, so what is built from them is rebuilt only
# after a new kernel. VELMORA_VM_KERNEL_PACKAGE names another meta-package to follow.
set -euo pipefail
# modinfo lives in sbin, which a user's PATH may leave out.
export PATH=$PATH:/usr/sbin:/sbin

if [ $# -lt 1 ]; then
  echo "usage: $0 OUT_DIR MODULE..." >&2
  exit 2
fi
out=$1
shift
modules=("$@")
meta=${VELMORA_VM_KERNEL_PACKAGE:-linux-image-amd64}

fail() {
  echo "fetch-kernel: $*" >&2
  exit 1
}

# The kernel package the meta-package depends on today, and its version. Reading the package
# lists takes apt a few seconds, so the answer is kept until the lists change.
resolve_package() {
  local lists resolved=$out/resolved
  lists="$meta $(stat -c %Y /var/lib/apt/lists 2>/dev/null || echo none)"
  if [ -f "$resolved" ] && [ "$(head -1 "$resolved")" = "$lists" ]; then
    read -r package version < <(tail -1 "$resolved")
    return
  fi
  read -r package version < <(apt-cache show --no-all-versions "$meta" 2>/dev/null |
    sed -n 's/^Depends: .*\(linux-image-[^ ,]*\) (= \([^)]*\)).*/\1 \2/p' | head -1) || true
  [ -n "${version:-}" ] ||
    fail "cannot tell which kernel $meta depends on (run apt-get update)"
  mkdir -p "$out"
  printf '%s\n%s %s\n' "$lists" "$package" "$version" >"$resolved"
}

download() {
  local deb=$1 tmp
  mkdir -p "$out/packages"
  tmp=$(mktemp -d "$out/packages/download.XXXXXX")
  local options=()
  # As root apt drops to its own user for downloads, which cannot write into a build folder.
  if [ "$(id -u)" -eq 0 ]; then options=(-o APT::Sandbox::User=root); fi
  if ! (cd "$tmp" && apt-get download -q "${options[@]}" "$package=$version"); then
    rm -rf "$tmp"
    fail "could not download $package $version (run apt-get update; is Debian's registry reachable?)"
  fi
  # Keep one kernel: older ones are some 70 MB each.
  find "$out/packages" -maxdepth 1 -name '*.deb' -delete
  mv "$tmp"/*.deb "$deb"
  rmdir "$tmp"
}

install_if_changed() {
  local from=$1 to=$2
  if ! cmp -s "$from" "$to"; then
    mkdir -p "$(dirname "$to")"
    cp "$from" "$to.tmp"
    mv "$to.tmp" "$to"
  fi
}

# The bzImage decompresses itself, which takes the VM several seconds under TCG. Its payload is
# an ELF image with a PVH entry that qemu boots directly, so decompress it here once.
decompress_kernel() {
  local vmlinuz=$1 target=$2 offset
  # The xz stream's magic (its last byte, a NUL, cannot be passed to grep).
  offset=$(LC_ALL=C grep -abo $'\xfd7zXZ' "$vmlinuz" | head -1 | cut -d: -f1 || true)
  [ -n "$offset" ] || return 1
  tail -c +$((offset + 1)) "$vmlinuz" | xz -dc >"$target" 2>/dev/null || true
  # A PVH entry is the Xen ELF note of type 18 (XEN_ELFNOTE_PHYS32_ENTRY).
  readelf -n "$target" 2>/dev/null | grep -Eq '^ *Xen .*\(0x0*12\)'
}

# A module's dependencies must be fetched too; say which are missing rather than fail in the VM.
# Module names are written with dashes or underscores alike.
check_dependencies() {
  local name=$1 ko=$2 fetched=" ${modules[*]} " dependency
  fetched=${fetched//-/_}
  for dependency in $(modinfo -F depends "$ko" | tr ',' ' '); do
    [[ $fetched == *" ${dependency//-/_} "* ]] ||
      fail "$name needs the module $dependency: add it to the modules the VM tests fetch"
  done
}

extract() {
  local deb=$1 stage=$2 patterns=('./boot/vmlinuz-*' '*/modules.builtin') name
  for name in "${modules[@]}"; do patterns+=("*/$name.ko" "*/$name.ko.xz"); done
  # tar reports the patterns that match nothing (a module's .ko or .ko.xz); what is missing is
  # checked below with a clearer message.
  dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$stage" --wildcards "${patterns[@]}" 2>/dev/null || true
}

lay_out() {
  local stage=$1 vmlinuz release name ko
  vmlinuz=$(find "$stage/boot" -name 'vmlinuz-*' | head -1)
  [ -n "$vmlinuz" ] || fail "$package holds no kernel image"
  release=${vmlinuz##*/vmlinuz-}
  for name in "${modules[@]}"; do
    ko=$(find "$stage/lib/modules" -name "$name.ko" -o -name "$name.ko.xz" | head -1)
    if [ -z "$ko" ]; then
      grep -q "/$name.ko\$" "$stage"/lib/modules/*/modules.builtin 2>/dev/null &&
        fail "$name is built into $release: it needs no module"
      fail "$package holds no module $name"
    fi
    if [[ $ko == *.xz ]]; then
      xz -dc "$ko" >"${ko%.xz}"
      ko=${ko%.xz}
    fi
    check_dependencies "$name" "$ko"
    install_if_changed "$ko" "$out/modules/$name.ko"
  done
  if decompress_kernel "$vmlinuz" "$stage/vmlinux"; then
    install_if_changed "$stage/vmlinux" "$out/kernel"
  else
    echo "fetch-kernel: booting the compressed kernel (no PVH entry found): slower under TCG" >&2
    install_if_changed "$vmlinuz" "$out/kernel"
  fi
  echo "$release" >"$stage/release"
  install_if_changed "$stage/release" "$out/release"
}

up_to_date() {
  local name
  [ -f "$out/stamp" ] && [ "$(cat "$out/stamp")" = "$stamp" ] && [ -f "$out/kernel" ] || return 1
  for name in "${modules[@]}"; do [ -f "$out/modules/$name.ko" ] || return 1; done
}

resolve_package
stamp="$package $version ${modules[*]}"
up_to_date && exit 0
mkdir -p "$out"
deb="$out/packages/${package}_${version//:/%3a}.deb"
[ -f "$deb" ] || download "$deb"
stage=$(mktemp -d "$out/extract.XXXXXX")
trap 'rm -rf "$stage"' EXIT
extract "$deb" "$stage"
lay_out "$stage"
echo "$stamp" >"$out/stamp"
echo "fetch-kernel: $package $version ($(cat "$out/release")), modules: ${modules[*]}"
