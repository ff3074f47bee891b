/* Test launcher, run under Wine by the integration harness.
 *
 *   vesk_launch.exe APPDATA_FOLDER PROGRAM [ARGS...]
 *     runs PROGRAM with APPDATA set to APPDATA_FOLDER, as a Windows parent
 *     would: Wine sets APPDATA from the prefix's profile for processes
 *     started from Linux, but a child inherits its parent's environment. The
 *     child lives in a job that dies with the launcher, so a test that kills
 *     the launcher leaves nothing running. What the child starts stays out
 *     of the job: a program that finds the desktop closed starts Wine's
 *     desktop process again, and that one must outlive the program, or each
 *     program after it on that wineserver runs without a desktop. The exit
 *     code is the child's.
 *     With VESK_LAUNCH_STATUS naming a file, appends to it what became of
 *     the start: "launcher up", then "started pid=N" or "refused error=N",
 *     then "exited code=0xNNNNNNNN", each with the milliseconds since the
 *     launcher began, so a failed test can tell a start Wine never made from
 *     a program that ended by itself, and a slow one from one that hung.
 *     An APPDATA_FOLDER of "-" leaves APPDATA as it is: CTest starts the
 *     Windows test programs that way (tests/under-wine), for the exit code.
 *     Wine counts a process as ended once its last thread has gone, and
 *     sends SIGKILL to its Unix process if that is still there about a
 *     second later; a GL program's Unix exit (Mesa's own clean-up) can take
 *     that long on a busy machine, so a program that passed ends "killed"
 *     when started straight from Linux. The code Wine hands a Windows parent
 *     is the one the program exited with.
 *
 *   vesk_launch.exe --lock FILE
 *     holds FILE open with no sharing until FILE.release appears (or 60 s),
 *     after writing FILE.locked to say the lock is taken.
 *
 *   vesk_launch.exe --hold-desktop [READY_FILE]
 *     keeps the wineserver's desktop up until the wineserver ends, and
 *     creates READY_FILE once it holds it. Wine closes an idle desktop a
 *     moment after its last program has ended; a program that starts while
 *     the desktop closes uses an X window that is about to go, and dies of
 *     BadWindow before its first line. Whoever starts the holder waits for
 *     READY_FILE before the first program: on a busy machine the holder can
 *     take seconds to start, long after the desktop has closed. */
#include <windows.h>

#include <stdio.h>
#include <wchar.h>

/* The command line after the first `skip` arguments, as typed. */
static const wchar_t* argumentsAfter(const wchar_t* line, int skip) {
    for (int i = 0; i < skip; ++i) {
        while (*line == L' ' || *line == L'\t') ++line;
        int quoted = 0;
        while (*line && (quoted || (*line != L' ' && *line != L'\t'))) {
            if (*line == L'"') quoted = !quoted;
            ++line;
        }
    }
    while (*line == L' ' || *line == L'\t') ++line;
    return line;
}

static int holdLock(const wchar_t* file) {
    HANDLE h = CreateFileW(file, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE) return 2;
    wchar_t marker[MAX_PATH + 16];
    swprintf(marker, MAX_PATH + 16, L"%ls.locked", file);
    HANDLE m = CreateFileW(marker, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    CloseHandle(m);
    swprintf(marker, MAX_PATH + 16, L"%ls.release", file);
    for (int i = 0; i < 6000 && GetFileAttributesW(marker) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(10);
    CloseHandle(h);
    return 0;
}

static ULONGLONG began;

static void status(const char* format, unsigned long value) {
    static wchar_t path[MAX_PATH];
    if (!path[0] && !GetEnvironmentVariableW(L"VESK_LAUNCH_STATUS", path, MAX_PATH)) return;
    HANDLE h = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE) return;
    char line[96];
    int n = snprintf(line, sizeof line, format, value);
    n += snprintf(line + n, sizeof line - n, " at %lu ms\n", (unsigned long)(GetTickCount64() - began));
    DWORD written;
    WriteFile(h, line, (DWORD)n, &written, NULL);
    CloseHandle(h);
}

/* A message-only window attaches this thread to the desktop without showing
 * anything or taking part in broadcasts; the loop answers whatever comes. */
static int holdDesktop(const wchar_t* ready) {
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, NULL, NULL);
    if (!window) return 1;
    if (ready) {
        HANDLE h = CreateFileW(ready, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        if (h == INVALID_HANDLE_VALUE) return 1;
        CloseHandle(h);
    }
    MSG msg;
    while (GetMessageW(&msg, NULL, 0, 0) > 0) DispatchMessageW(&msg);
    return 0;
}

int main(void) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argc >= 3 && !wcscmp(argv[1], L"--lock")) return holdLock(argv[2]);
    if ((argc == 2 || argc == 3) && !wcscmp(argv[1], L"--hold-desktop")) return holdDesktop(argc == 3 ? argv[2] : NULL);
    if (argc < 3) {
        fprintf(stderr, "usage: vesk_launch APPDATA_FOLDER PROGRAM [ARGS...]\n");
        return 2;
    }
    began = GetTickCount64();
    status("launcher up", 0);
    if (wcscmp(argv[1], L"-")) SetEnvironmentVariableW(L"APPDATA", argv[1]);

    HANDLE job = CreateJobObjectW(NULL, NULL);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {0};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);

    wchar_t* command = _wcsdup(argumentsAfter(GetCommandLineW(), 2));
    STARTUPINFOW si;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi;
    /* Wine now and then refuses a start with an internal error on a busy
     * machine (seen twice in full test runs); that is no fault of the
     * program under test, so a start is tried a few times. */
    BOOL started = FALSE;
    DWORD error = 0;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        if (attempt) Sleep(500);
        started = CreateProcessW(NULL, command, NULL, NULL, TRUE, CREATE_SUSPENDED, NULL, NULL, &si, &pi);
        error = started ? 0 : GetLastError();
        if (!started) {
            fprintf(stderr, "vesk_launch: cannot start %ls (%lu)\n", command, error);
            status("refused error=%lu", error);
        }
        if (error != ERROR_INTERNAL_ERROR) break;
    }
    if (!started) return 2;
    status("started pid=%lu", pi.dwProcessId);
    AssignProcessToJobObject(job, pi.hProcess);
    ResumeThread(pi.hThread);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    status("exited code=0x%08lx", code);
    return (int)code;
}
