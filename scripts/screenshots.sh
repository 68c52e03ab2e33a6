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

source scripts/private-session.sh
private_session

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x640x24 >/dev/null 2>&1 &
export DISPLAY=$display
sleep 1
trayer --edge top --align right --widthtype request --height 28 --tint 0x2b2b2b \
  --transparent true --alpha 0 >/dev/null 2>&1 &
sleep 0.5

# Three mappings, so the header counts them.
scripts/mapping-document.py 3 --ini >"$XDG_CONFIG_HOME/Velmora/com.user.Velmora.ini"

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
