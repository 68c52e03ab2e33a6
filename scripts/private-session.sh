# Sourced by the scripts that run the desktop program for real: a private home, configuration,
# runtime folder and HID state file, so nothing touches the user's own, all removed on exit
# together with the background jobs the script started.
#   private_session   sets $work and exports HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR and
#                     VELMORA_HID_STATE under it
private_session() {
  work=$(mktemp -d)
  trap private_session_end EXIT
  mkdir -p "$work/home/.config/Velmora" "$work/run"
  chmod 700 "$work/run"
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run"
  export VELMORA_HID_STATE="$work/hid-state.json"
  unset VELMORA_SIM_UNTRUSTED VELMORA_HIDUTIL_FAIL
}

private_session_end() {
  kill $(jobs -p) 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
