// waveOut output: two buffers of 1/15 s at 44,100 Hz stereo, refilled by the
// audio thread each time the window reports one done (MM_WOM_DONE).
#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "audio/audio_lock.h"
#include "audio/audio_output.h"
#include "audio/mixer.h"
#include "audio/music_files.h"
#include "host/clock.h"
#include "host/host_context.h"
#include "host/window.h"

namespace vesk {

// Four bytes a frame, two 16-bit channels: 2,940 frames (44,100 / 15) give 11,760 bytes, which the
// assert pins.
static constexpr int AUDIO_BUFFER_BYTES = MIX_FRAMES * 4;
static_assert(AUDIO_BUFFER_BYTES == 11760);

static const WAVEFORMATEX AUDIO_FORMAT = {WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 18};

// Interleaved left/right samples; being static they start at zero, so the two buffers queued at
// open play silence before the first mix.
static int16_t audioBuffers[2][MIX_FRAMES * 2];
static WAVEHDR waveHeaders[2];
// Null when no device opened; handleAudioMessages and closeAudioOutput test it to tell the silent
// mode apart.
static HWAVEOUT waveOut;
static HWND audioWindow;
static HANDLE bufferDone;
static HANDLE audioThread;
static std::atomic<int32_t> audioRunning{0};

static void mixInto(int16_t* buffer) {
    const bool pauseMuted =
        std::atomic_ref<int32_t>(hostContext.pauseMutedMusic).load(std::memory_order_relaxed) != 0;
    audioMixer().mixBuffer(buffer, (flagsWord() & FLAG_HD_MODE) != 0, currentTickCount, pauseMuted);
}

static void waitWhileMinimized() {
    while (audioRunning.load(std::memory_order_relaxed) && windowMinimized()) Sleep(10);
}

static DWORD WINAPI audioThreadMain(void*) {
    int index = 0;
    while (audioRunning.load(std::memory_order_relaxed)) {
        // Blocks until a count is released: one per MM_WOM_DONE, or the extra one closeAudioOutput
        // releases to wake it.
        WaitForSingleObject(bufferDone, INFINITE);
        // The wake-up from closeAudioOutput lands here, so no buffer is written to a device about
        // to close.
        if (!audioRunning.load(std::memory_order_relaxed)) break;
        waitWhileMinimized();
        // Buffers come back in the order open queued them, 0 then 1, so alternating refills the
        // one that finished first; it is unprepared before mixing and prepared again before the
        // write.
        WAVEHDR& header = waveHeaders[index];
        waveOutUnprepareHeader(waveOut, &header, sizeof header);
        mixInto(audioBuffers[index]);
        waveOutPrepareHeader(waveOut, &header, sizeof header);
        waveOutWrite(waveOut, &header, sizeof header);
        index ^= 1;
    }
    return 0;
}

// Without a device the voices must still run their course (a module may wait
// for one to end), so the thread mixes on the same cadence into a buffer that
// nobody plays.
static DWORD WINAPI silentThreadMain(void*) {
    using Clock = std::chrono::steady_clock;
    constexpr auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 15));
    auto next = Clock::now();
    while (audioRunning.load(std::memory_order_relaxed)) {
        // Deadlines move by whole periods from the start, so time spent mixing does not drift the
        // cadence.
        next += period;
        std::this_thread::sleep_until(next);
        waitWhileMinimized();
        if (Clock::now() > next + 4 * period) next = Clock::now();  // no burst after a minimised spell
        // Mixed and never played: voices still advance and end, so isSamplePlaying clears as it
        // would with sound.
        mixInto(audioBuffers[0]);
    }
    return 0;
}

void openAudioOutput(void* window) {
    audioLock();  // made now, device or not: every sound service takes it
    audioMixer().music().setFiles(&vorbisMusicFiles());
    WAVEFORMATEX format = AUDIO_FORMAT;
    // With CALLBACK_WINDOW each finished buffer arrives as an MM_WOM_DONE message to the window,
    // which reaches onAudioBufferDone.
    MMRESULT opened = waveOutOpen(&waveOut, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(window), 0,
                                  CALLBACK_WINDOW);
    audioWindow = static_cast<HWND>(window);
    if (opened != MMSYSERR_NOERROR) {
        // Cleared on failure so later calls see no device; the thread then runs silentThreadMain
        // and no semaphore is made.
        waveOut = nullptr;
        audioRunning.store(1, std::memory_order_relaxed);
        audioThread = CreateThread(nullptr, 0, silentThreadMain, nullptr, 0, nullptr);
        return;
    }
    for (int i = 0; i < 2; ++i) {
        waveHeaders[i] = {};
        waveHeaders[i].lpData = reinterpret_cast<LPSTR>(audioBuffers[i]);
        waveHeaders[i].dwBufferLength = AUDIO_BUFFER_BYTES;
        waveOutPrepareHeader(waveOut, &waveHeaders[i], sizeof(WAVEHDR));
        waveOutWrite(waveOut, &waveHeaders[i], sizeof(WAVEHDR));
    }
    audioRunning.store(1, std::memory_order_relaxed);
    bufferDone = CreateSemaphoreA(nullptr, 0, 2, nullptr);
    audioThread = CreateThread(nullptr, 0, audioThreadMain, nullptr, 0, nullptr);
}

void onAudioBufferDone() {
    // No count once running is cleared, so a message after close never touches the closed
    // semaphore.
    if (audioRunning.load(std::memory_order_relaxed)) ReleaseSemaphore(bufferDone, 1, nullptr);
}

void handleAudioMessages() {
    if (!waveOut || !audioWindow) return;
    MSG msg;
    while (PeekMessageA(&msg, audioWindow, MM_WOM_DONE, MM_WOM_DONE, PM_REMOVE)) onAudioBufferDone();
}

void resetAudio() { audioMixer().reset(); }

void closeAudioOutput() {
    if (!audioThread) return;
    audioRunning.store(0, std::memory_order_relaxed);
    if (bufferDone) ReleaseSemaphore(bufferDone, 1, nullptr);
    WaitForSingleObject(audioThread, INFINITE);
    CloseHandle(audioThread);
    audioThread = nullptr;
    if (!waveOut) return;
    CloseHandle(bufferDone);
    bufferDone = nullptr;
    // waveOutReset hands back the queued buffers so both headers can be unprepared before the
    // close.
    waveOutReset(waveOut);
    waveOutUnprepareHeader(waveOut, &waveHeaders[0], sizeof(WAVEHDR));
    waveOutUnprepareHeader(waveOut, &waveHeaders[1], sizeof(WAVEHDR));
    waveOutClose(waveOut);
    waveOut = nullptr;
}

// After the audio thread has ended: nothing else touches the stream.
void closeMusicStream() { audioMixer().music().closeStream(); }

}  // namespace vesk
