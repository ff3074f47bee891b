/*
 * Defines the single HostContext record and fills it at start-up: initHostContext sets the start
 * values of the data words, publishes the core, input and empty-string slots, reads the locale,
 * loads the save file and publishes the audio slots last. The small adapters here fit host
 * functions to slot signatures, taking the game from nextGame and the language from the settings.
 * The language and the flags word go through relaxed atomic_ref because the audio thread reads
 * them while the main thread writes.
 */
#include "host/host_context.h"

#include <atomic>
#include <cstring>

#include "host/clock.h"
#include "host/game_index.h"
#include "host/game_paths.h"
#include "host/languages.h"
#include "host/locale.h"
#include "host/memory_blocks.h"
#include "host/save_file.h"
#include "host/window.h"
#include "audio/audio_services.h"
#include "input/input.h"

namespace vesk {

// Static storage, so every slot the host does not publish stays null.
HostContext hostContext;

static void writeEmptyString(char* out) { out[0] = '\0'; }

// The language is read on the audio thread too (music lookup).
int32_t currentLanguage() {
    // atomic_ref over the plain field gives a tear-free read without changing the record's layout.
    return std::atomic_ref<int32_t>(hostContext.settings.language).load(std::memory_order_relaxed);
}

static const char* getLanguageName() { return languageNativeName(currentLanguage()); }

// The games pass 128-byte buffers.
static char* findLocalizedFileSlot(const char* dir, const char* name, const char* ext, char* out) {
    // The slot signature carries no size, so 128 is assumed; a longer candidate counts as not
    // found.
    return findLocalizedFile(nextGameIndex(), currentLanguage(), dir, name, ext, out, LOCALIZED_PATH_SIZE);
}

uint32_t flagsWord() { return flagsWordOf(hostContext); }

void setFlagsWord(uint32_t flags) {
    std::atomic_ref<uint32_t>(hostContext.settings.flags).store(flags, std::memory_order_relaxed);
}

void initHostContext() {
    HostContext& c = hostContext;
    c.shaderParamDefault = 2.0f;
    c.devMode = 0;
    c.module818 = 0;
    c.overlayActive = 0;
    c.textureResolution = 2;

    publishCoreServices(c);
    publishInputServices(c);
    c.writeEmptyString = writeEmptyString;

    c.module81C = -1;
    c.devTickRate = 30;
    c.vsync = 1;
    c.module838 = 0;
    c.timerResetPending = 1;
    c.module840 = 0;
    c.module6D4 = 0;
    c.module358 = -1;
    c.module6E4 = 0;
    c.showLegal = 1;
    c.legalState = 0;
    c.showLoading = 1;
    c.module368 = 0;
    std::memset(c.module7FC, 0, sizeof c.module7FC);
    c.moduleAEC[0] = c.moduleAEC[1] = -1;
    c.moduleAF4 = -1;

    // 0 for an en-US user locale, 1 for any other.
    c.localeNotEnUs = userLocaleIsEnUs() ? 0 : 1;

    c.module6B0 = -1;
    c.module6B4 = 0;
    c.onlineEnabled = 1;
    std::memset(c.keyDown, 0, sizeof c.keyDown);
    std::memset(c.keyDownPrev, 0, sizeof c.keyDownPrev);

    // The save file is loaded after all start values above are set, and the audio slots are
    // published only after it.
    loadSaveFile();
    publishAudioServices(c);
}

void publishCoreServices(HostContext& c) {
    c.makeGamePath = makeGamePath;
    c.getCurrentGame = getCurrentGame;
    c.setNextGame = setNextGame;
    c.getMemoryBlock32M = getMemoryBlock32M;
    c.getScratchBuffer = getScratchBuffer;
    c.getMemoryBlock64M = getMemoryBlock64M;
    c.getMemoryBlock34M = getMemoryBlock34M;
    c.allocOnce = allocOnce;
    c.getLanguageName = getLanguageName;
    c.findLocalizedFile = findLocalizedFileSlot;
    c.getTicks = getTicks;
    c.getRenderWidth = getRenderWidth;
    c.getRenderHeight = getRenderHeight;
    c.isQuitRequested = isQuitRequested;
    c.requestQuit = requestQuit;
    c.pumpMessages = pumpMessages;
    c.resetTicks = resetTicks;
    c.countFrame = countFrame;
    c.waitFrame = waitFrame;
}

}  // namespace vesk
