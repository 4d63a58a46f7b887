#!/bin/sh
# Makes screenshots/main-window.png, the picture the software-centre metadata shows: the main
# window, 1024 x 640 without its frame, on a small sample collection, taken on a virtual
# screen under openbox with ImageMagick's import. The committed picture was made this way.
#   desktop/make-screenshot.sh [BUILD_DIR [DISPLAY_NUMBER]]
# BUILD_DIR holds the built program (default: build); the virtual screen is :99 unless named.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
display=":${2:-99}"
scratch=$(mktemp -d)
pids=""
finish() {
  for pid in $pids; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap finish EXIT INT TERM

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids="$! $pids"
export DISPLAY="$display" XDG_CONFIG_HOME="$scratch/config" QT_QPA_PLATFORM=xcb
tries=0
until xdotool getdisplaygeometry >/dev/null 2>&1; do
  tries=$((tries + 1))
  [ "$tries" -lt 50 ] || { echo "make-screenshot: $display did not start" >&2; exit 1; }
  sleep 0.2
done
openbox >/dev/null 2>&1 &
pids="$! $pids"

# The main window of a program started in the background, once it shows.
main_window() {
  xdotool search --sync --onlyvisible --name '^Quillbury Coins 97 \(MASTER\)$' | head -n 1
}

# No tip window over the picture.
mkdir -p "$XDG_CONFIG_HOME/quillbury"
printf '[Misc]\nShow Tips=No\n' >"$XDG_CONFIG_HOME/quillbury/VOVIVUZ.INI"

# The first start makes the empty collection; the sample coins go in while the program is closed.
"$build/src/app/quillbury" --home "$scratch/home" &
program=$!
window=$(main_window)
xdotool windowactivate --sync "$window" key alt+F4
wait "$program"
"$build/tools/quillbury-dbf" append "$scratch/home/MASTER.DBF" >/dev/null <<'COINS'
"Canada","25 Cents","1967","Uncirculated","","4.50","12.00","0.00","Centennial","Bobcat, centennial issue","2021-03-14","","1","","","No","","","",""
"Canada","1 Dollar","1935","Very Fine","","38.00","55.00","0.00","Silver","Jubilee voyageur dollar","2019-07-02","","1","","","No","","","",""
"United States","5 Cents","1937","Extremely Fine","D","22.00","30.00","0.00","Buffalo","Buffalo nickel","2018-05-20","","2","","","No","","","",""
"United States","1 Dollar","1921","About Unc.","S","41.00","48.00","0.00","Silver","Morgan dollar","2020-11-09","","1","","","No","","","",""
"United States","10 Cents","1916","Fine","D","0.00","0.00","0.00","Mercury","Mercury dime, key date","","","0","","","Yes","","","",""
"Mexico","8 Reales","1798","Very Fine","Mo","120.00","160.00","0.00","Colonial","Charles IV pillar type","2017-09-16","","1","","","No","","","",""
"Mexico","50 Pesos","1947","Uncirculated","","1450.00","1900.00","0.00","Gold","Centenario","2022-01-28","","1","","","No","","","",""
"Great Britain","1 Penny","1860","Good","","3.00","4.00","0.00","Bronze","Victoria bun head","2016-04-03","","3","","","No","","","",""
"Great Britain","1 Crown","1951","Proof","","9.00","14.00","0.00","Festival","Festival of Britain","2021-06-11","","1","","","No","","","",""
"France","5 Francs","1874","Very Fine","A","26.00","33.00","0.00","Silver","Hercules group","2019-02-23","","1","","","No","","","",""
"Germany","5 Mark","1936","Extremely Fine","A","18.00","25.00","0.00","Silver","","2020-08-30","","1","","","No","","","",""
"Switzerland","20 Francs","1935","Uncirculated","B","410.00","455.00","0.00","Gold","Vreneli","2023-03-05","","1","","","No","","","",""
"Australia","1 Penny","1930","Fine","","0.00","0.00","0.00","Bronze","Rare year","","","0","","","Yes","","","",""
"Japan","100 Yen","1964","Uncirculated","","6.00","9.00","0.00","Olympics","Tokyo Olympic Games","2018-10-10","","2","","","No","","","",""
COINS

"$build/src/app/quillbury" --home "$scratch/home" &
program=$!
window=$(main_window)
xdotool windowsize --sync "$window" 1024 640 windowmove --sync "$window" 0 0
xdotool windowactivate --sync "$window"
sleep 1
# A palette of 256 colours keeps the file small; the window has far fewer.
import -window "$window" -strip PNG8:"$here/screenshots/main-window.png"
xdotool windowactivate --sync "$window" key alt+F4
wait "$program"
echo "made $here/screenshots/main-window.png"
