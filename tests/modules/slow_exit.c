/* Preloaded into Wine's processes by under_wine_test.sh: makes the Unix exit
 * of exit_probe.exe take three seconds, as Mesa's clean-up does a GL test
 * program's on a busy machine, and leaves every other process alone. */
#include <stdio.h>
#include <string.h>
#include <unistd.h>

__attribute__((destructor)) static void slowExit(void) {
    char first[4096] = {0};  // argv[0]: Wine puts the Windows program's path there
    FILE* f = fopen("/proc/self/cmdline", "r");
    if (!f) return;
    size_t n = fread(first, 1, sizeof first - 1, f);
    fclose(f);
    if (n && strstr(first, "exit_probe.exe")) sleep(3);
}
