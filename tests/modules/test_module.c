/* A stand-in game module. One source is built as 1\vesk1.dll, 2\vesk2.dll and
 * 3\vesk3.dll (GAME_INDEX 0..2), plus variants that lack an export. It runs
 * the scenario named by the environment variable VESK_SCENARIO and appends
 * what it sees to "vesk_test.log" in the working folder.
 *
 * It reaches the host only through raw byte offsets into the record it is
 * given, written out here from the record's layout table, never through the
 * host's own header: a layout mistake on either side shows up as a failure. */
#include <windows.h>

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifndef GAME_INDEX
#error GAME_INDEX must be 0, 1 or 2
#endif

/* Slot offsets: slot n at 0x010 + 8 n up to slot 95, then 0x320, 0x328, 0x330. */
#define SLOT_OFFSET(n) ((n) <= 95 ? 0x010 + 8 * (n) : 0x320 + 8 * ((n) - 96))
#define SLOT_GET_CURRENT_GAME 1
#define SLOT_SET_NEXT_GAME 2
#define SLOT_IS_QUIT_REQUESTED 17
#define SLOT_REQUEST_QUIT 18
#define SLOT_PUMP_MESSAGES 19
#define SLOT_WRITE_EMPTY_STRING 95
#define SLOT_PLAY_SAMPLE 73
#define SLOT_IS_SAMPLE_PLAYING 74
#define SLOT_STOP_SAMPLE 75
#define SLOT_SET_REVERB_PRESET 80
#define SLOT_SET_AUDIO_FILTER 81
#define SLOT_PLAY_MUSIC 82
#define SLOT_STOP_MUSIC 83
#define SLOT_GET_SUBTITLE 89
#define SLOT_DECODE_UTF8 91
#define FLAGS_WORD 0x854 /* settings block at 0x850, flags word at its offset 4 */
#define FLAG_HD_MODE 1u
#define RECORD_SIZE 0xBA0

static const int NO_OP_SLOTS[6] = {35, 36, 48, 49, 55, 56};

typedef int32_t (*IntFn)(void);
typedef void (*VoidFn)(void);
typedef void (*SetIntFn)(int32_t);
typedef void (*StrFn)(char*);
typedef int32_t (*PlaySampleFn)(const void*, int32_t, int32_t, int32_t, int32_t);
typedef int32_t (*IntIntFn)(int32_t);
typedef void (*SetU16Fn)(uint16_t);
typedef int32_t (*DecodeUtf8Fn)(int32_t*, const char*);
typedef void (*PlayMusicFn)(const char*, int32_t);
typedef const char* (*GetSubtitleFn)(int32_t);

static void* slot(uint8_t* ctx, int n) {
    void* p;
    memcpy(&p, ctx + SLOT_OFFSET(n), sizeof p);
    return p;
}

static void logLine(const char* fmt, ...) {
    FILE* f = fopen("vesk_test.log", "ab");
    if (!f) return;
    va_list ap;
    va_start(ap, fmt);
    vfprintf(f, fmt, ap);
    va_end(ap);
    fputc('\n', f);
    fclose(f);
}

__attribute__((unused)) static const char* scenario(void) {
    const char* s = getenv("VESK_SCENARIO");
    return s ? s : "demo";
}

static int32_t currentGame(uint8_t* ctx) { return ((IntFn)slot(ctx, SLOT_GET_CURRENT_GAME))(); }

/* The whole record as hex plus which slots are set, for the test to check
 * against the layout table. Then every do-nothing slot is called. */
__attribute__((unused)) static void dumpContext(uint8_t* ctx) {
    char* hex = (char*)malloc(RECORD_SIZE * 2 + 1);
    for (int i = 0; i < RECORD_SIZE; ++i) sprintf(hex + 2 * i, "%02x", ctx[i]);
    logLine("record %s", hex);
    free(hex);
    for (int i = 0; i < 6; ++i) {
        VoidFn f = (VoidFn)slot(ctx, NO_OP_SLOTS[i]);
        if (f) {
            f();
            logLine("noop %d called", NO_OP_SLOTS[i]);
        }
    }
    char text[8] = "abcdefg";
    StrFn empty = (StrFn)slot(ctx, SLOT_WRITE_EMPTY_STRING);
    if (empty) {
        empty(text);
        logLine("writeEmptyString %d %s", text[0], text + 1);
    }
}

