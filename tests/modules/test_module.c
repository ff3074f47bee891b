/* A stand-in game module. One source is built as 1\vesk1.dll, 2\vesk2.dll and
 * 3\vesk3.dll (GAME_INDEX 0..2), plus variants that lack an export. It runs
 * the scenario named by the environment variable VESK_SCENARIO and appends
 * what it sees to "vesk_test.log" in the working folder.
 *
 * It reaches the host only through raw byte offsets into the record it is
 * given, written out here from the record's layout table, never through the
 * host's own header: a layout mistake on either side shows up as a failure. */
#include <windows.h>
#include <GL/gl.h>

#include <math.h>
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
#define SLOT_MAKE_GAME_PATH 0
#define SLOT_GET_CURRENT_GAME 1
#define SLOT_SET_NEXT_GAME 2
#define SLOT_GET_MEMORY_BLOCK_32M 3 /* 3-6: the four lent blocks */
#define SLOT_ALLOC_ONCE 7
#define SLOT_GET_LANGUAGE_NAME 8
#define SLOT_FIND_LOCALIZED_FILE 9
#define SLOT_GET_TICKS 14
#define SLOT_GET_RENDER_WIDTH 15
#define SLOT_GET_RENDER_HEIGHT 16
#define SLOT_IS_QUIT_REQUESTED 17
#define SLOT_REQUEST_QUIT 18
#define SLOT_PUMP_MESSAGES 19
#define SLOT_RESET_TICKS 20
#define SLOT_SAVE_SETTINGS 27
#define SLOT_COUNT_FRAME 29
#define SLOT_RESET_RENDER_SIZE 32
#define SLOT_WAIT_FRAME 34
#define SLOT_UPDATE_ACHIEVEMENTS 92
#define SLOT_SET_ACHIEVEMENT_STAT 93
#define SLOT_RESET_ACHIEVEMENT_STATS 94
#define SLOT_IS_ONLINE_AVAILABLE 96
#define SLOT_OPEN_COMPANION_PAGE 97
#define SLOT_LINK_ONLINE_ACCOUNT 98
#define OFFSET_OVERLAY_ACTIVE 0x31C
#define OFFSET_MOUSE_LOOK 0x7E0
#define SLOT_IS_SAVE_FILE_CURRENT 21
#define SLOT_GET_SAVE_SLOT 22
#define SLOT_WRITE_SAVE_FILE 24
#define SLOT_SAVE_GAME 25
#define SLOT_GET_GAME_SLOT 26
#define SLOT_GET_CREDITS 30
#define SLOT_WRITE_EMPTY_STRING 95
#define SLOT_READ_INPUT 10
#define SLOT_CLEAR_INPUT 11
#define SLOT_CLEAR_MOUSE_DELTA 12
#define SLOT_SET_VIBRATION 13
/* Settings block at 0x850: challenge mode at +0x244, two module fields that
 * the statistics reset clears at +0x248 (byte) and +0x270 (int32). */
#define CHALLENGE_MODE_OFFSET (0x850 + 0x244)
#define RESET_BYTE_OFFSET (0x850 + 0x248)
#define RESET_WORD_OFFSET (0x850 + 0x270)
#define SLOT_PRESENT_FRAME 33
#define SLOT_BEGIN_FRAME 37
#define SLOT_SET_PERSPECTIVE 38
#define SLOT_SET_ORTHO 39
#define SLOT_SET_SCISSOR 40
#define SLOT_SET_VIEWPORT 41
#define SLOT_UPLOAD_DYNAMIC_GEOMETRY 43
#define SLOT_DRAW_INDEXED 44
#define SLOT_CREATE_MESH 46
#define SLOT_DESTROY_MESH 47
#define SLOT_UPLOAD_TEXTURE_LAYER 52
#define SLOT_USE_ORTHO_PROJECTION 57
#define SLOT_SET_VIEW_MATRIX 58
#define SLOT_SET_MODEL_MATRIX 59
#define SLOT_SELECT_DRAW_MODE 68
#define SLOT_SET_SHADER_SCALAR 61
#define SLOT_SET_CLEAR_COLOR 62
#define SLOT_SET_SHADER_COLOR 63
#define SLOT_SET_SHADER_ARRAY 66
#define SLOT_CREATE_TEXTURE_SLOT 50
#define SLOT_DELETE_TEXTURE_SLOT 51
#define SLOT_UPLOAD_TEXTURE_LAYER 52
#define SLOT_LOAD_TEXTURE_PAGES 70
#define OFFSET_VSYNC 0x834
#define SLOT_PLAY_SAMPLE 73
#define SLOT_IS_SAMPLE_PLAYING 74
#define SLOT_STOP_SAMPLE 75
#define SLOT_SET_SAMPLE_PITCH 77
#define SLOT_SET_REVERB_PRESET 80
#define SLOT_SET_AUDIO_FILTER 81
#define SLOT_PLAY_MUSIC 82
#define SLOT_STOP_MUSIC 83
#define SLOT_OPEN_MOVIE 85
#define SLOT_UPDATE_MOVIE 86
#define SLOT_DRAW_MOVIE 87
#define SLOT_CLOSE_MOVIE 88
#define SLOT_GET_SUBTITLE 89
#define SLOT_DECODE_UTF8 91
#define FLAGS_WORD 0x854 /* settings block at 0x850, flags word at its offset 4 */
#define FLAG_HD_MODE 1u
#define FIELD_DEV_TICK_RATE 0x828 /* ticks a second while devMode (-dev) is set */
#define RECORD_SIZE 0xBA0
#define FIELD_LANGUAGE 0x850
#define FIELD_WINDOW_RECT 0x864
#define SETTINGS_OFFSET 0x850
#define SETTINGS_BRIGHTNESS 0x008
#define SAVE_SLOT_SIZE 26624

/* Fields of the record used by the input scenarios. */
#define FIELD_FLAGS 0x854
#define FIELD_INPUT_DEVICE 0x6D0
#define FIELD_KEY_BINDINGS 0x888 /* set 0: 14 rows of {actionBit, keyCode, altKeyCode} */
#define FIELD_KEY_DOWN 0x6F4
#define FIELD_MOUSE_LOOK 0x7E0
#define FIELD_MOUSE_DELTA 0x7E4
#define FIELD_MOUSE_BUTTONS 0x7EC
#define FIELD_PAD_ACTIONS 0xAF8
#define FIELD_LAST_KEY 0xB68
#define FLAG_ALT_BINDINGS 0x2
#define FLAGS_LOOK_SENSITIVITY 0x3C0
#define FLAGS_DEAD_ZONE 0x7800
#define FLAG_VIBRATION 0x10
#define INPUT_RECORD_SIZE 0x34

static const int NO_OP_SLOTS[6] = {35, 36, 48, 49, 55, 56};

typedef int32_t (*IntFn)(void);
typedef uint32_t (*ReadInputFn)(uint8_t* record, int32_t mode);
typedef void (*SetVibrationFn)(int32_t motor, int32_t attackStep, int32_t peak, int32_t holdTicks, int32_t releaseStep,
                               int32_t on);
typedef void (*VoidFn)(void);
typedef void (*SetIntFn)(int32_t);
typedef void (*StrFn)(char*);
typedef void (*PathFn)(const char*, char*);
typedef void* (*BlockFn)(void);
typedef void* (*AllocFn)(uint64_t);
typedef const char* (*NameFn)(void);
typedef char* (*FindFn)(const char*, const char*, const char*, char*);
typedef uint32_t (*TicksFn)(int32_t*);
typedef void (*SetStatFn)(int32_t, int32_t);
typedef void* (*GetSaveSlotFn)(int32_t, int32_t);
typedef int32_t (*SaveGameFn)(int32_t, const void*);
typedef void* (*GetGameSlotFn)(int32_t);
typedef struct {
    const char* text;
    int32_t style;
} CreditLine;
typedef const CreditLine* (*GetCreditsFn)(int32_t*);
typedef int32_t (*PlaySampleFn)(const void*, int32_t, int32_t, int32_t, int32_t);
typedef int32_t (*IntIntFn)(int32_t);
typedef void (*SetU16Fn)(uint16_t);
typedef void (*SetPitchFn)(int32_t, int32_t);
typedef int32_t (*DecodeUtf8Fn)(int32_t*, const char*);
typedef void (*PlayMusicFn)(const char*, int32_t);
typedef const char* (*GetSubtitleFn)(int32_t);
typedef int32_t (*OpenMovieFn)(const char*);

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
            logLine("quit seen module=%d window=%d", GAME_INDEX, FindWindowA("VeskWnd", NULL) != NULL);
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

static int32_t getI32(uint8_t* p, int offset) {
    int32_t v;
    memcpy(&v, p + offset, sizeof v);
    return v;
}

static void putI32(uint8_t* p, int offset, int32_t v) { memcpy(p + offset, &v, sizeof v); }

static int16_t getI16(uint8_t* p, int offset) {
    int16_t v;
    memcpy(&v, p + offset, sizeof v);
    return v;
}

/* Look sensitivity 5, dead zone 3, vibration on and the binding set,
 * whatever the save file held. */
