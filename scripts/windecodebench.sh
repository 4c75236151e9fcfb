#!/usr/bin/env bash
# The Windows build's decoders under Wine against the Linux build's, whole process against whole
# process: build-windows/bench/rkdecode.exe beside build/bench/rkdecode on the same JPEG and PNG
# pictures (4000 x 3000, made here by netpbm and cjpeg). Reports the best wall time of several runs
# of each side and their ratio (Windows / Linux); the start-up line times both sides on a file
# they refuse, which tells Wine's own start of a program from the decode. Then both builds decode
# every picture made here (JPEG, damaged JPEGs among them, PNG, TIFF) and every one the suite
# holds (tests/jpeg2000/data), and the files whose pixels differ are listed (rkdecode -s).
# Wine runs in a prefix of this run's own, its server kept running between the programs and
# stopped, with the prefix removed, at the end. Other load on the machine makes wall times
# unreliable: run it on a quiet one.
# Usage: scripts/windecodebench.sh [runs]   (builds both; needs netpbm and libjpeg-turbo-progs)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
"$top/scripts/setup.sh" "$top/build"
"$top/scripts/build-windows.sh" >/dev/null
linux=$top/build/bench/rkdecode
windows=$top/build-windows/bench/rkdecode.exe
dir=$(mktemp -d "${TMPDIR:-/tmp}/windecodebench.XXXXXX")
export WINEPREFIX=$dir/prefix HOME=$dir/home WINEDEBUG=-all WINEARCH=win64
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
trap 'wineserver -k 2>/dev/null || :; rm -rf "$dir"' EXIT
# Our Linux decoder runs in an emulated machine of this run's; Wine's server folders go into this
# run's temporary folder.
export RKWIN_ROOT=$dir/machine TMPDIR=$dir/tmp
mkdir -p "$HOME" "$TMPDIR"
wineboot -i >/dev/null 2>&1 || true
wineserver -w
[ -f "$WINEPREFIX/system.reg" ] || { echo "could not make the Wine prefix $WINEPREFIX" >&2; exit 1; }
wineserver -p
. "$top/scripts/wine-retry.sh"

cd "$dir"
ppmpat -anticamo 4000 3000 > big.ppm 2>/dev/null
cjpeg -quality 90 big.ppm > big.jpg
cjpeg -quality 90 -progressive big.ppm > progressive.jpg
ppmtopgm big.ppm | cjpeg -quality 90 > grey.jpg
pnmtopng big.ppm > big.png 2>/dev/null
pnmtopng -interlace big.ppm > interlaced.png 2>/dev/null
printf 'not a picture' > none.bmp

. "$top/scripts/measure.sh"

printf '%-16s %9s %9s %7s %10s %10s\n' file windows_s linux_s ratio windows_KB linux_KB
for file in none.bmp big.jpg progressive.jpg grey.jpg big.png interlaced.png; do
  read -r ws wm <<< "$(measure wine "$windows" "$file")"
  read -r ls lm <<< "$(measure "$linux" "$file")"
  F=$file WS=$ws LS=$ls WM=$wm LM=$lm awk 'BEGIN {
    printf "%-16s %9.3f %9.3f %6.2fx %10d %10d\n", ENVIRON["F"], ENVIRON["WS"], ENVIRON["LS"],
      ENVIRON["WS"] / ENVIRON["LS"], ENVIRON["WM"], ENVIRON["LM"] }'
done

# Pixels of both builds: small pictures of each kind, and JPEGs cut short or with a byte changed.
mkdir pixels
ppmpat -gingham3 301 203 > pixels/gingham.ppm 2>/dev/null
pamscale -xsize 301 -ysize 203 big.ppm > pixels/camo.ppm 2>/dev/null
for name in camo gingham; do
  p=pixels/$name
  cjpeg -quality 85 "$p.ppm" > "$p.jpg"
  cjpeg -quality 85 -progressive "$p.ppm" > "$p-progressive.jpg"
  ppmtopgm "$p.ppm" | cjpeg -quality 85 > "$p-grey.jpg"
  pnmtopng "$p.ppm" > "$p.png" 2>/dev/null
  pnmtopng -interlace "$p.ppm" > "$p-interlaced.png" 2>/dev/null
  for tiff in "" -lzw -flate -packbits; do pnmtotiff $tiff "$p.ppm" > "$p$tiff.tif" 2>/dev/null; done
  ppmtopgm "$p.ppm" | pgmtopbm 2>/dev/null | pnmtotiff -g4 > "$p-g4.tif" 2>/dev/null
  for jpeg in "$p.jpg" "$p-progressive.jpg" "$p-grey.jpg"; do
    size=$(stat -c %s "$jpeg")
    for part in 3 5 7; do
      head -c $((size * part / 10)) "$jpeg" > "${jpeg%.jpg}-cut$part.jpg"
      cp "$jpeg" "${jpeg%.jpg}-byte$part.jpg"
      printf '\x5a' | dd of="${jpeg%.jpg}-byte$part.jpg" bs=1 seek=$((size * part / 10)) conv=notrunc 2>/dev/null
    done
  done
  rm "$p.ppm"
done
cp "$top"/tests/jpeg2000/data/* pixels/
total=0
differ=()
for file in pixels/*; do
  total=$((total + 1))
  w=$(wine_retry wine "$windows" "$file" -s 2>/dev/null | tr -d '\r' || echo refused)
  l=$("$linux" "$file" -s 2>/dev/null || echo refused)
  [ "$w" = "$l" ] || differ+=("${file#pixels/} (windows: $w, linux: $l)")
done
echo "pixels: ${#differ[@]} of $total files differ between the two builds"
for line in "${differ[@]}"; do echo "  $line"; done
