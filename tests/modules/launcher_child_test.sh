#!/bin/sh
# A process that a Windows test program starts outlives the program and its
# launcher: the launcher's job holds only the program. Wine's desktop process,
# started again by a program that found the desktop closed, is such a process.
#   launcher_child_test.sh UNDER_WINE LAUNCHER EXIT_PROBE
under_wine=$1 launcher=$2 probe=$3
release=$(mktemp -u "${TMPDIR:-/tmp}/vesk-child-release.XXXXXX")
trap 'touch "$release"; sleep 1; rm -f "$release"' EXIT
"$under_wine" "$launcher" "$probe" --start-child "Z:$(printf '%s' "$release" | tr / '\\')" || exit 1
# The launcher has ended, and with it its job; give a kill a moment to land.
sleep 2
if pgrep -f -- "--wait-for .*$(basename "$release")" >/dev/null; then
  echo "the program's child outlived its launcher"
else
  echo "the program's child ended with its launcher"
  exit 1
fi