static void setInputFlags(uint8_t* ctx, int altBindings) {
    int32_t flags = getI32(ctx, FIELD_FLAGS) & ~(FLAGS_LOOK_SENSITIVITY | FLAGS_DEAD_ZONE | FLAG_ALT_BINDINGS);
    putI32(ctx, FIELD_FLAGS, flags | (5 << 6) | (3 << 11) | FLAG_VIBRATION | (altBindings ? FLAG_ALT_BINDINGS : 0));
}

static int takeFile(const char* path) {
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return 0;
    DeleteFileA(path);
    return 1;
}

/* readInput on a patterned buffer, then the two reset slots on planted values. */
__attribute__((unused)) static void inputSlots(uint8_t* ctx) {
    uint8_t rec[64];
    char hex[2 * sizeof rec + 1];
    memset(rec, 0xAA, sizeof rec);
    setInputFlags(ctx, 0);
    uint32_t bits = ((ReadInputFn)slot(ctx, SLOT_READ_INPUT))(rec, 1);
    for (size_t i = 0; i < sizeof rec; ++i) sprintf(hex + 2 * i, "%02x", rec[i]);
    logLine("readInput bits=%08x record %s", bits, hex);

    putI32(ctx, FIELD_MOUSE_DELTA, 5);
    putI32(ctx, FIELD_MOUSE_DELTA + 4, -6);
    int32_t r = ((IntFn)slot(ctx, SLOT_CLEAR_MOUSE_DELTA))();
    logLine("clearMouseDelta %d %d %d", r, getI32(ctx, FIELD_MOUSE_DELTA), getI32(ctx, FIELD_MOUSE_DELTA + 4));

    putI32(ctx, FIELD_LAST_KEY, 7);
    ctx[FIELD_KEY_DOWN + 3] = 1;
    putI32(ctx, FIELD_PAD_ACTIONS, 0x2001);
    ((VoidFn)slot(ctx, SLOT_CLEAR_INPUT))();
    logLine("clearInput %d %d %d", getI32(ctx, FIELD_LAST_KEY), ctx[FIELD_KEY_DOWN + 3], getI32(ctx, FIELD_PAD_ACTIONS));
}

/* Mouse look, frame by frame: the look values are logged whenever they change.
 * The file "look" switches mouse look on, "release" off, "go0" ends the run. */
__attribute__((unused)) static void mouseLookLoop(uint8_t* ctx) {
    uint8_t rec[INPUT_RECORD_SIZE];
    memset(rec, 0, sizeof rec);
    setInputFlags(ctx, 1);
    int lastYaw = 0, lastPitch = 0;
    for (int frame = 0; frame < 6000; ++frame) {
        ((VoidFn)slot(ctx, SLOT_PUMP_MESSAGES))();
        ((ReadInputFn)slot(ctx, SLOT_READ_INPUT))(rec, 0);
        if (frame == 0) logLine("input ready");
        int yaw = getI16(rec, 0x04), pitch = getI16(rec, 0x0C);
        if (yaw != lastYaw || pitch != lastPitch) {
            logLine("look yaw=%d pitch=%d wide=%d", yaw, pitch, getI16(rec, 0x10));
            lastYaw = yaw;
            lastPitch = pitch;
        }
        if (takeFile("look")) {
            putI32(ctx, FIELD_MOUSE_LOOK, 1);
            logLine("looking");
        }
        if (takeFile("release")) {
            putI32(ctx, FIELD_MOUSE_LOOK, 0);
            logLine("released");
        }
        if (takeFile("go0") || ((IntFn)slot(ctx, SLOT_IS_QUIT_REQUESTED))()) break;
        Sleep(10);
    }
}

/* Keyboard and mouse buttons, frame by frame: action bits, the last key and
 * the mouse buttons are logged whenever they change; "go0" ends the run. */
__attribute__((unused)) static void keyLoop(uint8_t* ctx) {
    uint8_t rec[INPUT_RECORD_SIZE];
    char line[160], last[160] = "";
    memset(rec, 0, sizeof rec);
    setInputFlags(ctx, 0);
    /* One binding of its own: A (21) gives bit 19. */
    memset(ctx + FIELD_KEY_BINDINGS, 0, 14 * 12);
    putI32(ctx, FIELD_KEY_BINDINGS, 0x80000);
    putI32(ctx, FIELD_KEY_BINDINGS + 4, 21);
    putI32(ctx, FIELD_KEY_BINDINGS + 8, 117);
    for (int frame = 0; frame < 6000; ++frame) {
        ((VoidFn)slot(ctx, SLOT_PUMP_MESSAGES))();
        uint32_t bits = ((ReadInputFn)slot(ctx, SLOT_READ_INPUT))(rec, 1);
        if (frame == 0) logLine("input ready");
        sprintf(line, "keys bits=%08x last=%d buttons=%d device=%d", bits, getI32(rec, 0x18),
                getI32(ctx, FIELD_MOUSE_BUTTONS), getI32(ctx, FIELD_INPUT_DEVICE));
        if (strcmp(line, last)) {
            logLine("%s", line);
            strcpy(last, line);
        }
        if (takeFile("go0") || ((IntFn)slot(ctx, SLOT_IS_QUIT_REQUESTED))()) break;
        Sleep(10);
    }
}

/* Pads, frame by frame: the record's pad fields and the action bits are
 * logged whenever they change. "rumble" starts the large motor's envelope,
 * with a two-second hold: the envelope runs on the tick clock, and a frame
 * that comes late on a busy machine steps every tick it missed at once, so a
 * short hold could pass between two frames unseen. "go0" ends the run. */
__attribute__((unused)) static void padLoop(uint8_t* ctx) {
    uint8_t rec[INPUT_RECORD_SIZE];
    char line[160], last[160] = "";
    memset(rec, 0, sizeof rec);
    setInputFlags(ctx, 0);
    /* One binding of its own: the left trigger (102) gives bit 29. */
    memset(ctx + FIELD_KEY_BINDINGS, 0, 14 * 12);
    putI32(ctx, FIELD_KEY_BINDINGS, 0x20000000);
    putI32(ctx, FIELD_KEY_BINDINGS + 4, 117);
    putI32(ctx, FIELD_KEY_BINDINGS + 8, 102);
    for (int frame = 0; frame < 6000; ++frame) {
        ((VoidFn)slot(ctx, SLOT_PUMP_MESSAGES))();
        uint32_t bits = ((ReadInputFn)slot(ctx, SLOT_READ_INPUT))(rec, 1);
        if (frame == 0) logLine("input ready");
        sprintf(line, "pad bits=%08x device=%d stick=%d,%d,%d,%d triggers=%d,%d face=%d%d%d%d", bits,
                getI32(ctx, FIELD_INPUT_DEVICE), getI32(rec, 0x1C), getI32(rec, 0x20), getI32(rec, 0x24),
                getI32(rec, 0x28), rec[0x2C], rec[0x2D], rec[0x30], rec[0x31], rec[0x32], rec[0x33]);
        if (strcmp(line, last)) {
            logLine("%s", line);
            strcpy(last, line);
        }
        if (takeFile("rumble")) {
            ((SetVibrationFn)slot(ctx, SLOT_SET_VIBRATION))(1, 0x1000, 0x3000, 60, 0x1800, 1);
            logLine("rumble");
        }
        if (takeFile("go0") || ((IntFn)slot(ctx, SLOT_IS_QUIT_REQUESTED))()) break;
        Sleep(10);
    }
}

/* The icon the window class got from the program's resources. */
__attribute__((unused)) static void logWindowSetUp(void) {
    logLine("icon class=%d", GetClassLongPtrA(FindWindowA("VeskWnd", NULL), GCLP_HICON) != 0);
}

static void setLanguage(uint8_t* ctx, int32_t language) { memcpy(ctx + FIELD_LANGUAGE, &language, 4); }