/* Waits, pumping messages, until the test drops a file "go" holding the next
 * game index (or "quit"), or until the host asks to quit. */
__attribute__((unused)) static void waitForTest(uint8_t* ctx) {
    char path[32];
    sprintf(path, "go%d", GAME_INDEX);
    for (int i = 0; i < 6000; ++i) {
        ((VoidFn)slot(ctx, SLOT_PUMP_MESSAGES))();
        if (((IntFn)slot(ctx, SLOT_IS_QUIT_REQUESTED))()) {
            logLine("quit seen module=%d", GAME_INDEX);
            return;
        }
        FILE* f = fopen(path, "rb");
        if (f) {
            char word[16] = {0};
            fread(word, 1, sizeof word - 1, f);
            fclose(f);
            DeleteFileA(path);
            if (word[0] >= '0' && word[0] <= '9') ((SetIntFn)slot(ctx, SLOT_SET_NEXT_GAME))(atoi(word));
            logLine("go module=%d %s", GAME_INDEX, word);
            return;
        }
        Sleep(10);
    }
    logLine("timeout module=%d", GAME_INDEX);
}

/* Pumps messages for ms milliseconds (sound flows only while the window's
 * messages are pumped). */
__attribute__((unused)) static void pumpFor(uint8_t* ctx, int ms) {
    for (DWORD start = GetTickCount(); GetTickCount() - start < (DWORD)ms;) {
        ((VoidFn)slot(ctx, SLOT_PUMP_MESSAGES))();
        Sleep(5);
    }
}

/* A whole file of the working folder in module memory, NUL added; NULL when
 * it does not open. */
static char* readFile(const char* name, long* size) {
    FILE* f = fopen(name, "rb");
    if (!f) return NULL;
    fseek(f, 0, SEEK_END);
    long n = ftell(f);
    fseek(f, 0, SEEK_SET);
    char* p = (char*)calloc(n + 1, 1);
    *size = (long)fread(p, 1, n, f);
    fclose(f);
    return p;
}

__attribute__((unused)) static void* loadSample(void) {
    long size;
    return readFile("sample.wav", &size);
}

__attribute__((unused)) static int32_t playSample(uint8_t* ctx, const void* wav, int32_t loop) {
    int32_t voice = ((PlaySampleFn)slot(ctx, SLOT_PLAY_SAMPLE))(wav, 32767, 65536, 0, loop);
    logLine("play voice=%d", voice);
    return voice;
}

static int32_t samplePlaying(uint8_t* ctx, int32_t voice) {
    return ((IntIntFn)slot(ctx, SLOT_IS_SAMPLE_PLAYING))(voice);
}

/* Waits, pumping, until the voice has ended; logs how long that took. */
__attribute__((unused)) static void waitForVoice(uint8_t* ctx, int32_t voice) {
    DWORD start = GetTickCount();
    while (samplePlaying(ctx, voice)) {
        if (GetTickCount() - start > 20000) {
            logLine("voice timeout");
            return;
        }
        pumpFor(ctx, 5);
    }
    logLine("voice ended ms=%lu", (unsigned long)(GetTickCount() - start));
}

static void setHdMode(uint8_t* ctx, int on) {
    uint32_t flags;
    memcpy(&flags, ctx + FLAGS_WORD, 4);
    flags = on ? flags | FLAG_HD_MODE : flags & ~FLAG_HD_MODE;
    memcpy(ctx + FLAGS_WORD, &flags, 4);
}

/* "sample" plays sample.wav once; "filtered" does so in the enhanced
 * presentation with the low-pass filter on. Either lets the last buffers
 * reach the device before returning. */
