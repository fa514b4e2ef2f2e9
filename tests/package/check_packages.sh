#!/usr/bin/env bash
# The Debian packages as a technician gets them: builds them with
# scripts/package, checks what each holds and what the headless front end
# depends on, unpacks them into a scratch folder and runs the programs from
# there: nvq-hx08-update --version, a whole update of nvq-sim, the desktop
# entry through desktop-file-validate, the AppStream metainfo through
# appstreamcli, and lintian (errors fail).
#   NVQ_SKIP_LINTIAN=1  leaves lintian out (a quick local run)
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
dist=${NVQ_DIST_DIR:-"$here/dist"}
export NVQ_DIST_DIR="$dist"

passed=0
failed=0
pass() {
  echo "package: ok   $*"
  passed=$((passed + 1))
}
fail() {
  echo "package: FAIL $*"
  failed=$((failed + 1))
}
check() {  # check "<what>" command...
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}
finish() {
  echo "package: ${passed} passed, ${failed} failed"
  [ "$failed" -eq 0 ]
  exit $?
}

start=$(date +%s)
if ! "$here/scripts/package"; then
  fail "scripts/package"
  finish
fi
echo "package: scripts/package took $(($(date +%s) - start)) s"

deb_of() { ls "$dist/$1"_*.deb 2>/dev/null | head -n 1; }
update_deb=$(deb_of nvq-hx08-update)
window_deb=$(deb_of nvq-hx08)
sim_deb=$(deb_of nvq-sim)
check "three packages in dist/" test "$(ls "$dist"/*.deb | wc -l)" -eq 3 -a -n "$update_deb" -a -n "$window_deb" -a -n "$sim_deb"
[ -n "$update_deb" ] && [ -n "$window_deb" ] && [ -n "$sim_deb" ] || finish

holds() {  # holds <deb> <path>...: every path is in the package
  local deb=$1 listing path
  shift
  listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
  for path in "$@"; do
    grep -qx "\./$path" <<<"$listing" || { echo "  $(basename "$deb") lacks $path"; return 1; }
  done
}
icons=()
for size in 16 24 32 48 64 128 256; do icons+=("usr/share/icons/hicolor/${size}x${size}/apps/nvq-hx08.png"); done
icons+=(usr/share/icons/hicolor/scalable/apps/nvq-hx08.svg)
doc_files() { echo "usr/share/doc/$1/copyright usr/share/doc/$1/changelog.gz usr/share/doc/$1/USAGE.md.gz"; }
metainfo=usr/share/metainfo/com.example.nvq_hx08.metainfo.xml
udev_rule=usr/lib/udev/rules.d/60-nvq-hx08.rules
check "nvq-hx08-update holds its program, manual page and guide" holds "$update_deb" \
  usr/bin/nvq-hx08-update usr/share/man/man1/nvq-hx08-update.1.gz $(doc_files nvq-hx08-update)
check "nvq-hx08 holds its program, manual page, desktop entry, icons, metainfo and udev rule" \
  holds "$window_deb" usr/bin/nvq-hx08 usr/share/man/man1/nvq-hx08.1.gz \
  usr/share/applications/nvq-hx08.desktop "${icons[@]}" $(doc_files nvq-hx08) \
  usr/share/doc/nvq-hx08/screenshots/port-dialog.png "$metainfo" "$udev_rule"
check "nvq-sim holds its program and manual page" holds "$sim_deb" \
  usr/bin/nvq-sim usr/share/man/man1/nvq-sim.1.gz $(doc_files nvq-sim)

# The screenshots only where there is a window to look at; no documentation
# uncompressed beyond the copyright file.
check "only nvq-hx08 holds the screenshots" bash -c \
  '! dpkg-deb -c "$1" | grep -q /screenshots/ && ! dpkg-deb -c "$2" | grep -q /screenshots/' _ \
  "$update_deb" "$sim_deb"
uncompressed_docs() {
  dpkg-deb -c "$1" | awk '{print $6}' | grep '^\./usr/share/doc/[^/]*/[^/][^/]*$' |
    grep -v -e '/copyright$' -e '\.gz$'
}
for deb in "$update_deb" "$window_deb" "$sim_deb"; do
  check "$(basename "$deb") compresses its documentation" \
    bash -c '[ -z "$1" ] || { echo "  uncompressed: $1"; false; }' _ "$(uncompressed_docs "$deb")"
done

# The window's texts are Japanese: the package brings a font for them and
# Qt's Japanese texts.
recommends=$(dpkg-deb -f "$window_deb" Recommends)
echo "  nvq-hx08 Recommends: $recommends"
check "nvq-hx08 recommends a Japanese font and Qt's translations" \
  bash -c 'grep -q "fonts-ipafont-gothic | fonts-noto-cjk" <<<"$1" && grep -q qt6-translations-l10n <<<"$1"' _ "$recommends"

# The headless front end goes on production PCs without a desktop.
depends=$(dpkg-deb -f "$update_deb" Depends)
echo "  nvq-hx08-update Depends: $depends"
check "nvq-hx08-update depends on Qt Core and Qt Serial Port" \
  grep -q 'libqt6core6.*libqt6serialport6\|libqt6serialport6.*libqt6core6' <<<"$depends"