/* The small services, each answer logged for the test to compare. */
__attribute__((unused)) static void services(uint8_t* ctx) {
    char out[130];
    ((SetIntFn)slot(ctx, SLOT_SET_NEXT_GAME))(2);
    ((PathFn)slot(ctx, SLOT_MAKE_GAME_PATH))("TEX\\FONT1.DDS", out);
    logLine("path %s", out);
    ((SetIntFn)slot(ctx, SLOT_SET_NEXT_GAME))(0);

    uint8_t* blocks[4];
    static const uint32_t sizes[4] = {33554432u, 67108864u, 67108864u, 36175872u};
    for (int i = 0; i < 4; ++i) {
        blocks[i] = (uint8_t*)((BlockFn)slot(ctx, SLOT_GET_MEMORY_BLOCK_32M + i))();
        int zero = blocks[i] && blocks[i][0] == 0 && blocks[i][sizes[i] - 1] == 0;
        if (blocks[i]) blocks[i][sizes[i] - 1] = 0x5A;
        logLine("block %d zero=%d", i, zero);
    }
    int apart = 1;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (i != j && blocks[j] >= blocks[i] && blocks[j] < blocks[i] + sizes[i]) apart = 0;
    logLine("blocks apart=%d", apart);

    AllocFn once = (AllocFn)slot(ctx, SLOT_ALLOC_ONCE);
    void* first = once(100);
    logLine("allocOnce same=%d", first != NULL && once(1000000) == first);

    for (int language = 0; language <= 20; language += 2) {
        setLanguage(ctx, language);
        logLine("language %d %s", language, ((NameFn)slot(ctx, SLOT_GET_LANGUAGE_NAME))());
    }
    setLanguage(ctx, 1);
    const char* names[4] = {"X", "Y", "Z", "W"};
    for (int i = 0; i < 4; ++i) {
        memset(out, 0, sizeof out);
        char* found = ((FindFn)slot(ctx, SLOT_FIND_LOCALIZED_FILE))("TEXT", names[i], "TXT", out);
        logLine("find %s %s", names[i], found == out ? out : "null");
    }
    setLanguage(ctx, 0);
    /* The games' buffers hold 128 bytes: a path of 127 characters is found,
     * one of 128 is not, and nothing is written past the 128th byte. */
    for (int length = 127; length <= 128; ++length) {
        char name[128];
        const int nameLength = length - (int)strlen("1\\TEXT\\.TXT");
        memset(name, 'n', (size_t)nameLength);
        name[nameLength] = '\0';
        char big[160];
        memset(big, 'z', sizeof big);
        char* found = ((FindFn)slot(ctx, SLOT_FIND_LOCALIZED_FILE))("TEXT", name, "TXT", big);
        int untouched = 1;
        for (size_t i = 128; i < sizeof big; ++i)
            if (big[i] != 'z') untouched = 0;
        logLine("find length %d %s untouched=%d", length,
                found == NULL ? "null" : found == big && strlen(big) == (size_t)length ? "found" : "wrong",
                untouched);
    }

    logLine("render %d %d", ((IntFn)slot(ctx, SLOT_GET_RENDER_WIDTH))(), ((IntFn)slot(ctx, SLOT_GET_RENDER_HEIGHT))());

    TicksFn ticks = (TicksFn)slot(ctx, SLOT_GET_TICKS);
    ((IntFn)slot(ctx, SLOT_RESET_TICKS))();
    Sleep(500);
    int32_t fraction = -1;
    uint32_t passed = ticks(&fraction);
    logLine("ticks %u fraction %d", passed, fraction);
    for (int i = 0; i < 3; ++i) {
        ((VoidFn)slot(ctx, SLOT_WAIT_FRAME))();
        ((VoidFn)slot(ctx, SLOT_COUNT_FRAME))();
    }
    ((VoidFn)slot(ctx, SLOT_REQUEST_QUIT))();
}

/* Stand-ins for the save file and the renderer, so the window code's calls
 * of saveSettings can be counted in a real run. */
static int32_t countedSaveSettings(void) {
    logLine("saveSettings");
    return 0;
}
static void renderSizeReset(void) {}

__attribute__((unused)) static void countSaves(uint8_t* ctx) {
    void* save = (void*)countedSaveSettings;
    void* reset = (void*)renderSizeReset;
    memcpy(ctx + SLOT_OFFSET(SLOT_SAVE_SETTINGS), &save, sizeof save);
    memcpy(ctx + SLOT_OFFSET(SLOT_RESET_RENDER_SIZE), &reset, sizeof reset);
    logLine("counting");
    waitForTest(ctx);
    int32_t r[4];
    memcpy(r, ctx + FIELD_WINDOW_RECT, sizeof r);
    logLine("windowRect %d %d %d %d", r[0], r[1], r[2], r[3]);
}

/* Moves the window inside a move loop whose end the host does not see before
 * the run ends: the rectangle is kept for the loop's end, and no pump follows
 * the quit. */
__attribute__((unused)) static void quitInsideMove(uint8_t* ctx) {
    HWND window = FindWindowA("VeskWnd", NULL);
    SetForegroundWindow(window);
    SetActiveWindow(window);
    RECT r;
    GetWindowRect(window, &r);
    SendMessageA(window, WM_ENTERSIZEMOVE, 0, 0);
    MoveWindow(window, r.left + 30, r.top + 20, r.right - r.left, r.bottom - r.top, TRUE);
    int32_t kept[4];
    memcpy(kept, ctx + FIELD_WINDOW_RECT, sizeof kept);
    logLine("kept active=%d windowRect %d %d %d %d", GetActiveWindow() == window, kept[0], kept[1], kept[2],
            kept[3]);
    ((VoidFn)slot(ctx, SLOT_REQUEST_QUIT))();
}

/* Minimises the main window and pumps: the pump returns only once another
 * thread restores the window (or asks for a quit). */
static uint8_t* minimiseContext;
static DWORD WINAPI endMinimisedWait(LPVOID arg) {
    Sleep(1000);
    logLine("ending wait");
    if (arg)
        ((VoidFn)slot(minimiseContext, SLOT_REQUEST_QUIT))();
    else
        ShowWindow(FindWindowA("VeskWnd", NULL), SW_RESTORE);
    return 0;
}

__attribute__((unused)) static void minimise(uint8_t* ctx, int byQuit) {
    TicksFn ticks = (TicksFn)slot(ctx, SLOT_GET_TICKS);
    HWND window = FindWindowA("VeskWnd", NULL);
    minimiseContext = ctx;
    ShowWindow(window, SW_MINIMIZE);
    logLine("minimised iconic=%d", IsIconic(window) ? 1 : 0);
    ticks(NULL);
    HANDLE thread = CreateThread(NULL, 0, endMinimisedWait, byQuit ? ctx : NULL, 0, NULL);
    ((VoidFn)slot(ctx, SLOT_PUMP_MESSAGES))();
    logLine("pump returned ticks=%u", ticks(NULL));
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    ((VoidFn)slot(ctx, SLOT_REQUEST_QUIT))();
}

/* Two steps for the resident-memory test: before and after writing a block.
 * The blocks' addresses are logged, so the test can look at their pages. */
__attribute__((unused)) static void touchBlock(uint8_t* ctx) {
    char line[256] = "ready";
    for (int b = 0; b < 4; ++b) {
        size_t used = strlen(line);
        snprintf(line + used, sizeof line - used, " %llx", (unsigned long long)(uintptr_t)((BlockFn)slot(
                                                                  ctx, SLOT_GET_MEMORY_BLOCK_32M + b))());
    }
    logLine("%s", line);
    waitForTest(ctx);
    memset(((BlockFn)slot(ctx, SLOT_GET_MEMORY_BLOCK_32M + 2))(), 1, 67108864u);
    logLine("touched");
    waitForTest(ctx);
}

/* Drives the achievement and online services from the script in VESK_ACH,
 * commands separated by ';': "u" update, "s I V" set statistic I to V, "r F"
 * reset with flag F, "c B" challenge-mode byte B, "f" fill the two fields the
 * reset clears, "p" log those fields; "o" log the three online slots (set or
 * null) and isOnlineAvailable, "w" openCompanionPage, "l" linkOnlineAccount,
 * "m V" set mouseLook, "k" log mouseLook and overlayActive, "t N" sleep N ms,
 * "S" saveSettings. */
__attribute__((unused)) static void runAchievementScript(uint8_t* ctx) {
    const char* script = getenv("VESK_ACH");
    char buf[1024];
    snprintf(buf, sizeof buf, "%s", script ? script : "");
    for (char* cmd = strtok(buf, ";"); cmd; cmd = strtok(NULL, ";")) {
        int a = 0, b = 0;
        if (!strcmp(cmd, "u")) {
            ((VoidFn)slot(ctx, SLOT_UPDATE_ACHIEVEMENTS))();
        } else if (sscanf(cmd, "s %d %d", &a, &b) == 2) {
            ((SetStatFn)slot(ctx, SLOT_SET_ACHIEVEMENT_STAT))(a, b);
        } else if (sscanf(cmd, "r %i", &a) == 1) {
            ((SetIntFn)slot(ctx, SLOT_RESET_ACHIEVEMENT_STATS))(a);
        } else if (sscanf(cmd, "c %d", &a) == 1) {
            ctx[CHALLENGE_MODE_OFFSET] = (uint8_t)a;
        } else if (!strcmp(cmd, "f")) {
            int32_t word = 1234;
            ctx[RESET_BYTE_OFFSET] = 5;
            memcpy(ctx + RESET_WORD_OFFSET, &word, 4);
        } else if (!strcmp(cmd, "p")) {
            int32_t word;
            memcpy(&word, ctx + RESET_WORD_OFFSET, 4);
            logLine("fields %d %d", ctx[RESET_BYTE_OFFSET], word);
            continue;
        } else if (!strcmp(cmd, "o")) {
            void* available = slot(ctx, SLOT_IS_ONLINE_AVAILABLE);
            logLine("online slots %d %d %d available=%d", available != NULL,
                    slot(ctx, SLOT_OPEN_COMPANION_PAGE) != NULL, slot(ctx, SLOT_LINK_ONLINE_ACCOUNT) != NULL,
                    available ? ((uint8_t (*)(void))available)() : -1);
            continue;
        } else if (!strcmp(cmd, "w")) {
            ((VoidFn)slot(ctx, SLOT_OPEN_COMPANION_PAGE))();
        } else if (!strcmp(cmd, "l")) {
            ((VoidFn)slot(ctx, SLOT_LINK_ONLINE_ACCOUNT))();
        } else if (sscanf(cmd, "m %d", &a) == 1) {
            memcpy(ctx + OFFSET_MOUSE_LOOK, &a, 4);
        } else if (!strcmp(cmd, "k")) {
            int32_t look, overlay;
            memcpy(&look, ctx + OFFSET_MOUSE_LOOK, 4);
            memcpy(&overlay, ctx + OFFSET_OVERLAY_ACTIVE, 4);
            logLine("look %d overlay %d", look, overlay);
            continue;
        } else if (sscanf(cmd, "t %d", &a) == 1) {
            Sleep((DWORD)a);
        } else if (!strcmp(cmd, "S")) {
            logLine("saved %d", ((int32_t (*)(void))slot(ctx, SLOT_SAVE_SETTINGS))());
            continue;
        } else {
            logLine("bad command %s", cmd);
            continue;
        }
        logLine("ach %s", cmd);
    }
}

