#!/usr/bin/env bash
# Renders resources/macos/Velmora.svg into the application icon resources/macos/Velmora.icns
# (PNG images at the sizes the icon format names) and into the Linux desktop's icons,
# packaging/linux/icons/SIZE.png (the hicolor theme's usual sizes). Needs rsvg-convert (Debian:
# librsvg2-bin). The results are kept in the repository, so a build needs neither tool.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for size in 16 32 64 128 256 512 1024; do
  rsvg-convert -w "$size" -h "$size" resources/macos/Velmora.svg -o "$work/$size.png"
done
python3 - "$work" resources/macos/Velmora.icns <<'PY'
import pathlib, struct, sys
work, target = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
# Icon element types and the PNG each holds (1x and 2x sizes).
elements = [("icp4", 16), ("icp5", 32), ("icp6", 64), ("ic07", 128), ("ic08", 256),
            ("ic09", 512), ("ic10", 1024), ("ic11", 32), ("ic12", 64), ("ic13", 256),
            ("ic14", 512)]
body = b"".join(kind.encode() + struct.pack(">I", 8 + len(png)) + png
                for kind, png in ((k, (work / f"{s}.png").read_bytes()) for k, s in elements))
target.write_bytes(b"icns" + struct.pack(">I", 8 + len(body)) + body)
PY
echo "wrote resources/macos/Velmora.icns"
mkdir -p packaging/linux/icons
for size in 16 22 24 32 48 64 128 256 512; do
  rsvg-convert -w "$size" -h "$size" resources/macos/Velmora.svg -o "packaging/linux/icons/$size.png"
done
echo "wrote packaging/linux/icons"
