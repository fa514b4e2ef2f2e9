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
wine reg add 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v NvqSim /t REG_SZ /d COM7 /f >/dev/null 2>&1
shot=$(mktemp --suffix=.png)
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  wine "$1" >/dev/null 2>&1 &
  # The main window, then the port dialog of the start-up search.
  for _ in $(seq 90); do
    sleep 1
    [ "$(xwininfo -root -tree | grep -c "\"nvq-hx08.exe\"")" -ge 2 ] && break
  done
  sleep 3
  import -window root "$2"
  wineserver -k' _ "$exe" "$shot"
colours=$(identify -format '%k' "$shot")
if [ "$colours" -lt 16 ]; then
  echo "window_screenshot: the window was not drawn ($colours colours)" >&2
  exit 1
fi
mv "$shot" "$out"
echo "window_screenshot: $out" >&2