static int32_t callInt(uint8_t* ctx, int n) { return ((IntFn)slot(ctx, n))(); }

/* The save file where the host keeps it without a store account. */
static void saveFilePath(char* out, size_t size) {
    const char* appData = getenv("APPDATA");
    snprintf(out, size, "%s\\VZX\\savegame.dat", appData ? appData : "");
}

/* saveGame into slot 5 of the current game, plus the credits table. */
__attribute__((unused)) static void saveGameScenario(uint8_t* ctx) {
    static uint8_t data[SAVE_SLOT_SIZE];
    memset(data, 0xA0 + GAME_INDEX, sizeof data);
    int32_t current = callInt(ctx, SLOT_IS_SAVE_FILE_CURRENT);
    void* gameSlot = ((GetGameSlotFn)slot(ctx, SLOT_GET_GAME_SLOT))(5);
    void* saveSlot = ((GetSaveSlotFn)slot(ctx, SLOT_GET_SAVE_SLOT))(currentGame(ctx), 5);
    int32_t result = ((SaveGameFn)slot(ctx, SLOT_SAVE_GAME))(5, data);
    logLine("saveGame current=%d result=%d sameSlot=%d", current, result, gameSlot == saveSlot);
    int32_t count = 0;
    const CreditLine* rows = ((GetCreditsFn)slot(ctx, SLOT_GET_CREDITS))(&count);
    logLine("credits %d first=%s end=%s", count, rows[0].text, rows[count].text ? "text" : "null");
}

/* saveSettings twice, the file replaced by a marker in between: the second
 * call must leave it alone. Then a change is saved. */
__attribute__((unused)) static void saveSettingsScenario(uint8_t* ctx) {
    char path[MAX_PATH];
    saveFilePath(path, sizeof path);
    int32_t first = callInt(ctx, SLOT_SAVE_SETTINGS);
    FILE* f = fopen(path, "wb");
    if (f) {
        fputs("marker", f);
        fclose(f);
    }
    int32_t second = callInt(ctx, SLOT_SAVE_SETTINGS);
    char seen[16] = {0};
    f = fopen(path, "rb");
    if (f) {
        fread(seen, 1, sizeof seen - 1, f);
        fclose(f);
    }
    int32_t brightness = 7;
    memcpy(ctx + SETTINGS_OFFSET + SETTINGS_BRIGHTNESS, &brightness, 4);
    int32_t third = callInt(ctx, SLOT_SAVE_SETTINGS);
    logLine("saveSettings %d %d %d untouched=%d", first, second, third, !strcmp(seen, "marker"));
}

/* The renderer's context is current on this thread while a module runs, so
 * the module may look at GL itself. */
typedef int(WINAPI* GetSwapIntervalFn)(void);
typedef void(WINAPI* GetAttachmentParameterFn)(GLenum, GLenum, GLenum, GLint*);

__attribute__((unused)) static void logPixel(const char* what) {
    GLubyte px[4] = {0, 0, 0, 0};
    glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    logLine("%s %d %d %d", what, px[0], px[1], px[2]);
}

__attribute__((unused)) static void frameScenario(uint8_t* ctx) {
    GetSwapIntervalFn getInterval = (GetSwapIntervalFn)(void*)wglGetProcAddress("wglGetSwapIntervalEXT");
    GetAttachmentParameterFn attachment =
        (GetAttachmentParameterFn)(void*)wglGetProcAddress("glGetFramebufferAttachmentParameteriv");
    GLint encoding = 0;
    if (attachment) attachment(0x8CA9 /* draw framebuffer */, 0x0402 /* back left */, 0x8210 /* colour encoding */, &encoding);
    logLine("encoding 0x%X", encoding);
    IntFn present = (IntFn)slot(ctx, SLOT_PRESENT_FRAME);
    SetIntFn beginFrame = (SetIntFn)slot(ctx, SLOT_BEGIN_FRAME);
    int32_t* vsync = (int32_t*)(ctx + OFFSET_VSYNC);
    int32_t result = present();
    logLine("present result=%d interval=%d", result != 0, getInterval ? getInterval() : -9);
    *vsync = !*vsync;
    logLine("vsync changed interval=%d", getInterval ? getInterval() : -9);
    present();
    logLine("next present interval=%d", getInterval ? getInterval() : -9);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    beginFrame(2);
    logPixel("after flags 2");
    beginFrame(1);
    logPixel("after flags 1");
    ((VoidFn)slot(ctx, SLOT_REQUEST_QUIT))();
}

/* Vertex format 0, 40 bytes. */
typedef struct {
    float coord[3];
    uint8_t extra[4];
    int16_t normal[4];
    int16_t texCoord[4];
    uint8_t light[4];
    uint8_t color[4];
} Vertex0;

typedef void (*PerspectiveFn)(float, int32_t, int32_t, float, float);
typedef void (*OrthoFn)(float, float, float, float, float, float);
typedef void (*RectFn)(int32_t, int32_t, int32_t, int32_t);
typedef void (*UploadFn)(const uint32_t*, uint32_t, const void*, uint32_t);
typedef void (*DrawFn)(void*, uint32_t, uint32_t);
typedef void* (*CreateMeshFn)(const void*, int32_t, int32_t);
typedef void (*DestroyMeshFn)(void*);
typedef void (*MatrixFn)(const int32_t*);
typedef void (*FloatsFn)(const float*);
typedef void (*SelectFn)(int32_t, const float*, int32_t);

/* A quad from (x0, y0) to (x1, y1) at depth z, corners in the order given by
 * the sign of `order` (1: x0y0, x1y0, x1y1, x0y1; -1: reversed). */
static void quad(Vertex0* v, float x0, float y0, float x1, float y1, float z, const uint8_t rgba[4], int order) {
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    for (int i = 0; i < 4; ++i) {
        int k = order > 0 ? i : 3 - i;
        memset(&v[i], 0, sizeof v[i]);
        v[i].coord[0] = xs[k];
        v[i].coord[1] = ys[k];
        v[i].coord[2] = z;
        memcpy(v[i].color, rgba, 4);
    }
}

static void logPixelAt(const char* what, int x, int y) {
    GLubyte px[4] = {0, 0, 0, 0};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    logLine("%s %d %d %d", what, px[0], px[1], px[2]);
}

/* Logs the pixels at the points given by the test: "x,y;x,y;..." in
 * bottom-up window pixels. */
static void logPoints(void) {
    const char* points = getenv("VESK_POINTS");
    while (points && *points) {
        int x, y;
        if (sscanf(points, "%d,%d", &x, &y) != 2) break;
        char name[32];
        snprintf(name, sizeof name, "pixel %d %d", x, y);
        logPixelAt(name, x, y);
        points = strchr(points, ';');
        if (points) ++points;
    }
}

/* Both windings of quads of 4 vertices each, from the dynamic buffers. */
static void drawBothWindings(uint8_t* ctx, const Vertex0* v, int quads) {
    uint32_t indices[12 * 4];
    static const uint32_t pattern[12] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
    for (int q = 0; q < quads; ++q)
        for (int i = 0; i < 12; ++i) indices[12 * q + i] = pattern[i] + 4 * (uint32_t)q;
    ((UploadFn)slot(ctx, SLOT_UPLOAD_DYNAMIC_GEOMETRY))(indices, 12 * (uint32_t)quads, v, 4 * (uint32_t)quads);
    ((DrawFn)slot(ctx, SLOT_DRAW_INDEXED))(NULL, 0, 12 * (uint32_t)quads);
}

/* A quad for draw type 4: the start-up white layer 0 of slot 1 at weight 1,
 * full vertex light, so the pixel is the vertex colour x 2. */
static void litQuad(Vertex0* v, float x0, float y0, float x1, float y1, float z, const uint8_t rgba[4]) {
    quad(v, x0, y0, x1, y1, z, rgba, 1);
    for (int i = 0; i < 4; ++i) {
        v[i].texCoord[2] = v[i].texCoord[3] = 32767;
        memset(v[i].light, 255, 4);
    }
}

/* A near quad drawn first, writing depth, then a farther one across it: the
 * farther one shows only outside the near one. */
static void drawDepthPair(uint8_t* ctx) {
    static const uint8_t nearColour[4] = {100, 60, 20, 255}, farColour[4] = {20, 100, 60, 255};
    Vertex0 v[4];
    ((SelectFn)slot(ctx, SLOT_SELECT_DRAW_MODE))(4, NULL, 0);
    litQuad(v, -420, -60, -300, 60, 300, nearColour);
    drawBothWindings(ctx, v, 1);
    litQuad(v, -560, -40, -420, 140, 350, farColour);
    drawBothWindings(ctx, v, 1);
}

/* A quad of half-size 20 through a model matrix (scale 2, translation
 * (100, 0, 500)) and a view turned 30 degrees about the vertical axis. */
