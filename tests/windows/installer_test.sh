#!/usr/bin/env bash
# The installer under Wine, silently as a software distribution tool runs
# it: the programs and their DLLs in Program Files, the Start-menu entry,
# nvq-hx08-update found on the PATH by a new command prompt (it prints its
# version), and the uninstaller taking all of it away again, PATH included.
#   installer_test.sh SETUP.EXE VERSION        (WINEPREFIX set)
set -euo pipefail
setup=$1 version=$2
: "${WINEPREFIX:?}"
dir="$WINEPREFIX/drive_c/Program Files/NVQ-HX08"
path_value() {
  wine reg query 'HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment' /v Path |
    tr -d '\r' | sed -n 's/^ *Path *REG_[A-Z_]* *//p'
}
fail() { echo "installer_test: $*" >&2; exit 1; }

path_before=$(path_value)
wine "$setup" /S
for file in nvq-hx08.exe nvq-hx08-update.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll \
  platforms/qwindows.dll styles/qwindowsvistastyle.dll uninstall.exe; do
  [ -f "$dir/$file" ] || fail "$file was not installed"
done
find "$WINEPREFIX/drive_c/ProgramData" -name 'NVQ-HX08.lnk' | grep -q . || fail "no Start-menu entry"
[ "$(path_value)" = "$path_before;C:\\Program Files\\NVQ-HX08" ] || fail "PATH is $(path_value)"
printed=$(wine cmd /c nvq-hx08-update --version | tr -d '\r')
[ "$printed" = "nvq-hx08-update $version" ] || fail "nvq-hx08-update --version on the PATH printed: $printed"

# _?= keeps the uninstaller in place (it cannot remove itself then) and
# makes the call wait for it.
wine "$dir/uninstall.exe" /S '_?=C:\Program' 'Files\NVQ-HX08'
rm -f "$dir/uninstall.exe"
rmdir "$dir" || fail "files were left: $(ls "$dir")"
[ "$(path_value)" = "$path_before" ] || fail "PATH after the uninstall is $(path_value)"
! find "$WINEPREFIX/drive_c/ProgramData" -name 'NVQ-HX08.lnk' | grep -q . || fail "the Start-menu entry was left"
echo "installer_test: installed, on the PATH, removed" >&2
