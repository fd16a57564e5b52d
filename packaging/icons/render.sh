#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the PNG sizes of the application icon from md2conv.svg.
# The PNGs are committed; run this again after changing the SVG.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
if ! command -v rsvg-convert >/dev/null; then
  source ../../scripts/setup.sh
  md2conv_install_packages librsvg2-bin
fi
for size in 16 32 48 256; do
  rsvg-convert --width "$size" --height "$size" --format png \
    --output "md2conv-$size.png" md2conv.svg
done
