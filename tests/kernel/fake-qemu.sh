#!/usr/bin/env bash
# Stands in for qemu-system-x86_64 in the runner's tests: acts out the VM that
# FAKE_QEMU_BEHAVIOUR names, with the run's token from the kernel command line.
set -u
token=none
while [ $# -gt 0 ]; do
  if [ "$1" = -append ]; then
    for word in $2; do
      case $word in velmora_run=*) token=${word#velmora_run=} ;; esac
    done
  fi
  shift
done

printf '\033c\033[?7l\033[2JSeaBIOS (fake)\r\n'
case ${FAKE_QEMU_BEHAVIOUR:-} in
  pass) printf 'test output\r\nvelmora-vm: result %s 0\r\n' "$token" ;;
  fail) printf 'velmora-vm: result %s 3\r\n' "$token" ;;
  # A result line the test program printed itself, without this run's token.
  forged) echo "velmora-vm: result 0000000000000000 0" ;;
  panic) echo "Kernel panic - not syncing: Attempted to kill init!" ;;
  # Passed, then never powered off.
  hang) echo "velmora-vm: result $token 0"; exec sleep 600 ;;
  crash) echo "qemu: could not load kernel" >&2; exit 1 ;;
esac
