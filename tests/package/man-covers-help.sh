#!/usr/bin/env bash
# The manual pages are written by hand from --help: every option --help names must be in the
# page, and the page must name no option that --help does not know.
#   man-covers-help.sh BIN_DIR MAN_PAGE_DIR
set -uo pipefail
status=0
for program in tarvonix tarvonix-sim; do
  help=$("$1/$program" --help) || { echo "$program --help failed"; status=1; continue; }
  page=$(sed -e 's/\\f[BIRP]//g' -e 's/\\//g' "$2/$program.1")
  in_help=$(grep -oE -- '--[a-z][a-z-]*' <<<"$help" | sort -u)
  in_page=$(grep -oE -- '--[a-z][a-z-]*' <<<"$page" | sort -u)
  if [ "$in_help" != "$in_page" ]; then
    echo "$program: options in --help (<) and in $program.1 (>) differ:"
    diff <(echo "$in_help") <(echo "$in_page")
    status=1
  fi
done
exit "$status"
