/* Test program for how Windows test programs are started (tests/under-wine):
 *
 *   exit_probe.exe CODE
 *     ends with CODE.
 *   exit_probe.exe --start-child FILE
 *     starts "exit_probe.exe --wait-for FILE" and ends with 0 at once, as a
 *     program does that starts a process of Wine's own.
 *   exit_probe.exe --wait-for FILE
 *     ends once FILE exists, or after a minute. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc == 3 && !strcmp(argv[1], "--start-child")) {
        char self[MAX_PATH];
        GetModuleFileNameA(NULL, self, MAX_PATH);
        char command[3 * MAX_PATH];
        snprintf(command, sizeof command, "\"%s\" --wait-for \"%s\"", self, argv[2]);
        STARTUPINFOA si;
        ZeroMemory(&si, sizeof si);
        si.cb = sizeof si;
        PROCESS_INFORMATION pi;
        if (!CreateProcessA(NULL, command, NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) return 2;
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        return 0;
    }
    if (argc == 3 && !strcmp(argv[1], "--wait-for")) {
        for (int i = 0; i < 1200 && GetFileAttributesA(argv[2]) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(50);
        return 0;
    }
    return argc > 1 ? atoi(argv[1]) : 0;
}