static void drawThroughMatrixChain(uint8_t* ctx, const int32_t identity[12]) {
    static const uint8_t colour[4] = {60, 20, 100, 255};
    const int32_t c = 14189, s = 8192; /* cos and sin of 30 degrees x 16384 */
    const int32_t view[12] = {c, 0, s, 0, 0, 16384, 0, 0, -s, 0, c, 0};
    const int32_t model[12] = {32768, 0, 0, 100 * 16384, 0, 32768, 0, 0, 0, 0, 32768, 500 * 16384};
    Vertex0 v[4];
    ((MatrixFn)slot(ctx, SLOT_SET_VIEW_MATRIX))(view);
    ((MatrixFn)slot(ctx, SLOT_SET_MODEL_MATRIX))(model);
    ((SelectFn)slot(ctx, SLOT_SELECT_DRAW_MODE))(4, NULL, 0);
    litQuad(v, -20, -20, 20, 20, 0, colour);
    drawBothWindings(ctx, v, 1);
    ((MatrixFn)slot(ctx, SLOT_SET_VIEW_MATRIX))(identity);
    ((MatrixFn)slot(ctx, SLOT_SET_MODEL_MATRIX))(identity);
}

/* Two camera-facing sprites of half-size 60 at depth 500 and x xs[k], one
 * upright and one turned by 512/4096 of a turn; white layer 0 of slot 1,
 * light 128. */
static void drawSprites(uint8_t* ctx, const float xs[2]) {
    static const uint8_t colour[4] = {200, 150, 50, 255};
    static const int16_t corners[4][2] = {{-60, -60}, {60, -60}, {60, 60}, {-60, 60}};
    const int16_t angles[2] = {0, 512};
    Vertex0 v[8];
    memset(v, 0, sizeof v);
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 4; ++i) {
            Vertex0* p = &v[4 * k + i];
            p->coord[0] = xs[k];
            p->coord[1] = -300;
            p->coord[2] = 500;
            p->normal[3] = angles[k];
            p->texCoord[2] = corners[i][0];
            p->texCoord[3] = corners[i][1];
            memset(p->light, 128, 3);
            memcpy(p->color, colour, 4);
        }
    ((SelectFn)slot(ctx, SLOT_SELECT_DRAW_MODE))(59, NULL, 0);
    drawBothWindings(ctx, v, 2);
}

/* Begins a frame over the whole w x h window, clearing colour and depth,
 * with the perspective projection to `farPlane` and the camera at the origin. */
static void beginPerspectiveFrame(uint8_t* ctx, int w, int h, float farPlane) {
    const int32_t identity[12] = {16384, 0, 0, 0, 0, 16384, 0, 0, 0, 0, 16384, 0};
    ((RectFn)slot(ctx, SLOT_SET_VIEWPORT))(0, 0, w, h);
    ((RectFn)slot(ctx, SLOT_SET_SCISSOR))(0, 0, w, h);
    ((SetIntFn)slot(ctx, SLOT_BEGIN_FRAME))(3);
    ((PerspectiveFn)slot(ctx, SLOT_SET_PERSPECTIVE))(1.0f, w, h, 1.0f, farPlane);
    ((MatrixFn)slot(ctx, SLOT_SET_VIEW_MATRIX))(identity);
    ((MatrixFn)slot(ctx, SLOT_SET_MODEL_MATRIX))(identity);
}

/* Polygons through the whole matrix chain, a mesh, culling and the scissor,
 * then one present. The test computes where each lands from the projection
 * formulas; the pixels it asks for are logged before the present. */
__attribute__((unused)) static void drawScene(uint8_t* ctx) {
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    int w = vp[2], h = vp[3];
    logLine("size %d %d", w, h);
    const int32_t identity[12] = {16384, 0, 0, 0, 0, 16384, 0, 0, 0, 0, 16384, 0};
    beginPerspectiveFrame(ctx, w, h, 10000.0f);
    ((SelectFn)slot(ctx, SLOT_SELECT_DRAW_MODE))(62, NULL, 0);

    static const uint8_t red[4] = {255, 0, 0, 255}, green[4] = {0, 255, 0, 255}, blue[4] = {0, 0, 255, 255},
                         white[4] = {255, 255, 255, 255};
    Vertex0 v[8];
    quad(v, -200, -100, -40, 100, 400, red, 1);
    quad(v + 4, 40, -100, 200, 100, 400, green, -1); /* faces away: culled */
    const uint32_t indices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    ((UploadFn)slot(ctx, SLOT_UPLOAD_DYNAMIC_GEOMETRY))(indices, 12, v, 8);
    ((DrawFn)slot(ctx, SLOT_DRAW_INDEXED))(NULL, 0, 12);

    /* A mesh with 16-bit indices: 6 indices, 4 vertices. */
    uint8_t blob[8 + 12 + 4 * sizeof(Vertex0)];
    int32_t counts[2] = {6, 4};
    const uint16_t meshIndices[6] = {0, 1, 2, 0, 2, 3};
    memcpy(blob, counts, 8);
    memcpy(blob + 8, meshIndices, 12);
    quad((Vertex0*)(blob + 20), -60, 120, 60, 200, 400, blue, 1);
    void* mesh = ((CreateMeshFn)slot(ctx, SLOT_CREATE_MESH))(blob, 0, 2);
    ((DrawFn)slot(ctx, SLOT_DRAW_INDEXED))(mesh, 0, 6);
    ((DestroyMeshFn)slot(ctx, SLOT_DESTROY_MESH))(mesh);

    drawDepthPair(ctx);
    drawThroughMatrixChain(ctx, identity);
    drawSprites(ctx, (const float[2]){100, 300});

    /* Top-down pixel space; the scissor keeps the top-left quarter. */
    ((OrthoFn)slot(ctx, SLOT_SET_ORTHO))(0, (float)w, (float)h, 0, -1, 1);
    ((VoidFn)slot(ctx, SLOT_USE_ORTHO_PROJECTION))();
    ((SelectFn)slot(ctx, SLOT_SELECT_DRAW_MODE))(62, NULL, 0);
    ((RectFn)slot(ctx, SLOT_SET_SCISSOR))(0, 0, w / 4, h / 4);
    quad(v, 0, 0, (float)w, (float)h, 0, white, 1);
    ((UploadFn)slot(ctx, SLOT_UPLOAD_DYNAMIC_GEOMETRY))(indices, 6, v, 4);
    ((DrawFn)slot(ctx, SLOT_DRAW_INDEXED))(NULL, 0, 6);

    logPoints();
    ((IntFn)slot(ctx, SLOT_PRESENT_FRAME))();
}

/* Meshes of vertex formats 1 to 4, each quad facing the camera so that its
 * four corners lie at one distance: skinned quads placed by their joints,
 * the far-plane background and water-surface quads. The test
 * works out the colours from the shader formulas. */
typedef struct {
    float coord[3];
    int16_t normal[4];
    uint8_t joints[4];
    uint8_t weights[4];
    float uv[2];
} SkinVertex; /* formats 2 (first 28 bytes) and 4 */

typedef struct {
    float coord[3];
    int16_t texCoord[4];
    uint8_t colours[5][4];
} WaterVertex; /* format 3 */

typedef struct {
    int16_t coord[4];
    uint8_t normal[4];
    uint8_t light[4];
    uint8_t color[4];
} StaticVertex; /* format 1 */

