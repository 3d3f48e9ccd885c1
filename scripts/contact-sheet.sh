#!/usr/bin/env bash
# Contact sheets of the game's pictures, for looking at the art as a whole.
#
#   scripts/contact-sheet.sh [BUILD_DIR]     (default: build)
#
# Writes into BUILD_DIR/art/:
#   pictures.png        every picture with its name and size
#   screen-title.png    the title screen with the menu open
#   screen-play.png     a game being played
#   screen-pause.png    paused, with the info panel beside it (two halves)
#   screen-options.png  the options panel over the title screen
#   screen-scores.png   the high-score table
#   screen-states.png   game over, level complete, bonus stage, time up
# Every picture is put where the asset list's layout numbers place it, so
# the composites also check the layout. Needs a finished asset build.
set -euo pipefail

BUILD=${1:-build}
ART=$BUILD/gen/art
DAT=$BUILD/gen/datfile
OUT=$BUILD/art
CONVERT=/usr/bin/convert
MONTAGE=/usr/bin/montage
FONT=/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf
FONTB=/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf

if [ ! -f "$DAT" ] || [ ! -f "$ART/background.jpg" ]; then
  echo "contact-sheet: no asset build in $BUILD (run: cmake --build $BUILD --target quadrill_assets)" >&2
  exit 1
fi
mkdir -p "$OUT"