__attribute__((unused)) static void playOnce(uint8_t* ctx, int filtered) {
    void* wav = loadSample();
    if (filtered) {
        setHdMode(ctx, 1);
        ((SetIntFn)slot(ctx, SLOT_SET_AUDIO_FILTER))(1);
    }
    waitForVoice(ctx, playSample(ctx, wav, 0));
    pumpFor(ctx, 500);
    if (filtered) setHdMode(ctx, 0);
    free(wav);
}

/* Loops sample.wav, minimises the window for 1.5 s, restores it. */
__attribute__((unused)) static void minimiseWhilePlaying(uint8_t* ctx) {
    void* wav = loadSample();
    int32_t voice = playSample(ctx, wav, 1);
    HWND window = FindWindowA("VeskWnd", NULL);
    pumpFor(ctx, 1000);
    logLine("minimise");
    ShowWindow(window, SW_MINIMIZE);
    pumpFor(ctx, 1500);
    logLine("restore");
    ShowWindow(window, SW_RESTORE);
    pumpFor(ctx, 1000);
    ((SetIntFn)slot(ctx, SLOT_STOP_SAMPLE))(voice);
    pumpFor(ctx, 300);
    free(wav);
}

/* A short decaying tone as a RIFF WAVE image in module memory. */
static uint8_t demoBlip[44 + 2 * 6615];

static void makeDemoBlip(int hz) {
    const uint32_t count = 6615, bytes = 2 * count;
    uint8_t* p = demoBlip;
    memcpy(p, "RIFF", 4);
    uint32_t riff = 36 + bytes;
    memcpy(p + 4, &riff, 4);
    memcpy(p + 8, "WAVEfmt ", 8);
    uint32_t fmtSize = 16, rate = 44100, byteRate = 88200;
    uint16_t tag = 1, channels = 1, align = 2, bits = 16;
    memcpy(p + 16, &fmtSize, 4);
    memcpy(p + 20, &tag, 2);
    memcpy(p + 22, &channels, 2);
    memcpy(p + 24, &rate, 4);
    memcpy(p + 28, &byteRate, 4);
    memcpy(p + 32, &align, 2);
    memcpy(p + 34, &bits, 2);
    memcpy(p + 36, "data", 4);
    memcpy(p + 40, &bytes, 4);
    /* A triangle wave under a linear fade: no maths library needed. */
    uint32_t period = 44100 / hz;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t phase = (int32_t)(i % period) * 4 * 12000 / (int32_t)period;
        int32_t tri = phase < 2 * 12000 ? phase - 12000 : 3 * 12000 - phase;
        int16_t v = (int16_t)(tri * (int32_t)(count - i) / (int32_t)count);
        memcpy(p + 44 + 2 * i, &v, 2);
    }
}

/* Three blips in the hall, the tail let ring. The reverb is heard in the
 * third game always, in the others in the enhanced presentation. */
__attribute__((unused)) static void demoSounds(uint8_t* ctx) {
    makeDemoBlip(440 + 220 * GAME_INDEX);
    ((SetU16Fn)slot(ctx, SLOT_SET_REVERB_PRESET))(5);
    for (int i = 0; i < 3; ++i) {
        waitForVoice(ctx, playSample(ctx, demoBlip, 0));
        pumpFor(ctx, 150);
    }
    pumpFor(ctx, 1200);
}

/* Walks "text.txt" with decodeUtf8 and writes each code point (int32) and
 * then each length (int32) to "codepoints.bin". */
__attribute__((unused)) static void decodeText(uint8_t* ctx) {
    long n;
    char* text = readFile("text.txt", &n);
    if (!text) return;
    int32_t* points = (int32_t*)malloc(sizeof(int32_t) * 2 * (n + 1));
    long count = 0;
    DecodeUtf8Fn decode = (DecodeUtf8Fn)slot(ctx, SLOT_DECODE_UTF8);
    for (const char* p = text; *p;) {
        int32_t length = decode(&points[2 * count], p);
        points[2 * count + 1] = length;
        ++count;
        p += length ? length : 1;
    }
    FILE* out = fopen("codepoints.bin", "wb");
    fwrite(points, sizeof(int32_t) * 2, count, out);
    fclose(out);
    logLine("decoded %ld", count);
    free(points);
    free(text);
}

