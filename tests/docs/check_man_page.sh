#!/bin/sh
# usage: check_man_page.sh MAN PAGE SECTION...
# Formats PAGE with man's --warnings (groff's warnings on, as lintian does)
# and fails on any warning, then on any SECTION heading the page lacks.
man=$1
page=$2
shift 2
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 "$man" --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
status=0
if [ -n "$warnings" ]; then
  printf '%s: man --warnings reports:\n%s\n' "$page" "$warnings"
  status=1
fi
for section in "$@"; do
  if ! grep -qx "\\.SH \"\\{0,1\\}$section\"\\{0,1\\}" "$page"; then
    echo "$page: no section $section"
    status=1
  fi
done
[ $status -eq 0 ] && echo "$page: formats cleanly, sections: $*"
exit $status