# ---- the layout numbers: third section of the asset list ----------------
# Comments run from ";" to the end of the line; quoted texts may hold spaces.
mapfile -t TOKENS < <(tr -d '\r' < "$DAT" | awk '
  { line = $0; out = ""; inq = 0
    for (i = 1; i <= length(line); i++) {
      c = substr(line, i, 1)
      if (inq) { if (c == "\"") { print "S:" out; out = ""; inq = 0 } else out = out c; continue }
      if (c == ";") break
      if (c == "\"") { if (out != "") print "W:" out; out = ""; inq = 1; continue }
      if (c == " " || c == "\t") { if (out != "") print "W:" out; out = ""; continue }
      out = out c
    }
    if (out != "") print "W:" out
  }')
pos=0
next_tok() { TOK=${TOKENS[$pos]#?:}; pos=$((pos + 1)); }
next_tok; n=$TOK; pos=$((pos + n))      # images
next_tok; n=$TOK; pos=$((pos + n))      # sounds
next_tok; n=$TOK
L=()
for ((i = 0; i < n; i++)); do next_tok; L+=("$TOK"); done
next_tok; n=$TOK
TEXT=()
for ((i = 0; i < n; i++)); do next_tok; TEXT+=("$TOK"); done

CELL=${L[2]}; ROWS=${L[7]}; COLS=${L[8]}
LEFT=${L[0]}; ROW0=${L[1]}
TOP=$((ROW0 - (ROWS - 1) * CELL + 1))
BOTTOM=$((ROW0 + CELL - 1))
BW=$((COLS * CELL)); BH=$((BOTTOM - TOP))

# ---- building blocks for the composites -----------------------------------
ARGS=()
# put PICTURE X Y [FRAME_W FRAME_H FRAME_X FRAME_Y]
put() {
  local pic=$ART/$1 x=$2 y=$3
  if [ $# -gt 3 ]; then
    ARGS+=( \( "$pic" -crop "$4x$5+$6+$7" +repage \) -geometry "+$x+$y" -composite )
  else
    ARGS+=( "$pic" -geometry "+$x+$y" -composite )
  fi
}
# frame of a one-column sheet
putframe() {  # PICTURE X Y FRAME FRAMES
  local h w
  h=$(( $(/usr/bin/identify -format %h "$ART/$1") / $5 ))
  w=$(/usr/bin/identify -format %w "$ART/$1")
  put "$1" "$2" "$3" "$w" "$h" 0 $(($4 * h))
}
# A number drawn as the game draws it: 15 glyphs, comma after every three
# digits (half a glyph wide). ALIGN 0 left, 1 centre, 2 right.
putnumber() {  # PICTURE VALUE X Y ALIGN
  local pic=$1 v=$2 x=$3 y=$4 align=$5 gw gh digits halves W R count d
  gw=$(( $(/usr/bin/identify -format %w "$ART/$pic") / 15 ))
  gh=$(/usr/bin/identify -format %h "$ART/$pic")
  digits=${#v}; halves=$((2 * digits)); halves=$((halves + (halves - 2) / 6))
  W=$((halves * gw / 2))
  case $align in 0) R=$((x + W)) ;; 1) R=$((x + W / 2)) ;; *) R=$x ;; esac
  count=0
  for ((i = digits - 1; i >= 0; i--)); do
    d=${v:$i:1}
    R=$((R - gw)); put "$pic" $R "$y" $gw "$gh" $(((d + 5) * gw)) 0
    count=$((count + 1))
    if ((count % 3 == 0 && i > 0)); then
      R=$((R - gw / 2)); put "$pic" $R "$y" $((gw / 2)) "$gh" $((3 * gw)) 0
    fi
  done
}
# text as the game's TextSprite places it: y is the bottom of the text
puttext() {  # X Y SIZE COLOUR TEXT [bold] [centre]
  local f=$FONT g=NorthWest
  [ "${6:-}" = bold ] && f=$FONTB
  ARGS+=( -font "$f" -pointsize "$3" -fill black -stroke none )
  if [ "${7:-}" = centre ]; then
    ARGS+=( -gravity North -annotate "$(printf '%+d%+d' $(( $1 - 320 + 1 )) $(( $2 - $3 * 4 / 3 + 1 )))" "$5" )
    ARGS+=( -fill "$4" -annotate "$(printf '%+d%+d' $(( $1 - 320 )) $(( $2 - $3 * 4 / 3 )))" "$5" -gravity NorthWest )
  else
    ARGS+=( -gravity $g -annotate "+$(( $1 + 1 ))+$(( $2 - $3 * 4 / 3 + 1 ))" "$5" )
    ARGS+=( -fill "$4" -annotate "+$1+$(( $2 - $3 * 4 / 3 ))" "$5" )
  fi
}

# A board filled from row 1 to row FILL-1, with a few specials, and COUNT
# blocks in the incoming row. Deterministic, so sheets compare across runs.
RANDOM=7
putboard() {  # FILL INCOMING COLOURS
  put board.jpg "$LEFT" "$TOP"
  local r c f
  for ((r = 0; r < $1; r++)); do
    for ((c = 0; c < COLS; c++)); do
      if ((r == 0 && c >= $2)); then continue; fi
      f=$((RANDOM % $3))
      if ((RANDOM % 40 == 0)); then f=$((4 + 2 * (RANDOM % 4) + RANDOM % 2)); fi
      if ((RANDOM % 70 == 0)); then f=$((12 + RANDOM % 2)); fi
      put blocks.png $((LEFT + c * CELL)) $((ROW0 - r * CELL)) "$CELL" "$CELL" 0 $((f * CELL))
    done
  done
  put incoming.png "$LEFT" "$ROW0"
}
putdisplays() {  # SCORE LEVEL ROWS
  putnumber digits.gif "$1" "${L[3]}" "${L[4]}" 2
  putnumber digits.gif "$2" "${L[3]}" "${L[5]}" 2
  putnumber digits.gif "$3" "${L[3]}" "${L[6]}" 2
}
# BUTTON: 0 hidden, 1 normal, 2 hovered
putbutton() {  # PICTURE L-INDEX STATE [FRAME-PAIR FRAMES]
  local pair=${4:-0} frames=${5:-2}
  (($3 == 0)) && return 0
  putframe "$1" "${L[$2]}" "${L[$(($2 + 1))]}" $((2 * pair + $3 - 1)) "$frames"
}
putside() {  # PLAYPAIR PLAYSTATE INFO OPTIONS MENU WEB
  putbutton btn_play.png 21 "$2" "$1" 6
  putbutton btn_info.png 25 "$3"
  putbutton btn_options.png 23 "$4"
  putbutton btn_menu.png 27 "$5"
  ((${L[17]} != 0)) && putbutton btn_web.png 29 "$6"
  return 0
}
render() {  # NAME
  "$CONVERT" "$ART/background.jpg" "${ARGS[@]}" -flatten "$OUT/$1"
  ARGS=()
}

# ---- the sheets -------------------------------------------------------------
"$MONTAGE" -font "$FONT" -pointsize 11 -background '#5a5a5a' -fill white \
  -label '%t  %wx%h' -geometry '+8+8' -tile 7x \
  $(ls "$ART"/*.png "$ART"/*.gif "$ART"/*.jpg | grep -v -E '/(background|board|info)\.') \
  "$OUT/pictures-small.png"
"$MONTAGE" -font "$FONT" -pointsize 11 -background '#5a5a5a' -fill white \
  -label '%t  %wx%h' -geometry '+8+8' -tile 3x \
  "$ART/background.jpg" "$ART/board.jpg" "$ART/info.jpg" "$OUT/pictures-large.png"
"$CONVERT" "$OUT/pictures-large.png" "$OUT/pictures-small.png" -background '#5a5a5a' -append "$OUT/pictures.png"
rm -f "$OUT/pictures-small.png" "$OUT/pictures-large.png"

# title screen: decorative full board, menu open, start hovered
putboard "$ROWS" 0 4
putdisplays 0 1 30
putside 0 1 1 1 1 1
put menu.png "${L[31]}" "${L[32]}"
putbutton btn_continue.png 35 2
putbutton btn_quit.png 33 1
render screen-title.png

# play: a half-filled board, incoming row half full, a floating number
putboard 9 6 3
putdisplays 1234567 3 17
putside 1 1 1 2 1 1
putnumber digits_big.png 484 200 230 1
render screen-play.png

# paused (board hidden, pause picture) | info panel over the title board
put pause.png "${L[15]}" "${L[16]}"
putdisplays 52310 5 9
putside 2 1 1 1 1 1
render screen-pause-a.png
putboard "$ROWS" 0 4
put info.jpg "${L[39]}" "${L[40]}"
putdisplays 0 1 30
putside 0 1 2 1 1 1
render screen-pause-b.png
"$CONVERT" "$OUT/screen-pause-a.png" "$OUT/screen-pause-b.png" +append "$OUT/screen-pause.png"
rm -f "$OUT/screen-pause-a.png" "$OUT/screen-pause-b.png"

# options panel: knobs at 255 (effects) and 120 (music), level 4 selected,
# full-screen mark on, close button hovered
putboard "$ROWS" 0 4
putdisplays 0 1 30
putside 0 1 1 1 1 1
OX=${L[41]}; OY=${L[42]}
put opt_panel.png "$OX" "$OY"
putframe opt_close.png $((OX + L[49])) $((OY + L[50])) 1 2
putframe opt_highscores.png $((OX + L[51])) $((OY + L[52])) 0 2
put opt_fullscreen.png $((OX + L[53])) $((OY + L[54]))
put opt_knob.png $((OX + 255 + L[63])) $((OY + 128))
put opt_knob.png $((OX + 120 + L[65])) $((OY + 167))
LW=$(( $(/usr/bin/identify -format %w "$ART/opt_levels.png") / 3 ))
LH=$(( $(/usr/bin/identify -format %h "$ART/opt_levels.png") / 2 ))
for i in 0 1 2; do
  row=0; ((i == 1)) && row=1
  put opt_levels.png $((OX + L[55 + 2 * i])) $((OY + L[56 + 2 * i])) "$LW" "$LH" $((i * LW)) $((row * LH))
done
puttext $((OX + L[61])) $((OY + L[62])) 12 white "${TEXT[7]}" plain centre
render screen-options.png

# high-score table over the board's place
ARGS+=( -fill '#212121' -draw "rectangle $LEFT,$TOP $((LEFT + BW - 1)),$((TOP + BH - 1))" )
TW=$(/usr/bin/identify -format %w "$ART/hs_title.png"); TH=$(/usr/bin/identify -format %h "$ART/hs_title.png")
put hs_title.png $((LEFT + (BW - TW) / 2)) $((TOP + 10))
y0=$((TOP + TH + 40)); colw=105
c1=$((LEFT + (BW - 3 * colw) / 2 + colw / 2)); c2=$((c1 + colw)); c3=$((c2 + colw))
puttext $c1 $y0 14 white "${TEXT[2]}" bold centre
puttext $c2 $y0 14 white "${TEXT[3]}" bold centre
puttext $c3 $y0 14 white "${TEXT[4]}" bold centre
names=(Ann Boris Chloe Dev Ede Finn Gus Hal Ivy Jo)
scores=(912,400 640,210 402,115 220,870 118,300 90,025 48,600 21,300 9,870 3,120)
for i in 0 1 2 3 4 5 6 7 8 9; do
  y=$((y0 + 20 + 16 * i)); col=white; w=plain
  ((i == 2)) && { col=yellow; w=bold; }
  puttext $c1 $y 12 $col "${names[$i]}" $w centre
  puttext $c2 $y 12 $col $((12 - i)) $w centre
  puttext $c3 $y 12 $col "${scores[$i]}" $w centre
done
RW=$(/usr/bin/identify -format %w "$ART/hs_reset.png"); RH=$(( $(/usr/bin/identify -format %h "$ART/hs_reset.png") / 2 ))
putframe hs_reset.png $((LEFT + (BW - RW) / 2)) $((TOP + BH - RH - 10)) 0 2
putdisplays 402115 12 0
putside 0 1 1 1 1 1
render screen-scores-a.png
# name entry
ARGS+=( -fill '#212121' -draw "rectangle $LEFT,$TOP $((LEFT + BW - 1)),$((TOP + BH - 1))" )
put hs_title.png $((LEFT + (BW - TW) / 2)) $((TOP + 10))
y=$((TOP + TH + 20))
putnumber digits_big.png 402115 $((LEFT + BW / 2)) $y 1
puttext $((LEFT + BW / 2)) $((y + 32 + 44)) 14 white "${TEXT[5]}" plain centre
puttext $((LEFT + BW / 2)) $((y + 32 + 80)) 14 white "${TEXT[6]}" plain centre
puttext $((LEFT + BW / 2)) $((y + 32 + 150)) 36 white "CHLOE" bold centre
puttext $((LEFT + BW / 2)) $((y + 32 + 160)) 36 white "______" bold centre
putdisplays 402115 12 0
putside 0 1 1 1 1 1
render screen-scores-b.png
"$CONVERT" "$OUT/screen-scores-a.png" "$OUT/screen-scores-b.png" +append "$OUT/screen-scores.png"
rm -f "$OUT/screen-scores-a.png" "$OUT/screen-scores-b.png"

# state pictures: game over | level complete (sweep) | bonus intro | time up + board cleared
putboard 15 13 4
put gameover.png $((LEFT + L[11])) $((TOP + L[12]))
putdisplays 88120 7 12
putside 0 1 1 1 1 1
render s1.png
putboard 6 13 3
for ((r = 6; r < ROWS; r++)); do for ((c = 0; c < COLS; c++)); do
  put blocks.png $((LEFT + c * CELL)) $((ROW0 - r * CELL)) "$CELL" "$CELL" 0 $(((14 + (r + c) % 5) * CELL))
done; done
put levelcomplete.png $((LEFT + L[13])) $((TOP + L[14]))
putnumber digits_big.png 1100 $((LEFT + BW - 100)) $((BOTTOM - CELL * 9)) 1
putdisplays 240660 4 0
putside 1 1 1 1 1 1
render s2.png
put board.jpg "$LEFT" "$TOP"
put bonus_intro.png "${L[45]}" "${L[46]}"
put bonus_label.gif "${L[43]}" "${L[44]}"
putdisplays 240660 4 15
putside 1 1 1 1 1 1
render s3.png
putboard 5 0 4
put timeup.png "${L[47]}" "${L[48]}"
put cleared.png "${L[19]}" "${L[20]}"
putnumber digits_big.png 210000 200 275 1
put bonus_label.gif "${L[43]}" "${L[44]}"
putdisplays 250660 4 0
putside 1 1 1 1 1 1
render s4.png
"$CONVERT" \( "$OUT/s1.png" "$OUT/s2.png" +append \) \( "$OUT/s3.png" "$OUT/s4.png" +append \) -append "$OUT/screen-states.png"
rm -f "$OUT"/s[1-4].png

echo "contact-sheet: wrote $(ls "$OUT" | tr '\n' ' ')to $OUT"