/* Rows of a rotation whose z axis points along c. */
static void facing(const float c[3], float r[3][3]) {
    float len = sqrtf(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    float z[3] = {c[0] / len, c[1] / len, c[2] / len};
    float x[3] = {z[2], 0, -z[0]}; /* (0,1,0) x z */
    float xl = sqrtf(x[0] * x[0] + x[2] * x[2]);
    x[0] /= xl, x[2] /= xl;
    float y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
    for (int i = 0; i < 3; ++i) r[i][0] = x[i], r[i][1] = y[i], r[i][2] = z[i];
}

/* Joint j: rotation facing c, translation c * scale. */
static void setJoint(float* joints, int j, const float c[3], float scale) {
    float r[3][3];
    facing(c, r);
    for (int i = 0; i < 3; ++i) {
        float* row = joints + (3 * j + i) * 4;
        row[0] = r[i][0], row[1] = r[i][1], row[2] = r[i][2], row[3] = c[i] * scale;
    }
}

/* Quad corners (+-s, +-s, 0), turned to face the camera around c when c is given. */
static void corner(int i, float s, const float* c, float out[3]) {
    const float xs[4] = {-1, 1, 1, -1}, ys[4] = {-1, -1, 1, 1};
    float local[3] = {xs[i] * s, ys[i] * s, 0};
    if (!c) {
        memcpy(out, local, sizeof local);
        return;
    }
    float r[3][3];
    facing(c, r);
    for (int k = 0; k < 3; ++k) out[k] = r[k][0] * local[0] + r[k][1] * local[1] + c[k];
}

/* One quad as a mesh with 32-bit indices: its first 6 indices wind the
 * corners in their order, the last 6 the other way. Draws `count` from `first`. */
static void drawQuadMeshIndices(uint8_t* ctx, const void* vertices, int format, int stride, uint32_t first,
                                uint32_t count) {
    static const uint32_t indices[12] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
    uint8_t blob[8 + sizeof indices + 4 * 40];
    const int32_t counts[2] = {12, 4};
    memcpy(blob, counts, 8);
    memcpy(blob + 8, indices, sizeof indices);
    memcpy(blob + 8 + sizeof indices, vertices, 4 * (size_t)stride);
    void* mesh = ((CreateMeshFn)slot(ctx, SLOT_CREATE_MESH))(blob, format, 4);
    ((DrawFn)slot(ctx, SLOT_DRAW_INDEXED))(mesh, first, count);
    ((DestroyMeshFn)slot(ctx, SLOT_DESTROY_MESH))(mesh);
}

/* One quad, drawn with both windings. */
static void drawQuadMesh(uint8_t* ctx, const void* vertices, int format, int stride) {
    drawQuadMeshIndices(ctx, vertices, format, stride, 0, 12);
}

/* The far-plane background: a quad across the view, sampling `layer` of the page slot. */
static void drawBackground(uint8_t* ctx, int layer) {
    StaticVertex bg[4];
    memset(bg, 0, sizeof bg);
    for (int i = 0; i < 4; ++i) {
        float p[3];
        corner(i, 30000, NULL, p);
        bg[i].coord[0] = (int16_t)p[0], bg[i].coord[1] = (int16_t)p[1], bg[i].coord[2] = 10000;
        bg[i].normal[3] = (uint8_t)layer;
    }
    ((SelectFn)slot(ctx, SLOT_SELECT_DRAW_MODE))(1, NULL, 0);
    drawQuadMesh(ctx, bg, 1, 20);
}

/* Corner i of a camera-facing skinned quad of half-size 1000 hung on n joints. */
static void skinCorner(SkinVertex* v, int i, const uint8_t* joints, const uint8_t* weights, size_t n) {
    memset(v, 0, sizeof *v);
    corner(i, 1000, NULL, v->coord);
    v->normal[0] = v->normal[1] = 127;
    v->normal[2] = 255;
    memcpy(v->joints, joints, n);
    memcpy(v->weights, weights, n);
}

/* A skinned quad hung on up to three joints with the given weight bytes. */
static void skinnedQuad(uint8_t* ctx, int program, const uint8_t joints[3], const uint8_t weights[3]) {
    SkinVertex v[4];
    for (int i = 0; i < 4; ++i) skinCorner(&v[i], i, joints, weights, 3);
    int format = program == 29 ? 4 : 2;
    ((SelectFn)slot(ctx, SLOT_SELECT_DRAW_MODE))(program, NULL, 0);
    if (format == 4) {
        drawQuadMesh(ctx, v, 4, 36);
        return;
    }
    uint8_t packed[4 * 28];
    for (int i = 0; i < 4; ++i) memcpy(packed + 28 * i, &v[i], 28);
    drawQuadMesh(ctx, packed, 2, 28);
}

static void waterQuad(uint8_t* ctx, int program, const float c[3], float s) {
    WaterVertex v[4];
    memset(v, 0, sizeof v);
    for (int i = 0; i < 4; ++i) corner(i, s, c, v[i].coord);
    ((SelectFn)slot(ctx, SLOT_SELECT_DRAW_MODE))(program, NULL, 0);
    drawQuadMesh(ctx, v, 3, 40);
}

/* A camera-facing static quad (format 1) lit by its vertex light and colour
 * only (draw type 52), drawn with the brightness setting 5. */
static void staticLitQuad(uint8_t* ctx, const float c[3], float s) {
    StaticVertex v[4];
    memset(v, 0, sizeof v);
    for (int i = 0; i < 4; ++i) {
        float p[3];
        corner(i, s, c, p);
        for (int k = 0; k < 3; ++k) v[i].coord[k] = (int16_t)lrintf(p[k]);
        memset(v[i].normal, 127, 3);
        memset(v[i].light, 128, 3);
        v[i].color[0] = 64;
        v[i].color[1] = 32;
    }
    int32_t brightness, five = 5;
    memcpy(&brightness, ctx + SETTINGS_OFFSET + SETTINGS_BRIGHTNESS, 4);
    memcpy(ctx + SETTINGS_OFFSET + SETTINGS_BRIGHTNESS, &five, 4);
    ((SelectFn)slot(ctx, SLOT_SELECT_DRAW_MODE))(52, NULL, 0);
    drawQuadMesh(ctx, v, 1, 20);
    memcpy(ctx + SETTINGS_OFFSET + SETTINGS_BRIGHTNESS, &brightness, 4);
}

static float meshJoints[384];
static const uint8_t MESH_TEXEL[4] = {41, 81, 21, 255};
static void setHdMode(uint8_t* ctx, int on);
typedef void (*UploadLayerFn)(int32_t, int32_t, int32_t, const void*);

/* A BC7 mode-6 block of one colour: equal endpoints, every index 0. The
 * low bits of the four bytes are the endpoints' shared bit, so they must
 * agree. */
static void solidBc7Block(uint8_t out[16], const uint8_t rgba[4]) {
    uint64_t lo = 0x40; /* mode 6 */
    for (int ch = 0; ch < 4; ++ch)
        for (int e = 0; e < 2; ++e) lo |= (uint64_t)(rgba[ch] >> 1) << (7 + 14 * ch + 7 * e);
    lo |= (uint64_t)(rgba[3] & 1) << 63; /* first endpoint's bit */
    memset(out, 0, 16);
    memcpy(out, &lo, 8);
    out[8] = rgba[3] & 1; /* second endpoint's bit; the indices stay 0 */
}

/* Layer `layer` of a BC7 slot `size` texels square, every level one colour. */
static void fillBc7Layer(uint8_t* ctx, int slotNumber, int size, int levels, int layer, const uint8_t rgba[4]) {
    static uint8_t blocks[512 * 512];
    uint8_t block[16];
    solidBc7Block(block, rgba);
    for (size_t i = 0; i < sizeof blocks; i += 16) memcpy(blocks + i, block, 16);
    for (int level = 0; level < levels && (size >> level) * (size >> level) <= (int)sizeof blocks; ++level)
        ((UploadLayerFn)slot(ctx, SLOT_UPLOAD_TEXTURE_LAYER))(slotNumber, layer, level, blocks);
}

__attribute__((unused)) static void meshScenario(uint8_t* ctx) {
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    int w = vp[2], h = vp[3];
    const float clear[4] = {0.2f, 0.4f, 0.6f, 1.0f}, white[4] = {1, 1, 1, 1}, orange[4] = {1.0f, 0.5f, 0.25f, 1};
    setHdMode(ctx, 1);
    ((FloatsFn)slot(ctx, SLOT_SET_CLEAR_COLOR))(clear);
    beginPerspectiveFrame(ctx, w, h, 100000.0f); /* camera at y 0 */
    ((SetIntFn)slot(ctx, SLOT_SET_SHADER_SCALAR))(0);
    ((FloatsFn)slot(ctx, SLOT_SET_SHADER_COLOR))(white);
    /* The page slot's layer 0, which the skinned quads and the background sample. */
    fillBc7Layer(ctx, 3, 512, 6, 0, MESH_TEXEL);

    /* Skinned, unlit texture x 2 with white fog: the colour shows the distance. */
    const float a[3] = {-8533, -3200, 8000}, b[3] = {-2844, -3200, 8000}, c[3] = {2844, -3200, 8000},
                d[3] = {8533, -3200, 8000}, away[3] = {0, -90000, 5000};
    setJoint(meshJoints, 3, a, 1.0f);
    setJoint(meshJoints, 5, b, 1.2f); /* b blended from two joints */
    setJoint(meshJoints, 9, b, 0.8f);
    setJoint(meshJoints, 31, away, 1.0f); /* weight 0: never shows */
    setJoint(meshJoints, 12, c, 1.0f);
    setJoint(meshJoints, 20, d, 1.0f);
    ((FloatsFn)slot(ctx, SLOT_SET_SHADER_ARRAY))(meshJoints);
    skinnedQuad(ctx, 13, (const uint8_t[3]){3, 0, 0}, (const uint8_t[3]){255, 0, 0});
    skinnedQuad(ctx, 13, (const uint8_t[3]){5, 9, 31}, (const uint8_t[3]){192, 63, 0});
    skinnedQuad(ctx, 13, (const uint8_t[3]){12, 0, 0}, (const uint8_t[3]){128, 0, 0}); /* weights short of 1 */
    skinnedQuad(ctx, 29, (const uint8_t[3]){20, 0, 0}, (const uint8_t[3]){255, 0, 0});
    const float lit[3] = {6000, -2000, 9000};
    staticLitQuad(ctx, lit, 900);

    /* The background on the far plane fills only what is still clear. The water
     * surfaces after it: they write no depth. */
    drawBackground(ctx, 0);
    /* Water surfaces: tint by distance, then the fog layer above and below the water. */
    const float close[3] = {-2000, 1000, 3000}, deep[3] = {-12000, 3000, 9000}, above[3] = {6000, 3000, 9000},
                below[3] = {0, 0, 9000};
    waterQuad(ctx, 57, close, 300);
    waterQuad(ctx, 57, deep, 900);
    ((FloatsFn)slot(ctx, SLOT_SET_SHADER_COLOR))(orange);
    ((SetIntFn)slot(ctx, SLOT_SET_SHADER_SCALAR))(5000); /* water level below the camera at y 0 */
    waterQuad(ctx, 58, above, 900);
    ((SetIntFn)slot(ctx, SLOT_SET_SHADER_SCALAR))(-100); /* camera below the water level */
    waterQuad(ctx, 58, below, 900);

    logPoints();
    ((IntFn)slot(ctx, SLOT_PRESENT_FRAME))();
    setHdMode(ctx, 0);
    ((VoidFn)slot(ctx, SLOT_REQUEST_QUIT))();
}

__attribute__((unused)) static void sceneScenario(uint8_t* ctx) {
    drawScene(ctx);
    if (getenv("VESK_HOLD")) {
        logLine("presented");
        waitForTest(ctx);
    }
    ((VoidFn)slot(ctx, SLOT_REQUEST_QUIT))();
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

/* Loops sample.wav, minimises the window for 1.5 s, restores it. The pitch
 * marks the phases in the capture: twice the rate while minimised (so what is
 * mixed then shows), the own rate again from the restore, three times the rate
 * half a second later (so mixing has resumed with the same voice). */
static uint8_t* pauseContext;
static int32_t pauseVoice;

static void setPitch(uint8_t* ctx, int32_t voice, int32_t times) {
    ((SetPitchFn)slot(ctx, SLOT_SET_SAMPLE_PITCH))(voice, times * 65536);
}

static DWORD WINAPI restoreAfterPause(LPVOID window) {
    Sleep(1500);
    setPitch(pauseContext, pauseVoice, 1);
    logLine("restore");
    ShowWindow((HWND)window, SW_RESTORE);
    return 0;
}

__attribute__((unused)) static void minimiseWhilePlaying(uint8_t* ctx) {
    void* wav = loadSample();
    int32_t voice = playSample(ctx, wav, 1);
    HWND window = FindWindowA("VeskWnd", NULL);
    pumpFor(ctx, 1000);
    logLine("minimise");
    ShowWindow(window, SW_MINIMIZE);
    setPitch(ctx, voice, 2);
    pauseContext = ctx;
    pauseVoice = voice;
    /* The pump keeps waiting while the window is minimised: the restore has
     * to come from elsewhere, as it would from the player. */
    HANDLE restorer = CreateThread(NULL, 0, restoreAfterPause, window, 0, NULL);
    pumpFor(ctx, 1500);
    WaitForSingleObject(restorer, INFINITE);
    CloseHandle(restorer);
    pumpFor(ctx, 500);
    setPitch(ctx, voice, 3);
    pumpFor(ctx, 500);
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

typedef void (*LoadPagesFn)(const void*, const uint16_t*, uint16_t);
typedef void (APIENTRY* GetTextureSubImageFn)(GLuint, GLint, GLint, GLint, GLint, GLsizei, GLsizei, GLsizei, GLenum,
                                               GLenum, GLsizei, void*);
typedef void (APIENTRY* ActiveTextureFn)(GLenum);

/* A screen quad in pixels (top-down ortho) sampling `layer` over texels
 * 0..texels of the slot's 256-texel scale. */
static void drawTexturedQuad(uint8_t* ctx, int32_t type, float x0, float x1, float h, int layer, int16_t texels,
                             const uint8_t rgba[4]) {
    Vertex0 v[4];
    quad(v, x0, 0, x1, h, 0, rgba, 1);
    const int16_t uv[4][2] = {{0, 0}, {texels, 0}, {texels, texels}, {0, texels}};
    for (int i = 0; i < 4; ++i) {
        v[i].extra[0] = (uint8_t)layer;
        v[i].texCoord[0] = uv[i][0];
        v[i].texCoord[1] = uv[i][1];
        v[i].light[0] = 128; /* the light doubles: 128 is 1 */
    }
    const uint32_t indices[12] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2}; /* both windings */
    ((SelectFn)slot(ctx, SLOT_SELECT_DRAW_MODE))(type, NULL, 0);
    ((UploadFn)slot(ctx, SLOT_UPLOAD_DYNAMIC_GEOMETRY))(indices, 12, v, 4);
    ((DrawFn)slot(ctx, SLOT_DRAW_INDEXED))(NULL, 0, 12);
}

/* The texture bound on a unit, read back from GL: R, G, B, A of texel (0, 0)
 * of `layer`, and for the volume its first bytes. */
static void logBoundTexel(const char* what, GLenum unit, GLenum binding, int layer, int count) {
    ActiveTextureFn activeTexture = (ActiveTextureFn)(void*)wglGetProcAddress("glActiveTexture");
    GetTextureSubImageFn getSubImage = (GetTextureSubImageFn)(void*)wglGetProcAddress("glGetTextureSubImage");
    GLint name = 0;
    activeTexture(unit);
    glGetIntegerv(binding, &name);
    uint8_t texels[4 * 4 * 4] = {0};
    if (count == 1) /* the volume: one byte a texel */
        getSubImage((GLuint)name, 0, 0, 0, 0, 4, 1, 1, 0x1903 /* red */, GL_UNSIGNED_BYTE, 4, texels);
    else /* whole 4 x 4 blocks, as compressed textures are read */
        getSubImage((GLuint)name, 0, 0, 0, layer, 4, 4, 1, GL_RGBA, GL_UNSIGNED_BYTE, sizeof texels, texels);
    logLine("%s %d %d %d %d", what, texels[0], texels[1], texels[2], texels[3]);
}

/* A layer uploaded by the module and a font the host loaded at start-up,
 * drawn; the white texture and the noise volume read back from their units. */
__attribute__((unused)) static void texturesScenario(uint8_t* ctx) {
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    int w = vp[2], h = vp[3];
    ((RectFn)slot(ctx, SLOT_SET_VIEWPORT))(0, 0, w, h);
    ((RectFn)slot(ctx, SLOT_SET_SCISSOR))(0, 0, w, h);
    ((SetIntFn)slot(ctx, SLOT_BEGIN_FRAME))(3);
    ((OrthoFn)slot(ctx, SLOT_SET_ORTHO))(0, (float)w, (float)h, 0, -1, 1);
    ((VoidFn)slot(ctx, SLOT_USE_ORTHO_PROJECTION))();

    /* Slot 1 made again, layer 5 filled with one colour. */
    ((SetIntFn)slot(ctx, SLOT_DELETE_TEXTURE_SLOT))(1);
    ((SetIntFn)slot(ctx, SLOT_CREATE_TEXTURE_SLOT))(1);
    static uint8_t page[256 * 256 * 4];
    for (int i = 0; i < 256 * 256; ++i) {
        page[4 * i] = 200;
        page[4 * i + 1] = 100;
        page[4 * i + 2] = 50;
        page[4 * i + 3] = 255;
    }
    ((UploadLayerFn)slot(ctx, SLOT_UPLOAD_TEXTURE_LAYER))(1, 5, 0, page);
    static const uint8_t white[4] = {255, 255, 255, 255}, half[4] = {128, 128, 128, 255};
    drawTexturedQuad(ctx, 70, 0, (float)(w / 2), (float)h, 5, 256, white);
    /* Enhanced fonts (slot 6), layer 19: the third game's FONT0, magnified so
     * only level 0 shows. */
    drawTexturedQuad(ctx, 72, (float)(w / 2), (float)w, (float)h, 19, 16, half);
    logPixelAt("layer", w / 4, h / 2);
    logPixelAt("font", 3 * w / 4, h / 2);
    logBoundTexel("font texel", 0x84C0, 0x8C1D /* 2-D array binding */, 19, 4);

    /* Page 8123 (first game's folder) into layer 1 of slot 3. Type 3 samples
     * slot 3 on unit 0, type 5 the noise volume on unit 3; the empty draws
     * only bind. */
    static const uint16_t pages[1] = {8123};
    ((LoadPagesFn)slot(ctx, SLOT_LOAD_TEXTURE_PAGES))(NULL, pages, 1);
    ((SelectFn)slot(ctx, SLOT_SELECT_DRAW_MODE))(3, NULL, 0);
    ((DrawFn)slot(ctx, SLOT_DRAW_INDEXED))(NULL, 0, 0);
    logBoundTexel("white", 0x84C0, 0x8C1D, 0, 4);
    logBoundTexel("page", 0x84C0, 0x8C1D, 1, 4);
    ((SelectFn)slot(ctx, SLOT_SELECT_DRAW_MODE))(5, NULL, 0);
    ((DrawFn)slot(ctx, SLOT_DRAW_INDEXED))(NULL, 0, 0);
    logBoundTexel("noise", 0x84C3, 0x806A /* 3-D binding */, 0, 1);
    ((IntFn)slot(ctx, SLOT_PRESENT_FRAME))();
    ((VoidFn)slot(ctx, SLOT_REQUEST_QUIT))();
}

#include "demo_scene.c"
#include "save_bench.h"
#include "save_kill.h"

#ifndef NO_RUN
/* Plays the movie named by VESK_MOVIE as a game would: update, draw and
 * present once per frame until updateMovie answers 0. "classic_movie" asks
 * for the classic presentation and logs, for every frame shown, the pixels
 * at VESK_POINTS read back before the present, and the time played. */
__attribute__((unused)) static void playMovie(uint8_t* ctx, int classic) {
    OpenMovieFn openMovie = (OpenMovieFn)slot(ctx, SLOT_OPEN_MOVIE);
    IntFn update = (IntFn)slot(ctx, SLOT_UPDATE_MOVIE);
    IntFn present = (IntFn)slot(ctx, SLOT_PRESENT_FRAME);
    const char* name = getenv("VESK_MOVIE");
    if (classic) {
        setHdMode(ctx, 0);
        logLine("movie textures %d", slot(ctx, SLOT_UPLOAD_TEXTURE_LAYER) != NULL);
    }
    logLine("open short=%d missing=%d", openMovie("FMV\\ABC"), openMovie("FMV\\NOSUCH.FMV"));
    /* VESK_TICK_RATE: the game clock's rate under -dev, set as the host's
     * slow-motion key sets it, with the count restarted at the new rate. */
    const char* rate = getenv("VESK_TICK_RATE");
    if (rate) {
        putI32(ctx, FIELD_DEV_TICK_RATE, atoi(rate));
        ((IntFn)slot(ctx, SLOT_RESET_TICKS))();
    }
    /* VESK_WARM_MOVIE: a movie without sound shown for one frame first, as a
     * game's logos come before its intro. A renderer's first draw with the
     * movie program can be slow (a software one compiles it then), and this
     * keeps that cost out of the measured movie. */
    const char* warm = getenv("VESK_WARM_MOVIE");
    if (warm) {
        ((TicksFn)slot(ctx, SLOT_GET_TICKS))(NULL);
        int32_t opened = openMovie(warm);
        logLine("warm %s=%d update=%d", warm, opened, opened ? update() : 0);
        ((VoidFn)slot(ctx, SLOT_DRAW_MOVIE))();
        present();
        ((VoidFn)slot(ctx, SLOT_CLOSE_MOVIE))();
    }
    /* updateMovie counts the ticks since anyone last read the clock: read it
     * now, as a game's frame loop does, or the start-up time counts as played. */
    ((TicksFn)slot(ctx, SLOT_GET_TICKS))(NULL);
    DWORD start = GetTickCount();
    logLine("open %s=%d", name ? name : "", openMovie(name ? name : "CLIP.FMV"));
    int frames = 0;
    for (int i = 0; i < 600; ++i) {
        ((VoidFn)slot(ctx, SLOT_PUMP_MESSAGES))();
        int32_t result = update();
        logLine("update %d", result);
        if (!result) break;
        ++frames;
        if (classic) {
            /* Magenta (the same in sRGB) wherever the movie does not draw. */
            ((RectFn)slot(ctx, SLOT_SET_SCISSOR))(0, 0, ((IntFn)slot(ctx, SLOT_GET_RENDER_WIDTH))(),
                                                  ((IntFn)slot(ctx, SLOT_GET_RENDER_HEIGHT))());
            glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        ((VoidFn)slot(ctx, SLOT_DRAW_MOVIE))();
        if (classic) {
            GLint vp[4];
            glGetIntegerv(GL_VIEWPORT, vp);
            logLine("shown %d size %d %d render %d %d", frames, vp[2], vp[3],
                    ((IntFn)slot(ctx, SLOT_GET_RENDER_WIDTH))(), ((IntFn)slot(ctx, SLOT_GET_RENDER_HEIGHT))());
            logPoints();
        }
        present();
    }
    logLine("frames %d", frames);
    if (classic) logLine("played ms %lu", (unsigned long)(GetTickCount() - start));
    ((VoidFn)slot(ctx, SLOT_CLOSE_MOVIE))();
    logLine("after close update=%d", update());
    ((VoidFn)slot(ctx, SLOT_REQUEST_QUIT))();
}

__declspec(dllexport) void run(uint8_t* ctx) {
    const char* s = scenario();
    logLine("run module=%d current=%d", GAME_INDEX, currentGame(ctx));
    if (!strcmp(s, "context")) {
        dumpContext(ctx);
    } else if (!strcmp(s, "input")) {
        inputSlots(ctx);
        ((VoidFn)slot(ctx, SLOT_REQUEST_QUIT))();
    } else if (!strcmp(s, "keys")) {
        keyLoop(ctx);
        ((VoidFn)slot(ctx, SLOT_REQUEST_QUIT))();
    } else if (!strcmp(s, "pad")) {
        padLoop(ctx);
        ((VoidFn)slot(ctx, SLOT_REQUEST_QUIT))();
    } else if (!strcmp(s, "mouselook")) {
        mouseLookLoop(ctx);
        ((VoidFn)slot(ctx, SLOT_REQUEST_QUIT))();
    } else if (!strcmp(s, "achievements")) {
        runAchievementScript(ctx);
    } else if (!strcmp(s, "wait")) {
        waitForTest(ctx);
    } else if (!strcmp(s, "window")) {
        logLine("render %d %d", ((IntFn)slot(ctx, SLOT_GET_RENDER_WIDTH))(), ((IntFn)slot(ctx, SLOT_GET_RENDER_HEIGHT))());
        logWindowSetUp();
        waitForTest(ctx);
    } else if (!strcmp(s, "services")) {
        services(ctx);
    } else if (!strcmp(s, "minimise") || !strcmp(s, "minimise-quit")) {
        minimise(ctx, !strcmp(s, "minimise-quit"));
    } else if (!strcmp(s, "quitinsidemove")) {
        quitInsideMove(ctx);
    } else if (!strcmp(s, "saves")) {
        countSaves(ctx);
    } else if (!strcmp(s, "touch")) {
        touchBlock(ctx);
    } else if (!strcmp(s, "destroy")) {
        DestroyWindow(FindWindowA("VeskWnd", NULL));
        logLine("destroyed quit=%d", ((IntFn)slot(ctx, SLOT_IS_QUIT_REQUESTED))());
    } else if (!strcmp(s, "quit")) {
        ((VoidFn)slot(ctx, SLOT_REQUEST_QUIT))();
        ((SetIntFn)slot(ctx, SLOT_SET_NEXT_GAME))((GAME_INDEX + 1) % 3);
    } else if (!strcmp(s, "savegame")) {
        saveGameScenario(ctx);
        ((VoidFn)slot(ctx, SLOT_REQUEST_QUIT))();
    } else if (!strcmp(s, "savesettings")) {
        saveSettingsScenario(ctx);
        ((VoidFn)slot(ctx, SLOT_REQUEST_QUIT))();
    } else if (!strcmp(s, "writesave")) {
        int32_t current = callInt(ctx, SLOT_IS_SAVE_FILE_CURRENT);
        logLine("writeSaveFile current=%d result=%d", current, callInt(ctx, SLOT_WRITE_SAVE_FILE));
        ((VoidFn)slot(ctx, SLOT_REQUEST_QUIT))();
    } else if (!strcmp(s, "scene")) {
        sceneScenario(ctx);
    } else if (!strcmp(s, "meshes")) {
        meshScenario(ctx);
    } else if (!strcmp(s, "frame")) {
        frameScenario(ctx);
    } else if (!strcmp(s, "sample") || !strcmp(s, "filtered")) {
        playOnce(ctx, !strcmp(s, "filtered"));
    } else if (!strcmp(s, "music")) {
        playTrack(ctx);
    } else if (!strcmp(s, "movie") || !strcmp(s, "classic_movie")) {
        playMovie(ctx, !strcmp(s, "classic_movie"));
    } else if (!strcmp(s, "oneshot")) {
        playOneShot(ctx);
    } else if (!strcmp(s, "utf8")) {
        decodeText(ctx);
    } else if (!strcmp(s, "minimise-playing")) {
        minimiseWhilePlaying(ctx);
    } else if (!strcmp(s, "savekill")) {
        saveKill(ctx);
    } else if (!strcmp(s, "savebench")) {
        saveBench(ctx);
    } else if (!strcmp(s, "quitplaying")) {
        void* wav = loadSample();
        playSample(ctx, wav, 1);
        pumpFor(ctx, 500);
        ((VoidFn)slot(ctx, SLOT_REQUEST_QUIT))();
        /* wav stays allocated: the voice still points into it. */
    } else if (!strcmp(s, "textures")) {
        texturesScenario(ctx);
    } else if (!strcmp(s, "badnext")) {
        ((SetIntFn)slot(ctx, SLOT_SET_NEXT_GAME))(3);
        ((SetIntFn)slot(ctx, SLOT_SET_NEXT_GAME))(-1);
    } else {
        /* demo and switch: game 1 -> 2 -> 3, then the third ends the program;
         * the demo shows the scene for a moment in each and plays its sounds. */
        if (!strcmp(s, "demo")) {
            demoScene(ctx);
            demoSounds(ctx);
        }
        if (GAME_INDEX < 2) ((SetIntFn)slot(ctx, SLOT_SET_NEXT_GAME))(GAME_INDEX + 1);
    }
    logLine("return module=%d", GAME_INDEX);
}
#endif

#ifndef NO_PATCH
/* VESK_PATCH holds the three results, e.g. "1,-1,0". */
__declspec(dllexport) int32_t patchSaveIfNeeded(uint8_t* ctx) {
    int32_t results[3] = {0, 0, 0};
    const char* wanted = getenv("VESK_PATCH");
    if (wanted) sscanf(wanted, "%d,%d,%d", &results[0], &results[1], &results[2]);
    logLine("patch module=%d current=%d result=%d", GAME_INDEX, currentGame(ctx), results[GAME_INDEX]);
    return results[GAME_INDEX];
}
#endif

#ifndef NO_EXEC
__declspec(dllexport) void exec(void) { logLine("exec called module=%d", GAME_INDEX); }
#endif
