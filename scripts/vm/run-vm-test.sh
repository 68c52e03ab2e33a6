#!/usr/bin/env bash
# Boots a test VM and turns its result line into an exit code: 0 only when the VM printed the
# result line of this run with status 0 and powered off before the deadline.
#
#   run-vm-test.sh --kernel FILE --initramfs FILE [--timeout SECONDS] [--memory MB]
#                  [--append "KERNEL ARGUMENTS"]
#
# The console (the VM's serial port) is copied to standard output as it arrives.
# VELMORA_VM_QEMU names another qemu-system-x86_64 to run.
set -uo pipefail

kernel='' initramfs='' deadline=180 memory=256 append=''
while [ $# -gt 0 ]; do
  case $1 in
    --kernel) kernel=$2; shift 2 ;;
    --initramfs) initramfs=$2; shift 2 ;;
    --timeout) deadline=$2; shift 2 ;;
    --memory) memory=$2; shift 2 ;;
    --append) append=$2; shift 2 ;;
    *) echo "run-vm-test: unknown option $1" >&2; exit 2 ;;
  esac
done
qemu=${VELMORA_VM_QEMU:-qemu-system-x86_64}

verdict() {
  echo "velmora-vm: $*"
}

for file in "$kernel" "$initramfs"; do
  if [ ! -f "$file" ]; then
    verdict "FAILED: no such file: '$file'"
    exit 1
  fi
done

token=$(od -An -N8 -tx8 /dev/urandom | tr -d ' ')
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# KVM hangs on the test machines; TCG is slower but sure. The VM has no network and no display:
# its only channel is the serial console, and it powers off (or, on a panic, reboots, which
# -no-reboot turns into an exit).
start=$(date +%s%N)
timeout --kill-after=10 "$deadline" "$qemu" \
  -accel tcg -cpu max -m "$memory" -smp 1 \
  -nographic -no-reboot -nic none -vga none \
  -kernel "$kernel" -initrd "$initramfs" \
  -append "console=ttyS0 quiet panic=-1 velmora_run=$token $append" </dev/null 2>&1 |
  LC_ALL=C sed -u -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\x1b[A-Za-z]//g' -e 's/\r$//' |
  tee "$log"
status=${PIPESTATUS[0]}
elapsed=$((($(date +%s%N) - start) / 1000000))
seconds="$((elapsed / 1000)).$(printf '%03d' $((elapsed % 1000))) s"

if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
  verdict "FAILED: no power-off within $deadline s: the VM was stopped"
  exit 1
fi
if [ "$status" -ne 0 ]; then
  verdict "FAILED: $qemu exited with status $status"
  exit 1
fi
result=$(grep -a "^velmora-vm: result $token " "$log" | tail -1)
if [ -z "$result" ]; then
  verdict "FAILED: the VM stopped without a result line (see its console above)"
  exit 1
fi
code=${result##* }
if [ "$code" != 0 ]; then
  verdict "FAILED: the test exited with status $code (boot and run: $seconds)"
  exit 1
fi
verdict "passed (boot and run: $seconds)"
