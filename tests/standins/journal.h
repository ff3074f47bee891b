/* The journal every stand-in keeps: one line per call, appended to a file in
 * the working folder, opened and closed per line so that nothing is lost when
 * the program ends abruptly. */
#pragma once

#include <stdarg.h>
#include <stdio.h>

static const char* journalFile;

static void journal(const char* fmt, ...) {
    FILE* f = fopen(journalFile, "ab");
    if (!f) return;
    va_list ap;
    va_start(ap, fmt);
    vfprintf(f, fmt, ap);
    va_end(ap);
    fputc('\n', f);
    fclose(f);
}
