#!/usr/bin/env bash
# Takes the README's screenshots into docs/screenshots:
#  - the status item's menu, from the real program on a virtual display with a tray host;
#  - the windows in their typical states, light and dark, rendered off screen by
#    velmora-screenshots from a demonstration engine.
# Needs a build (cmake --preset default && cmake --build --preset default) and, beyond
# scripts/install-deps.sh, ImageMagick and an emoji font: apt-get install imagemagick
# fonts-noto-color-emoji.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/default/bin}
out=docs/screenshots
mkdir -p "$out"

"$bin/velmora-screenshots" "$out" >/dev/null

work=$(mktemp -d)
cleanup() {
  kill $(jobs -p) 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run"
export VELMORA_HID_STATE="$work/hid-state.json"
unset VELMORA_SIM_UNTRUSTED VELMORA_HIDUTIL_FAIL

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x640x24 >/dev/null 2>&1 &
export DISPLAY=$display
sleep 1
trayer --edge top --align right --widthtype request --height 28 --tint 0x2b2b2b \
  --transparent true --alpha 0 >/dev/null 2>&1 &
sleep 0.5

# Three mappings, two of them enabled, so the header counts.
mkdir -p "$XDG_CONFIG_HOME/Velmora"
mapping() { # id source-member target-member enabled
  printf '{\\"id\\":\\"%s\\",\\"sourceKey\\":%s,\\"targetAction\\":%s,\\"isEnabled\\":%s}' "$@"
}
list="[$(mapping 0E8A6F1C-3B52-4D9A-9F0B-6A1D2C3E4F51 '{\"regular\":{\"_0\":57}}' '{\"key\":{\"_0\":53}}' true),$(mapping 0E8A6F1C-3B52-4D9A-9F0B-6A1D2C3E4F52 '{\"regular\":{\"_0\":0}}' '{\"block\":{}}' true),$(mapping 0E8A6F1C-3B52-4D9A-9F0B-6A1D2C3E4F53 '{\"system\":{\"_0\":0}}' '{\"block\":{}}' false)]"
printf '[General]\nVelmora.Mappings="@ByteArray(%s)"\n' "$list" >"$XDG_CONFIG_HOME/Velmora/com.user.Velmora.ini"

"$bin/velmora" >"$work/velmora.txt" 2>&1 &
for _ in $(seq 50); do grep -q "Event tap started" "$work/velmora.txt" && break; sleep 0.1; done
sleep 1

# The tray icon is the program's small window; a click opens the menu under the pointer.
icon=""
for id in $(xdotool search --onlyvisible --class velmora); do
  eval "$(xdotool getwindowgeometry --shell "$id")"
  if [ "$WIDTH" -le 48 ]; then icon=$id; fi
done
[ -n "$icon" ] || { echo "no tray icon found"; exit 1; }
xdotool mousemove --window "$icon" 10 10 click 1
sleep 1
menu=""
for id in $(xdotool search --onlyvisible --class velmora); do
  eval "$(xdotool getwindowgeometry --shell "$id")"
  if [ "$WIDTH" -gt 48 ]; then menu=$id; mx=$X; my=$Y; mw=$WIDTH; mh=$HEIGHT; fi
done
[ -n "$menu" ] || { echo "the menu did not open"; exit 1; }
# The menu with the tray above it.
top=0
import -window root -crop "$((mw + 40))x$((my + mh + 20 - top))+$((mx - 20))+$top" +repage \
  "$out/status-menu.png"
echo "$out/status-menu.png"
ls "$out"
