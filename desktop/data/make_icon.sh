#!/usr/bin/env bash
# Draws the window icon: an opaque magenta square with the word OLVENA in white across its middle,
# 256 x 256 pixels, 8-bit RGBA. Re-run after changing the artwork; the PNG is committed.
set -euo pipefail
cd "$(dirname "$0")"
convert -size 256x256 xc:'#E51E66' \
  -font /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf -pointsize 46 -fill white \
  -gravity center -annotate +0+0 'OLVENA' \
  -define png:color-type=6 -define png:bit-depth=8 -strip PNG32:icon.png
