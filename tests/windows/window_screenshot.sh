#!/usr/bin/env bash
# nvq-hx08.exe under Wine on a virtual display, with nvq-sim (a Linux
# program) as Wine's COM7 and in the registry's serial device map: waits for
# the window and its port dialog, saves a screenshot, and fails when the
# window did not come up or the picture is blank.
#   window_screenshot.sh NVQ-HX08.EXE NVQ-SIM OUT.PNG     (WINEPREFIX set)
set -euo pipefail
exe=$1 sim=$2 out=$3
: "${WINEPREFIX:?}"
coproc SIM { "$sim" --com 7 --quiet; }
trap 'kill "$SIM_PID" 2>/dev/null || true' EXIT
read -r _ port <&"${SIM[0]}"
ln -sfn "$port" "$WINEPREFIX/dosdevices/com7"
shot=$(mktemp --suffix=.png)
# Wine's desktop process belongs to the display of the first Wine program
# its server starts: every Wine program runs on the virtual display.
wineserver -k 2>/dev/null || true
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  wine reg add "HKLM\HARDWARE\DEVICEMAP\SERIALCOMM" /v NvqSim /t REG_SZ /d COM7 /f >/dev/null 2>&1
  wine "$1" >/dev/null 2>&1 &
  # The main window, then the port dialog of the start-up search, each by
  # its title (Wine makes hidden helper windows of the program first).
  for _ in $(seq 120); do
    sleep 1
    tree=$(LC_ALL=C.UTF-8 xwininfo -root -tree)
    grep -q "\"ファームウェアアップデート for NVQ-HX08" <<<"$tree" &&
      grep -q "\"シリアルポートのオープン\"" <<<"$tree" && break
  done
  sleep 5
  import -window root "$2"
  wineserver -k' _ "$exe" "$shot"
colours=$(identify -format '%k' "$shot")
if [ "$colours" -lt 16 ]; then
  echo "window_screenshot: the window was not drawn ($colours colours)" >&2
  exit 1
fi
# A picture that differs from the one there only by a caret's blink keeps
# the file as it is (a run leaves the tree clean).
if [ -f "$out" ]; then
  differing=$(compare -metric AE "$out" "$shot" null: 2>&1 || true)
  if [[ "$differing" =~ ^[0-9]+$ ]] && [ "$differing" -lt 500 ]; then
    rm -f "$shot"
    echo "window_screenshot: $out (unchanged but for $differing pixels)" >&2
    exit 0
  fi
fi
mv "$shot" "$out"
echo "window_screenshot: $out" >&2
