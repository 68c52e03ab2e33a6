# Sourced by the scripts that run the desktop program for real: a private home, configuration,
# runtime folder and HID state file, so nothing touches the user's own, all removed on exit
# together with the background jobs the script started. The program runs on the X display the
# script provides, whatever the caller's environment says: a Qt platform of the caller's (the
# test suite's offscreen one) would keep it off that display, and a desktop's session bus would
# hand its status item to the desktop's own tray instead of the script's tray host.
#   private_session   sets $work and exports HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR and
#                     VELMORA_HID_STATE under it, and VELMORA_SESSION=simulated: the program
#                     intercepts the keys of its own windows, never the machine's keyboards, and QT_QPA_PLATFORM=xcb
private_session() {
  work=$(mktemp -d)
  trap private_session_end EXIT
  mkdir -p "$work/home/.config/Velmora" "$work/run"
  chmod 700 "$work/run"
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run"
  export VELMORA_HID_STATE="$work/hid-state.json"
  export VELMORA_SESSION=simulated
  export QT_QPA_PLATFORM=xcb
  unset VELMORA_SIM_UNTRUSTED VELMORA_HIDUTIL_FAIL DBUS_SESSION_BUS_ADDRESS
}

private_session_end() {
  kill $(jobs -p) 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
