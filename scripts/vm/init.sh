#!/bin/busybox sh
# The first and only process of a test VM (its /init): mount what a test needs, load the
# modules, run the test program, print one result line for the host and power off.
#
# /velmora/load     the modules to load, one name a line, in order (/velmora/modules/NAME.ko)
# /velmora/command  the program and its arguments, one a line; it runs in /velmora

/bin/busybox mkdir -p /proc /sys /dev /tmp
/bin/busybox mount -t proc proc /proc
/bin/busybox --install -s /bin
export PATH=/bin

mount -t sysfs sysfs /sys
# There is no udev in the VM: devtmpfs is the kernel's own /dev, where the kernel itself makes a
# node for every device it registers (/dev/uinput, and /dev/input/eventN for each uinput device).
mount -t devtmpfs devtmpfs /dev
exec </dev/console >/dev/console 2>&1

# The host passes a fresh token on the kernel command line and trusts only a result line that
# carries it, so nothing a test prints can pass for one.
token=none
read -r cmdline </proc/cmdline
for word in $cmdline; do
    case $word in velmora_run=*) token=${word#velmora_run=} ;; esac
done

finish() {
    echo "velmora-vm: result $token $1"
    # A write to the console returns before the serial port has sent it; setting the port's
    # own settings again waits until everything queued is out (TCSADRAIN).
    stty -F /dev/console "$(stty -F /dev/console -g)"
    poweroff -f
}

while read -r module; do
    if ! insmod "/velmora/modules/$module.ko"; then
        echo "velmora-vm: cannot load the module $module"
        finish 1
    fi
done </velmora/load

set --
while IFS= read -r argument; do
    set -- "$@" "$argument"
done </velmora/command
cd /velmora || finish 1
echo "velmora-vm: running $*"
"$@"
finish $?
