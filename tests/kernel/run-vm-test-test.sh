#!/usr/bin/env bash
# The VM runner's verdict for each way a VM can end, with a stand-in qemu:
#   run-vm-test-test.sh RUNNER FAKE_QEMU
set -u
runner=$1
export VELMORA_VM_QEMU=$2
files=$(mktemp -d)
trap 'rm -rf "$files"' EXIT
touch "$files/kernel" "$files/initramfs"

# behaviour | exit status | the verdict line
cases=(
  "pass|0|velmora-vm: passed (boot and run: "
  "fail|1|velmora-vm: FAILED: the test exited with status 3 "
  "forged|1|velmora-vm: FAILED: the VM stopped without a result line"
  "panic|1|velmora-vm: FAILED: the VM stopped without a result line"
  "hang|1|velmora-vm: FAILED: no power-off within 1 s: the VM was stopped"
  "crash|1|velmora-vm: FAILED: $2 exited with status 1"
)

failures=0
for entry in "${cases[@]}"; do
  IFS='|' read -r behaviour expected_status expected_verdict <<<"$entry"
  output=$(FAKE_QEMU_BEHAVIOUR=$behaviour "$runner" --kernel "$files/kernel" \
    --initramfs "$files/initramfs" --timeout 1 2>&1)
  status=$?
  verdict=$(printf '%s\n' "$output" | tail -1)
  if [ "$status" != "$expected_status" ] || [[ $verdict != "$expected_verdict"* ]]; then
    echo "FAIL $behaviour: exit $status, verdict '$verdict'; expected exit $expected_status, '$expected_verdict...'"
    failures=$((failures + 1))
  elif printf '%s' "$output" | grep -q $'[\r\033]'; then
    echo "FAIL $behaviour: the console's carriage returns or escape sequences reached the output"
    failures=$((failures + 1))
  else
    echo "ok   $behaviour: $verdict"
  fi
done

# The console reaches the output as it came, less the carriage returns.
output=$(FAKE_QEMU_BEHAVIOUR=pass "$runner" --kernel "$files/kernel" --initramfs "$files/initramfs")
if ! printf '%s\n' "$output" | grep -qx 'test output'; then
  echo "FAIL the console's lines are not in the output: '$output'"
  failures=$((failures + 1))
else
  echo "ok   the console's lines are in the output"
fi

output=$("$runner" --kernel "$files/kernel" --initramfs "$files/missing" 2>&1)
status=$?
if [ "$status" != 1 ] || [[ $output != *"FAILED: no such file: '$files/missing'"* ]]; then
  echo "FAIL a missing initramfs: exit $status, output '$output'"
  failures=$((failures + 1))
else
  echo "ok   a missing initramfs"
fi
exit $((failures > 0))
