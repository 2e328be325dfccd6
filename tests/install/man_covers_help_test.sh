#!/usr/bin/env bash
# Every option the help screen lists appears in the manual page, so the two cannot drift
# apart. Usage: man_covers_help_test.sh VNTRL MAN_SOURCE
set -euo pipefail
vntrl=$1
man_source=$2
help=$("$vntrl" "?")
page=$(MANWIDTH=200 man -l "$man_source" 2>/dev/null)
options=$(printf '%s\n' "$help" | sed -n 's/^   \([-/][A-Za-z]*\).*/\1/p' | sort -u)
[ -n "$options" ] || { echo "FAIL: no option found in the help screen" >&2; exit 1; }
missing=0
for option in $options; do
  # The option stands as a word of its own in the rendered page. The page is given as a
  # here-string: through a pipe, grep -q stops reading at the first match and the writer's
  # broken pipe would fail the pipeline.
  if ! grep -q -E -- "(^|[[:space:]])${option}([[:space:],.]|$)" <<< "$page"; then
    echo "FAIL: the help screen lists $option but the manual page does not" >&2
    missing=1
  fi
done
[ $missing -eq 0 ] || exit 1
echo "the manual page names all $(printf '%s\n' "$options" | wc -l) options of the help screen"