/* Loops the track "TONE" for 6.5 s, logging each subtitle change with the
 * milliseconds since the request. */
__attribute__((unused)) static void playTrack(uint8_t* ctx) {
    ((PlayMusicFn)slot(ctx, SLOT_PLAY_MUSIC))("TONE", 1);
    DWORD start = GetTickCount();
    const char* shown = NULL;
    while (GetTickCount() - start < 6500) {
        const char* line = ((GetSubtitleFn)slot(ctx, SLOT_GET_SUBTITLE))(0);
        if (line != shown) {
            logLine("subtitle %lu %s", (unsigned long)(GetTickCount() - start), line ? line : "(null)");
            shown = line;
        }
        pumpFor(ctx, 2);
    }
    ((IntFn)slot(ctx, SLOT_STOP_MUSIC))();
    pumpFor(ctx, 300);
}

/* Plays the track named by VESK_TRACK once, for 3 s. */
__attribute__((unused)) static void playOneShot(uint8_t* ctx) {
    const char* track = getenv("VESK_TRACK");
    ((PlayMusicFn)slot(ctx, SLOT_PLAY_MUSIC))(track ? track : "TONE", 0);
    pumpFor(ctx, 3000);
    ((IntFn)slot(ctx, SLOT_STOP_MUSIC))();
    pumpFor(ctx, 300);
}

#ifndef NO_RUN
__declspec(dllexport) void run(uint8_t* ctx) {
    const char* s = scenario();
    logLine("run module=%d current=%d", GAME_INDEX, currentGame(ctx));
    if (!strcmp(s, "context")) {
        dumpContext(ctx);
    } else if (!strcmp(s, "wait")) {
        waitForTest(ctx);
    } else if (!strcmp(s, "quit")) {
        ((VoidFn)slot(ctx, SLOT_REQUEST_QUIT))();
        ((SetIntFn)slot(ctx, SLOT_SET_NEXT_GAME))((GAME_INDEX + 1) % 3);
    } else if (!strcmp(s, "sample") || !strcmp(s, "filtered")) {
        playOnce(ctx, !strcmp(s, "filtered"));
    } else if (!strcmp(s, "music")) {
        playTrack(ctx);
    } else if (!strcmp(s, "oneshot")) {
        playOneShot(ctx);
    } else if (!strcmp(s, "utf8")) {
        decodeText(ctx);
    } else if (!strcmp(s, "minimise")) {
        minimiseWhilePlaying(ctx);
    } else if (!strcmp(s, "quitplaying")) {
        void* wav = loadSample();
        playSample(ctx, wav, 1);
        pumpFor(ctx, 500);
        ((VoidFn)slot(ctx, SLOT_REQUEST_QUIT))();
        /* wav stays allocated: the voice still points into it. */
    } else if (!strcmp(s, "badnext")) {
        ((SetIntFn)slot(ctx, SLOT_SET_NEXT_GAME))(3);
        ((SetIntFn)slot(ctx, SLOT_SET_NEXT_GAME))(-1);
    } else {
        /* demo and switch: game 1 -> 2 -> 3, then the third ends the program. */
        if (!strcmp(s, "demo")) demoSounds(ctx);
        if (GAME_INDEX < 2) ((SetIntFn)slot(ctx, SLOT_SET_NEXT_GAME))(GAME_INDEX + 1);
    }
    logLine("return module=%d", GAME_INDEX);
}
#endif

#ifndef NO_PATCH
/* VESK_PATCH holds the three results, e.g. "1,-1,0". */
__declspec(dllexport) int32_t patchSaveIfNeeded(uint8_t* ctx) {
    int32_t results[3] = {0, 0, 0};
    const char* spec = getenv("VESK_PATCH");
    if (spec) sscanf(spec, "%d,%d,%d", &results[0], &results[1], &results[2]);
    logLine("patch module=%d current=%d result=%d", GAME_INDEX, currentGame(ctx), results[GAME_INDEX]);
    return results[GAME_INDEX];
}
#endif

#ifndef NO_EXEC
__declspec(dllexport) void exec(void) { logLine("exec called module=%d", GAME_INDEX); }
#endif
