/* The "savebench" scenario, included by test_module.c: the host's atomic
 * save write (temporary file, flush, rename) against a plain write of the
 * same number of bytes into one file, alternating, median of runs, logged as
 * a bench row for scripts/bench. */
#define SAVE_BENCH_RUNS 7
#define SAVE_BENCH_BYTES 2564100

static double saveBenchMedian(double* v, int n) {
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && v[j - 1] > v[j]; --j) {
            double t = v[j];
            v[j] = v[j - 1];
            v[j - 1] = t;
        }
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

static double saveBenchNow(void) {
    LARGE_INTEGER t, f;
    QueryPerformanceCounter(&t);
    QueryPerformanceFrequency(&f);
    return (double)t.QuadPart / (double)f.QuadPart;
}

__attribute__((unused)) static void saveBench(uint8_t* ctx) {
    IntFn write = (IntFn)slot(ctx, SLOT_WRITE_SAVE_FILE);
    static uint8_t bytes[SAVE_BENCH_BYTES];
    double atomic[SAVE_BENCH_RUNS], plain[SAVE_BENCH_RUNS];
    for (int run = 0; run < SAVE_BENCH_RUNS; ++run) {
        double t0 = saveBenchNow();
        if (write() != 1) {
            logLine("savebench write failed");
            return;
        }
        double t1 = saveBenchNow();
        HANDLE h = CreateFileA("plain.dat", GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        DWORD written = 0;
        WriteFile(h, bytes, SAVE_BENCH_BYTES, &written, NULL);
        CloseHandle(h);
        double t2 = saveBenchNow();
        atomic[run] = t1 - t0;
        plain[run] = t2 - t1;
    }
    double a = saveBenchMedian(atomic, SAVE_BENCH_RUNS), p = saveBenchMedian(plain, SAVE_BENCH_RUNS);
    logLine("bench-row: save-write | atomic save write (temp file, flush, rename) / plain write of the same bytes | "
            "runs %d | ratio %.2f | %.1f ms / %.1f ms, %d bytes, under Wine",
            SAVE_BENCH_RUNS, a / p, a * 1e3, p * 1e3, SAVE_BENCH_BYTES);
}
