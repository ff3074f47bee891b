/* A stand-in for the system's XInput library, built as xinput1_3.dll. User n
 * is plugged in while the file "xinput<n>.txt" exists in the working folder;
 * it holds "buttons leftTrigger rightTrigger thumbLX thumbLY thumbRX thumbRY"
 * in decimal. Every XInputSetState call is appended to "xinput_journal.log". */
#include <windows.h>

#include <stdint.h>
#include <stdio.h>

#include "journal.h"

#define NOT_CONNECTED 1167

typedef struct {
    uint32_t packetNumber;
    uint16_t buttons;
    uint8_t leftTrigger;
    uint8_t rightTrigger;
    int16_t thumbLX, thumbLY, thumbRX, thumbRY;
} PadState;

typedef struct {
    uint16_t leftMotor;
    uint16_t rightMotor;
} Vibration;

__declspec(dllexport) DWORD WINAPI XInputGetState(DWORD user, PadState* state) {
    char path[32];
    sprintf(path, "xinput%lu.txt", (unsigned long)user);
    FILE* f = fopen(path, "rb");
    if (!f) return NOT_CONNECTED;
    int v[7] = {0};
    int n = fscanf(f, "%d %d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]);
    fclose(f);
    if (n != 7) return NOT_CONNECTED; /* caught half-written: try next frame */
    static uint32_t packet;
    state->packetNumber = ++packet;
    state->buttons = (uint16_t)v[0];
    state->leftTrigger = (uint8_t)v[1];
    state->rightTrigger = (uint8_t)v[2];
    state->thumbLX = (int16_t)v[3];
    state->thumbLY = (int16_t)v[4];
    state->thumbRX = (int16_t)v[5];
    state->thumbRY = (int16_t)v[6];
    return 0;
}

__declspec(dllexport) DWORD WINAPI XInputSetState(DWORD user, Vibration* vibration) {
    journalFile = "xinput_journal.log";
    journal("set %lu %u %u", (unsigned long)user, vibration->leftMotor, vibration->rightMotor);
    return 0;
}
