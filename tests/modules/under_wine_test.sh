#!/bin/sh
# A Windows test program whose Unix exit is slow still ends with its own exit
# code when started by tests/under-wine; started straight with wine, the Wine
# server kills it, which shows the slow exit really happened.
#   under_wine_test.sh UNDER_WINE LAUNCHER EXIT_PROBE SLOW_EXIT_SO
under_wine=$1 launcher=$2 probe=$3 slow=$4
LD_PRELOAD=$slow wine "$probe" 3 2>/dev/null
direct=$?
LD_PRELOAD=$slow "$under_wine" "$launcher" "$probe" 3
through=$?
echo "exit code started straight with wine: $direct; through under-wine: $through"
[ "$direct" -eq 137 ] || { echo "the slow exit was not killed: this check proves nothing here"; exit 1; }
[ "$through" -eq 3 ] || { echo "under-wine lost the program's exit code"; exit 1; }
