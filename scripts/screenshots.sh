#!/usr/bin/env bash
# Takes the README's screenshots into docs/screenshots, every one from the real program: on a
# virtual display with a window manager (openbox) and a tray host (trayer), on the simulated
# session, with a prepared mappings document and keys typed with xdotool. Each is taken in the
# light (Adwaita) and the dark (Adwaita-Dark) style, named <state>-<light|dark>.png.
#
#   scripts/screenshots.sh [BIN_DIR]      default: build/default/bin
#
# Beyond those: the alerts (the permission alert, the device session's, the update alert and the
# one for a desktop without a browser), a long list, and the windows at 1.5 and 2 times the
# scale (HiDPI). The update alert comes from velmora-alert-preview, which shows it as the update
# checker builds it (the program shows it only when its server offers a newer version).
#
# Needs a build (cmake --preset default && cmake --build --preset default) and the tools that
# scripts/install-deps.sh --screenshots installs: openbox, adwaita-qt6 and imagemagick (the
# script names what is missing).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(readlink -f "${1:-build/default/bin}")
out=$(pwd)/docs/screenshots
mkdir -p "$out"
missing=()
for tool in Xvfb openbox trayer xdotool xwininfo xprop import convert python3; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
[ -e /usr/share/fonts/truetype/noto/NotoColorEmoji.ttf ] || missing+=(fonts-noto-color-emoji)
if [ ${#missing[@]} -gt 0 ]; then
  echo "screenshots: missing ${missing[*]}: apt-get install openbox trayer xdotool x11-utils" \
    "imagemagick adwaita-qt6 fonts-noto-color-emoji" >&2
  exit 1
fi
source scripts/private-session.sh
private_session

fail() { echo "screenshots: $*" >&2; exit 1; }
wait_for() { # wait_for SECONDS COMMAND...
  local limit=$(($1 * 10)); shift
  for ((i = 0; i < limit; i++)); do "$@" && return 0; sleep 0.1; done
  return 1
}

# --- The mappings documents -------------------------------------------------------------------

# Writes the stored list from a document in a compact notation, one mapping per argument:
# SOURCE>TARGET[>off], where SOURCE is a key code or sys.N (a media key type), and TARGET a key
# code, block, or CODE+cmd+opt+ctrl+shift.
write_mappings() {
  python3 - "$XDG_CONFIG_HOME/Velmora/com.user.Velmora.ini" "$@" <<'PY'
import json, sys
mappings = []
for index, entry in enumerate(sys.argv[2:]):
    source, target, *rest = entry.split(">")
    if source.startswith("sys."):
        source_key = {"system": {"_0": int(source[4:])}}
    else:
        source_key = {"regular": {"_0": int(source)}}
    if target == "block":
        action = {"block": {}}
    elif "+" in target:
        code, *mods = target.split("+")
        action = {"combination": {"_0": int(code), "_1": {
            "command": "cmd" in mods, "option": "opt" in mods,
            "control": "ctrl" in mods, "shift": "shift" in mods}}}
    else:
        action = {"key": {"_0": int(target)}}
    mappings.append({"id": "00000000-0000-4000-8000-%012X" % index, "sourceKey": source_key,
                     "targetAction": action, "isEnabled": rest != ["off"]})
document = json.dumps(mappings, separators=(",", ":"))
with open(sys.argv[1], "w") as ini:
    ini.write("[General]\n")
    ini.write('Velmora.Mappings="@ByteArray(%s)"\n'
              % document.replace("\\", "\\\\").replace('"', '\\"'))
PY
}

# Caps Lock to Escape (carried out in the HID layer), A to ⇧⌘K, Volume Up blocked, F5 to F13,
# Play/Pause to Space, and a disabled Right Command to F13.
everyday_mappings() {
  write_mappings "57>53" "0>40+cmd+shift" "sys.0>block" "96>105" "sys.16>49" "54>105>off"
}
# Caps Lock to ⌃⌥Space, through F18 and the tap.
f18_mappings() { write_mappings "57>49+ctrl+opt" "0>40+cmd+shift" "sys.0>block"; }
no_mappings() { rm -f "$XDG_CONFIG_HOME/Velmora/com.user.Velmora.ini"; }
# 150 mappings of every kind, some of them disabled, for a list that scrolls.
long_mappings() {
  local codes=(0 1 2 3 4 5 6 7 8 9 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31
               32 33 34 35 36 37 38 39 40 41 42 43 44 45 46 47 48 49 50 96 97 98 99 100 101 103
               105 106 107 109 111 113 118 120 122)
  local entries=() i source target
  for ((i = 0; i < 150; i++)); do
    source=${codes[$((i % ${#codes[@]}))]}
    target=${codes[$(((i * 7 + 3) % ${#codes[@]}))]}
    case $((i % 5)) in
      0) target=block ;;
      1) target="$target+cmd+shift" ;;
      2) target="$target+ctrl+opt" ;;
    esac
    [ $((i % 7)) -eq 3 ] && target="$target>off"
    entries+=("$source>$target")
  done
  write_mappings "${entries[@]}"
}

# --- The desktop ------------------------------------------------------------------------------

# A virtual display with a window manager and a tray in the appearance's colours.
start_desktop() { # start_desktop light|dark [SCALE]: a 1280x960 desktop at SCALE (1, 1.5, 2)
  local theme panel background
  scale=${2:-1}
  local width height
  width=$(python3 -c "print(round(1280 * $scale))")
  height=$(python3 -c "print(round(960 * $scale))")
  if [ "$scale" = 1 ]; then unset QT_SCALE_FACTOR; else export QT_SCALE_FACTOR=$scale; fi
  if [ "$1" = light ]; then
    theme=Clearlooks panel=0xe8e8e7 background="#8c9aa6"
  else
    theme=Onyx panel=0x2b2b2b background="#3b4650"
  fi
  display=:$((90 + RANDOM % 100))
  Xvfb "$display" -screen 0 "${width}x${height}x24" -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  export DISPLAY=$display
  wait_for 10 xwininfo -root >/dev/null 2>&1 || fail "the virtual display did not start"
  convert -size "${width}x${height}" "xc:$background" "$work/background.png"
  display -window root "$work/background.png" >/dev/null 2>&1 || true # it sets it, then fails
  mkdir -p "$XDG_CONFIG_HOME/openbox"
  cat >"$XDG_CONFIG_HOME/openbox/rc.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <theme><name>$theme</name><titleLayout>NLIMC</titleLayout></theme>
  <desktops><number>1</number></desktops>
</openbox_config>
XML
  openbox --config-file "$XDG_CONFIG_HOME/openbox/rc.xml" >/dev/null 2>&1 &
  sleep 0.5
  trayer --edge top --align right --widthtype request --height "$(scaled 26)" --tint "$panel" \
    --transparent true --alpha 0 >/dev/null 2>&1 &
  sleep 0.5
}

# A length in the windows' own units (device-independent pixels) on the screen, at the scale.
scaled() { python3 -c "print(round($1 * $scale))"; }

stop_desktop() {
  kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
}

# --- The program ------------------------------------------------------------------------------

style=""
launch() { # launch: starts the program on the document written last
  "$bin/velmora" --simulated -style "$style" >"$work/velmora.txt" 2>&1 &
  app=$!
  wait_for 20 grep -q "^Event tap started successfully$" "$work/velmora.txt" ||
    fail "the program did not start: $(cat "$work/velmora.txt")"
  sleep 1 # the Caps Lock refresh and the tray icon
}

quit_app() {
  kill -TERM "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
}

# The visible window of the program titled $1 that is wider than the tray icon.
window_named() {
  local id
  for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
    [ "$(width_of "$id")" -gt 60 ] && { echo "$id"; return 0; }
  done
  return 1
}
width_of() { xwininfo -id "$1" | sed -n 's/^ *Width: //p'; }

# x y width height of a window's client area on the screen.
geometry_of() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                           /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}

# The same with the window manager's frame (its extents as the manager states them).
frame_of() {
  local x y w h extents left right top bottom
  read -r x y w h < <(geometry_of "$1")
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')
  IFS=, read -r left right top bottom <<<"${extents:-0,0,0,0}"
  echo "$((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))"
}

# Clicks at a point of a window's client area.
click_in() { # click_in WINDOW X Y [REPEAT]: X and Y in the windows' own units
  local x y w h
  read -r x y w h < <(geometry_of "$1")
  xdotool mousemove "$((x + $(scaled "$2")))" "$((y + $(scaled "$3")))" \
    click --repeat "${4:-1}" --delay 80 1
}
# The width of a window in its own units.
own_width() { python3 -c "print(round($(width_of "$1") / $scale))"; }

park_pointer() { xdotool mousemove "$(scaled 1010)" "$(scaled 700)"; }

# Opens the configuration window as a user does: by launching the program again.
open_configuration() {
  "$bin/velmora" --simulated -style "$style" >/dev/null 2>&1
  wait_for 10 window_named Velmora >/dev/null || fail "no configuration window"
  config=$(window_named Velmora)
  sleep 0.8
}

# Saves the part of the screen that holds the given windows with their frames.
shoot() { # shoot NAME WINDOW...
  local name=$1 left=100000 top=100000 right=0 bottom=0 x y w h
  shift
  park_pointer
  sleep 0.6
  for id in "$@"; do
    read -r x y w h < <(frame_of "$id")
    ((x < left)) && left=$x
    ((y < top)) && top=$y
    ((x + w > right)) && right=$((x + w))
    ((y + h > bottom)) && bottom=$((y + h))
  done
  import -window root -crop "$((right - left))x$((bottom - top))+$left+$top" +repage \
    "$out/$name-$appearance.png"
  echo "$out/$name-$appearance.png"
}

# Every visible window of the program but the tray icon, newest last.
program_windows() {
  local id
  for id in $(xdotool search --onlyvisible --class velmora 2>/dev/null); do
    [ "$(width_of "$id")" -gt 60 ] && echo "$id"
  done
}

# --- The states -------------------------------------------------------------------------------

# Where the list's rows lie in the configuration window with the Adwaita styles.
row_top=64 row_height=36

# The status item's menu: a click on the tray icon opens it under the icon.
status_menu() {
  local icon="" menu
  for id in $(xdotool search --onlyvisible --class velmora); do
    [ "$(width_of "$id")" -le 48 ] && icon=$id
  done
  [ -n "$icon" ] || fail "no tray icon"
  click_in "$icon" 10 "$(($(xwininfo -id "$icon" | sed -n 's/^ *Height: //p') / 2))" # its middle
  sleep 0.8
  menu=""
  for id in $(xdotool search --onlyvisible --class velmora); do
    [ "$(width_of "$id")" -gt 60 ] && xwininfo -id "$id" | grep -q "Override Redirect State: yes" &&
      menu=$id
  done
  [ -n "$menu" ] || fail "the menu did not open"
  local mx my mw mh ix iy iw ih
  read -r mx my mw mh < <(geometry_of "$menu")
  read -r ix iy iw ih < <(geometry_of "$icon")
  local left=$((mx - 24)) right=$((ix + iw + 8))
  ((mx + mw + 8 > right)) && right=$((mx + mw + 8))
  import -window root -crop "$((right - left))x$((my + mh + 16))+$left+0" +repage \
    "$out/status-menu-$appearance.png"
  echo "$out/status-menu-$appearance.png"
  xdotool key Escape
  sleep 0.3
}

mapping_lists() {
  everyday_mappings
  launch
  status_menu
  open_configuration
  shoot mapping-list "$config"

  # The settings popover, from the gear at the left of the footer.
  read -r _ _ _ h < <(geometry_of "$config")
  click_in "$config" 26 "$((h - 20))"
  sleep 0.6
  shoot settings-popover $(program_windows)
  xdotool key Escape
  sleep 0.4

  # The edit sheet: a double click on the second row (A to ⇧⌘K).
  click_in "$config" 250 "$((row_top + row_height * 3 / 2))" 2
  wait_for 10 window_named "Edit Mapping" >/dev/null || fail "no edit sheet"
  shoot edit-sheet "$config" "$(window_named "Edit Mapping")"
  xdotool key Escape
  sleep 0.4
  # The glyphs in the recorder controls: Caps Lock to Escape (⇪, ⎋), Volume Up blocked (🔊).
  local row name
  for row in 0 2; do
    [ "$row" = 0 ] && name=edit-sheet-caps-lock || name=edit-sheet-media-key
    click_in "$config" 250 "$((row_top + row_height * row + row_height / 2))" 2
    wait_for 10 window_named "Edit Mapping" >/dev/null || fail "no edit sheet"
    shoot "$name" "$config" "$(window_named "Edit Mapping")"
    xdotool key Escape
    sleep 0.4
  done

  # Recording a key, in the add sheet: the source recorder's "Record"; then the target's picker.
  click_in "$config" "$(($(width_of "$config") - 60))" 28
  wait_for 10 window_named "New Mapping" >/dev/null || fail "no add sheet"
  sheet=$(window_named "New Mapping")
  sleep 0.4
  local sheet_width
  sheet_width=$(width_of "$sheet")
  click_in "$sheet" "$((sheet_width - 66))" 94 # "Record"
  shoot recording "$config" "$sheet"
  click_in "$sheet" "$((sheet_width - 66))" 94 # "Cancel"
  click_in "$sheet" "$((sheet_width - 151))" 231 # the target's "Pick..."
  sleep 0.8
  shoot key-picker $(program_windows)
  xdotool key Escape
  sleep 0.3
  xdotool key Escape
  sleep 0.3

  # The debugger, with keys typed while the mappings run, then with interception off.
  xdotool windowactivate --sync "$config" key ctrl+d
  wait_for 10 window_named "Key Event Debugger" >/dev/null || fail "no debugger window"
  debugger=$(window_named "Key Event Debugger")
  sleep 0.6
  local capture_x debugger_height
  capture_x=$(($(width_of "$debugger") - 70))
  read -r _ _ _ debugger_height < <(geometry_of "$debugger")
  for phase in intercepting raw; do
    if [ "$phase" = raw ]; then
      click_in "$debugger" "$capture_x" 24 # "Stop Capture"
      click_in "$debugger" 46 "$((debugger_height - 29))" # "Clear"
      xdotool windowactivate --sync "$config"
      click_in "$config" 30 28 # the interception switch
      sleep 0.4
      xdotool windowactivate --sync "$debugger"
    fi
    click_in "$debugger" "$capture_x" 24 # "Start Capture"
    sleep 0.3
    xdotool key a shift+k XF86AudioRaiseVolume
    sleep 0.6
    shoot "debugger-$phase" "$debugger"
  done
  click_in "$debugger" "$capture_x" 24 # "Stop Capture"
  xdotool windowactivate --sync "$config"
  quit_app
}

f18_list() {
  f18_mappings
  launch
  open_configuration
  shoot mapping-list-f18 "$config"
  quit_app
}

empty_list() {
  no_mappings
  launch
  open_configuration
  shoot empty-state "$config"
  quit_app
}

long_list() {
  long_mappings
  launch
  open_configuration
  shoot mapping-list-long "$config"
  quit_app
}

# The alerts. Each is the only window of the program titled "Velmora" that is wider than the
# tray icon (the configuration window is not open in these runs).
shoot_alert() { # shoot_alert NAME: waits for the alert, takes it, and leaves its id in $alert
  wait_for 20 window_named Velmora >/dev/null || fail "no $1: $(cat "$work/velmora.txt")"
  alert=$(window_named Velmora)
  sleep 0.6
  shoot "$1" "$alert"
}

# The simulated session without the permission: the permission alert, answered "Later".
permission_alert() {
  no_mappings
  VELMORA_SIM_UNTRUSTED=1 "$bin/velmora" --simulated -style "$style" >"$work/velmora.txt" 2>&1 &
  app=$!
  shoot_alert permission-alert
  xdotool windowactivate --sync "$alert" key Escape
  quit_app
}

# The device session where it may not open the keyboards: its alert, with the udev rule. Where
# this machine's keyboards are open to it, the session would take them: the alert is left out.
device_alert() {
  local node
  for node in /dev/uinput /dev/input/event*; do
    if [ -e "$node" ] && { [ -r "$node" ] || [ -w "$node" ]; }; then
      echo "screenshots: the keyboards are open to the device session here; no device alert" >&2
      return 0
    fi
  done
  no_mappings
  env -u VELMORA_SESSION "$bin/velmora" -style "$style" >"$work/velmora.txt" 2>&1 &
  app=$!
  shoot_alert device-access-alert
  xdotool windowactivate --sync "$alert" key Return
  quit_app
}

# The update alert; "Download" on a desktop without a web browser, and the alert that says so.
update_alert() {
  env -u BROWSER -u DEFAULT_BROWSER -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION PATH=/nonexistent \
    "$bin/velmora-alert-preview" -style "$style" >"$work/velmora.txt" 2>&1 &
  local preview=$! first
  shoot_alert update-alert
  first=$alert
  xdotool windowactivate --sync "$first" key Return
  wait_for 10 another_alert "$first" || fail "no alert for the missing browser"
  shoot_alert no-browser-alert
  xdotool windowactivate --sync "$alert" key Escape
  wait "$preview" || true
  if grep -q "Unable to detect a web browser" "$work/velmora.txt"; then
    fail "Qt's line about the browser was printed"
  fi
}
another_alert() { local id; id=$(window_named Velmora) && [ "$id" != "$1" ]; }

# At the desktop's scale: the list, then the add sheet with the target's picker.
hidpi() {
  local tag sheet
  tag=hidpi-$(echo "$scale" | tr . _)x
  everyday_mappings
  launch
  open_configuration
  shoot "mapping-list-$tag" "$config"
  click_in "$config" "$(($(own_width "$config") - 60))" 28
  wait_for 10 window_named "New Mapping" >/dev/null || fail "no add sheet"
  sheet=$(window_named "New Mapping")
  sleep 0.6
  click_in "$sheet" "$(($(own_width "$sheet") - 151))" 231 # the target's "Pick..."
  sleep 0.8
  shoot "key-picker-$tag" $(program_windows)
  xdotool key Escape
  sleep 0.3
  xdotool key Escape
  quit_app
}

for appearance in light dark; do
  if [ "$appearance" = light ]; then style=Adwaita; else style=Adwaita-Dark; fi
  start_desktop "$appearance"
  mapping_lists
  f18_list
  empty_list
  long_list
  permission_alert
  device_alert
  update_alert
  stop_desktop
done

appearance=light style=Adwaita
for scale in 1.5 2; do
  start_desktop light "$scale"
  hidpi
  stop_desktop
done
