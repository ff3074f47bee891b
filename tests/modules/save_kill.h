/* The "savekill" scenario, included by test_module.c: writes the save file
 * over and over for a test that kills the program at random moments. Each
 * write stamps a counter over the first and the last slot of the file, so a
 * file torn by a kill shows two counters (or a short file). The first line
 * says what the start loaded: the counter the last whole write left. */
#define SLOT_PUT_SAVE_SLOT 23
#define SAVE_KILL_SLOT_BYTES 26624

typedef void* (*PutSaveSlotFn)(int32_t, int32_t, const void*);

static uint32_t stampAt(const uint8_t* slotData) {
    uint32_t n;
    memcpy(&n, slotData, 4);
    return n;
}

__attribute__((unused)) static void saveKill(uint8_t* ctx) {
    GetSaveSlotFn get = (GetSaveSlotFn)slot(ctx, SLOT_GET_SAVE_SLOT);
    PutSaveSlotFn put = (PutSaveSlotFn)slot(ctx, SLOT_PUT_SAVE_SLOT);
    IntFn write = (IntFn)slot(ctx, SLOT_WRITE_SAVE_FILE);
    const uint8_t* firstSlot = (const uint8_t*)get(0, 0);
    const uint8_t* lastSlot = (const uint8_t*)get(2, 31);
    uint32_t loaded = stampAt(firstSlot);
    logLine("loaded first=%u last=%u", loaded, stampAt(lastSlot + SAVE_KILL_SLOT_BYTES - 4));
    static uint32_t words[SAVE_KILL_SLOT_BYTES / 4];
    /* Bounded, so a run nobody kills still ends. */
    for (uint32_t n = loaded + 1; n <= loaded + 2000; ++n) {
        for (size_t i = 0; i < SAVE_KILL_SLOT_BYTES / 4; ++i) words[i] = n;
        put(0, 0, words);
        put(2, 31, words);
        logLine("writing %u", n);
        logLine("written %u result=%d", n, write());
    }
}