check "nvq-hx08-update depends on Qt SQL and its SQLite driver (the history)" \
  bash -c 'grep -q "libqt6sql6\b" <<<"$1" && grep -q "libqt6sql6-sqlite" <<<"$1"' _ "$depends"
check "nvq-hx08-update recommends the PostgreSQL driver" \
  bash -c 'grep -q "libqt6sql6-psql" <<<"$1"' _ "$(dpkg-deb -f "$update_deb" Recommends)"
check "nvq-hx08-update depends on no GUI, multimedia or test library" \
  bash -c '! grep -Eqi "libqt6(gui|widgets|multimedia|test)|gtest|gmock|benchmark" <<<"$1"' _ "$depends"
version=$(dpkg-deb -f "$update_deb" Version)
check "the packages carry the project version ($version)" \
  test "$(dpkg-deb -f "$window_deb" Version)" = "$version" -a "$(dpkg-deb -f "$sim_deb" Version)" = "$version"

scratch=$(mktemp -d)
simpid=
cleanup() {
  [ -n "$simpid" ] && kill "$simpid" 2>/dev/null && wait "$simpid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
root="$scratch/root"
for deb in "$update_deb" "$window_deb" "$sim_deb"; do dpkg-deb -x "$deb" "$root"; done

check "unpacked nvq-hx08-update --version prints its version" \
  test "$("$root/usr/bin/nvq-hx08-update" --version)" = "nvq-hx08-update $version"

# A whole update of the simulated R/W, both programs from the unpacked tree.
simout="$scratch/sim.out"
"$root/usr/bin/nvq-sim" --com 7 --quiet >"$simout" &
simpid=$!
for _ in $(seq 1 50); do
  grep -q '^NVQ_PORTS ' "$simout" && break
  sleep 0.1
done
entry=$(sed -n 's/^NVQ_PORTS //p' "$simout")
if [ -n "$entry" ]; then
  NVQ_PORTS="$entry" NVQ_PORTS_ONLY=1 timeout 300 "$root/usr/bin/nvq-hx08-update" COM7 \
    >"$scratch/update.out" 2>"$scratch/update.err"
  rc=$?
  if [ $rc -eq 0 ] && grep -q '^OK: COM7 .* updated to ' "$scratch/update.err" &&
    grep -qx 'アップデートが正常に終了しました。' "$scratch/update.out"; then
    pass "unpacked nvq-hx08-update updates unpacked nvq-sim to OK"
  else
    fail "unpacked nvq-hx08-update updates unpacked nvq-sim to OK (exit status $rc)"
    cat "$scratch/update.out" "$scratch/update.err"
  fi
else
  fail "unpacked nvq-sim reports its port"
fi
kill "$simpid" 2>/dev/null
wait "$simpid" 2>/dev/null
simpid=

check "desktop-file-validate accepts the desktop entry" \
  desktop-file-validate "$root/usr/share/applications/nvq-hx08.desktop"
check "the desktop entry is under Utility and Electronics" \
  grep -qx 'Categories=Utility;Electronics;' "$root/usr/share/applications/nvq-hx08.desktop"
check "appstreamcli validates the metainfo" \
  appstreamcli validate --no-net "$root/$metainfo"
check "the udev rule gives the seat's user USB serial and CDC ACM lines" \
  bash -c 'grep -q "SUBSYSTEMS==\"usb-serial\", TAG+=\"uaccess\"" "$1" &&
           grep -q "DRIVERS==\"cdc_acm\", TAG+=\"uaccess\"" "$1"' _ "$root/$udev_rule"

png_size() {  # the width and height of a PNG, from its IHDR chunk
  python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print(*struct.unpack(">II", d[16:24]), sep="x") if d[:8]==b"\x89PNG\r\n\x1a\n" else print("not-png")' "$1"
}
icons_sized() {
  local size got
  for size in 16 24 32 48 64 128 256; do
    got=$(png_size "$root/usr/share/icons/hicolor/${size}x${size}/apps/nvq-hx08.png")
    [ "$got" = "${size}x${size}" ] || { echo "  the ${size}x${size} icon is $got"; return 1; }
  done
}
check "each hicolor icon is a PNG of its folder's size" icons_sized

if [ "${NVQ_SKIP_LINTIAN:-0}" != 1 ]; then
  if command -v lintian >/dev/null; then
    start=$(date +%s)
    # Errors fail the check; warnings and notes are shown.
    check "lintian finds no error" lintian --fail-on error --tag-display-limit 0 \
      "$update_deb" "$window_deb" "$sim_deb"
    echo "package: lintian took $(($(date +%s) - start)) s"
  else
    # lintian and its hundred dependencies cost CI more than its check is
    # worth on every run; a packager's machine has it.
    echo "package: lintian is not installed: skipped (apt-get install lintian to run it)"
  fi
fi

# A package build needs no test tools: a Release tree without tests
# configures with GoogleTest, Google Benchmark and Qt Test out of reach.
release=$(mktemp -d)
check "a Release configure without tests needs no test tool" \
  cmake -S "$here" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_Qt6Test=ON -Wno-dev
rm -rf "$release"
finish
