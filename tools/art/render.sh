#!/bin/sh
# Renders one SVG into the picture format the game loads.
#   render.sh png|jpg|gif SVG OUT [MATTE]
# png: straight alpha. jpg: opaque, baseline, quality 92. gif: edges
# blended onto MATTE (the colour the picture is shown on), pixels under 30%
# cover become the transparent index.
set -eu
RSVG=${RSVG_CONVERT:-rsvg-convert}
CONVERT=/usr/bin/convert
if [ $# -lt 3 ]; then
  echo "usage: render.sh png|jpg|gif SVG OUT [MATTE]" >&2
  exit 2
fi
fmt=$1 svg=$2 out=$3 matte=${4:-#000000}
tmp="$out.tmp.png"
trap 'rm -f "$tmp"' EXIT
"$RSVG" --format=png -o "$tmp" "$svg"
case "$fmt" in
  png) "$CONVERT" "$tmp" -strip -define png:color-type=6 "PNG32:$out.tmp" ;;
  jpg) "$CONVERT" "$tmp" -background black -alpha remove -alpha off -strip \
         -interlace none -sampling-factor 2x2 -quality 92 "JPEG:$out.tmp" ;;
  gif) "$CONVERT" "$tmp" \( -clone 0 -background "$matte" -alpha remove -alpha off \) \
         \( -clone 0 -alpha extract -threshold 30% \) -delete 0 \
         -compose CopyOpacity -composite -strip -colors 128 "GIF:$out.tmp" ;;
  *) echo "render.sh: unknown format $fmt" >&2; exit 2 ;;
esac
mv -f "$out.tmp" "$out"
