// HostContext: the one record shared with the game modules. It is a binary
// interface the modules are compiled against: every offset below is fixed and
// checked. Slots are addresses of functions with the x64 calling convention.
// The host's own parts call each other through these slots as well.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "host/settings.h"

namespace vesk {

// Only pointers to these types appear in the slot signatures, so incomplete declarations suffice
// here.
struct HostContext;
struct InputRecord;
struct MeshBuffers;
struct CreditLine;

using NoOpFn = void (*)();

// Game index, paths, memory (slots 0-9)
using MakeGamePathFn = void (*)(const char* relPath, char* out);
using GetCurrentGameFn = int32_t (*)();
using SetNextGameFn = void (*)(int32_t game);
using GetBlockFn = void* (*)();
using AllocOnceFn = void* (*)(uint64_t size);
using GetLanguageNameFn = const char* (*)();
using FindLocalizedFileFn = char* (*)(const char* dir, const char* name, const char* ext, char* out);
// Input, clock, window (slots 10-20)
using ReadInputFn = uint32_t (*)(InputRecord* record, int32_t mode);
using VoidFn = void (*)();
using ClearMouseDeltaFn = int32_t (*)();
using SetVibrationFn = void (*)(int32_t motor, int32_t attackStep, int32_t peak, int32_t holdTicks,
                                int32_t releaseStep, int32_t on);
using GetTicksFn = uint32_t (*)(int32_t* fraction);
using GetIntFn = int32_t (*)();
using ResetTicksFn = uint32_t (*)();
// Save file and settings (slots 21-30)
using GetSaveSlotFn = void* (*)(int32_t game, int32_t slot);
using PutSaveSlotFn = void* (*)(int32_t game, int32_t slot, const void* src);
using SaveGameFn = int32_t (*)(int32_t slot, const void* src);
using GetGameSlotFn = void* (*)(int32_t slot);
using ResetKeyBindingsFn = void (*)(int32_t set);
using GetCreditsFn = const CreditLine* (*)(int32_t* count);
// Renderer (slots 31-72)
using PresentFrameFn = int32_t (*)();
using BeginFrameFn = void (*)(int32_t flags);
using SetPerspectiveFn = void (*)(float tanHalfFov, int32_t width, int32_t height, float zNear, float zFar);
using SetOrthoFn = void (*)(float left, float right, float bottom, float top, float zNear, float zFar);
using RectFn = void (*)(int32_t x, int32_t y, int32_t width, int32_t height);
using SetRenderTargetFn = void (*)(int32_t colourSlot, int32_t depthSlot, int32_t level, int32_t layer);
using UploadDynamicGeometryFn = void (*)(const uint32_t* indices, uint32_t indexCount, const void* vertices,
                                         uint32_t vertexCount);
using DrawIndexedFn = void (*)(MeshBuffers* mesh, uint32_t first, uint32_t count);
using GetMatrixFn = float* (*)();
using CreateMeshFn = MeshBuffers* (*)(const void* blob, int32_t vertexFormat, int32_t indexSize);
using DestroyMeshFn = void (*)(MeshBuffers* mesh);
using SlotFn = void (*)(int32_t slot);
using UploadTextureLayerFn = void (*)(int32_t slot, int32_t layer, int32_t level, const void* data);
using UploadVolumeTextureFn = void (*)(int32_t slot, const void* data);
using AverageTargetColorFn = uint32_t (*)(int32_t slot);
using SetMatrixFn = void (*)(const int32_t m[12]);
using IntArgFn = void (*)(int32_t value);
using SetVec4Fn = void (*)(const float v[4]);
using SetShaderConstantsFn = void (*)(const float v[16][4]);
using SetShaderArrayFn = void (*)(const float* v);
using SetShaderArraysFn = void (*)(const float* positions, const float* colors, const float* ambient);
using SelectDrawModeFn = void (*)(int32_t type, const float* params, int32_t blend);
using PagePaletteFn = const uint8_t* (*)(uint16_t page);
using UploadTexturePagesFn = void (*)(const uint8_t* const* pages, int32_t count, const uint8_t* palette,
                                      int32_t bitsPerTexel, PagePaletteFn pagePalette);
using LoadTexturePagesFn = void (*)(const void* ignored, const uint16_t* list, uint16_t count);
using LoadTexturePageRangeFn = void (*)(const void* ignored, const uint16_t* list, uint16_t first,
                                        uint16_t count);
using LoadScreenPictureFn = int32_t (*)(const char* name);
// Audio, music, movies, subtitles (slots 73-91)
using PlaySampleFn = int32_t (*)(const void* wav, int32_t volume, int32_t pitch, int32_t pan, int32_t loop);
using IntToIntFn = int32_t (*)(int32_t value);
using SetSamplePanVolumeFn = void (*)(int32_t voice, int32_t pan, int32_t volume);
using SetSamplePitchFn = void (*)(int32_t voice, int32_t pitch);
using SetReverbPresetFn = void (*)(uint16_t preset);
using PlayMusicFn = void (*)(const char* track, int32_t loop);
using StopMusicFn = uint32_t (*)();
using OpenMovieFn = int32_t (*)(const char* name);
using GetSubtitleFn = const char* (*)(int32_t timeMs);
using DecodeUtf8Fn = int32_t (*)(int32_t* codePoint, const char* s);
// Achievements, online (slots 92-98)
using SetAchievementStatFn = void (*)(int32_t index, int32_t value);
using WriteEmptyStringFn = void (*)(char* out);
using IsOnlineAvailableFn = uint8_t (*)();

// One rumble motor's envelope; index 0 drives the small motor, 1 the large.
struct VibrationEnvelope {
    int32_t level;  // 0..0xFF00
    int32_t state;  // 0 idle, 1 attack, 2 hold, 3 release
    // attackStep, peak, holdTicks and releaseStep share their names and order with the
    // setVibration parameters after motor.
    int32_t attackStep;
    int32_t peak;
    int32_t holdTicks;
    int32_t releaseStep;
};
// Six 32-bit words with no padding; the two envelopes end the record exactly at 0xBA0.
static_assert(sizeof(VibrationEnvelope) == 24);

// Field order and explicit gap arrays fix every offset, and the checks below turn any shift into a
// build error. Because the one instance is static, every slot starts null until something
// publishes it, and host code that may meet an unfilled slot tests it first, as runSavePatchPass
// does with isSaveFileCurrent and writeSaveFile. Data words the host gives no start value stay
// zero.
struct HostContext {
    // Puts slot 0 at offset 0x10.
    uint8_t reserved[16];
    // 0x010
    MakeGamePathFn makeGamePath;
    GetCurrentGameFn getCurrentGame;
    // Slot 2, bound to setNextGame; the index it stores is the game whose folder digit
    // makeGamePath and findLocalizedFile use afterwards.
    SetNextGameFn setNextGame;
    GetBlockFn getMemoryBlock32M;
    GetBlockFn getScratchBuffer;
    GetBlockFn getMemoryBlock64M;
    GetBlockFn getMemoryBlock34M;
    AllocOnceFn allocOnce;
    GetLanguageNameFn getLanguageName;
    // No buffer size crosses this slot; the host side assumes 128 bytes.
    FindLocalizedFileFn findLocalizedFile;
    ReadInputFn readInput;
    VoidFn clearInput;
    ClearMouseDeltaFn clearMouseDelta;
    SetVibrationFn setVibration;
    // Slot 14; slots 14 to 20, getTicks through resetTicks, are all filled by publishCoreServices.
    GetTicksFn getTicks;
    GetIntFn getRenderWidth;
    GetIntFn getRenderHeight;
    GetIntFn isQuitRequested;
    VoidFn requestQuit;
    VoidFn pumpMessages;
    ResetTicksFn resetTicks;
    // 0x0B8
    GetIntFn isSaveFileCurrent;
    GetSaveSlotFn getSaveSlot;
    PutSaveSlotFn putSaveSlot;
    GetIntFn writeSaveFile;
    SaveGameFn saveGame;
    GetGameSlotFn getGameSlot;
    GetIntFn saveSettings;
    ResetKeyBindingsFn resetKeyBindings;
    // Slot 29; with waitFrame in slot 34 these are the frame counter and the frame limiter of the
    // run's FrameClock.
    VoidFn countFrame;
    GetCreditsFn getCredits;
    // 0x108
    VoidFn shutdownRenderer;
    VoidFn resetRenderSize;
    PresentFrameFn presentFrame;
    VoidFn waitFrame;
    // Typed NoOpFn like noOp48, noOp49, noOp55 and noOp56; they hold places in the slot order so
    // that the slots after them keep their offsets.
    NoOpFn noOp35;
    NoOpFn noOp36;
    BeginFrameFn beginFrame;
    SetPerspectiveFn setPerspective;
    SetOrthoFn setOrtho;
    RectFn setScissor;
    RectFn setViewport;
    SetRenderTargetFn setRenderTarget;
    UploadDynamicGeometryFn uploadDynamicGeometry;
    DrawIndexedFn drawIndexed;
    GetMatrixFn getShadowBiasMatrix;
    CreateMeshFn createMesh;
    DestroyMeshFn destroyMesh;
    NoOpFn noOp48;
    NoOpFn noOp49;
    SlotFn createTextureSlot;
    SlotFn deleteTextureSlot;
    UploadTextureLayerFn uploadTextureLayer;
    UploadVolumeTextureFn uploadVolumeTexture;
    AverageTargetColorFn averageTargetColor;
    NoOpFn noOp55;
    NoOpFn noOp56;
    VoidFn useOrthoProjection;
    SetMatrixFn setViewMatrix;
    SetMatrixFn setModelMatrix;
    IntArgFn captureShadowMatrix;
    IntArgFn setShaderScalar;
    SetVec4Fn setClearColor;
    SetVec4Fn setShaderColor;
    IntArgFn setShaderTime;
    SetShaderConstantsFn setShaderConstants;
    SetShaderArrayFn setShaderArray;
    SetShaderArraysFn setShaderArrays;
    SelectDrawModeFn selectDrawMode;
    // Takes the pages, one shared palette and a callback that answers a palette for a 16-bit page
    // number.
    UploadTexturePagesFn uploadTexturePages;
    LoadTexturePagesFn loadTexturePages;
    LoadTexturePageRangeFn loadTexturePageRange;
    LoadScreenPictureFn loadScreenPicture;
    // 0x258
    PlaySampleFn playSample;
    IntToIntFn isSamplePlaying;
    IntArgFn stopSample;
    SetSamplePanVolumeFn setSamplePanVolume;
    SetSamplePitchFn setSamplePitch;
    IntArgFn setSoundVolume;
    IntToIntFn setReverbLevel;
    SetReverbPresetFn setReverbPreset;
    IntArgFn setAudioFilter;
    PlayMusicFn playMusic;
    StopMusicFn stopMusic;
    IntToIntFn setMusicVolume;
    OpenMovieFn openMovie;
    GetIntFn updateMovie;
    VoidFn drawMovie;
    VoidFn closeMovie;
    GetSubtitleFn getSubtitle;
    IntToIntFn resetSubtitles;
    DecodeUtf8Fn decodeUtf8;
    VoidFn updateAchievements;
    SetAchievementStatFn setAchievementStat;
    IntArgFn resetAchievementStats;
    WriteEmptyStringFn writeEmptyString;
    // Twelve unused bytes, 0x310 to 0x31B; with the four-byte overlayActive they take the 16 bytes
    // that slots 96 and 97 would occupy, so isOnlineAvailable still lands on slot 98.
    uint8_t unused310[12];
    // A data word inside the slot area, before the last three slots; initHostContext sets it to 0.
    int32_t overlayActive;  // 0x31C
    // Slot 98 at 0x320; its answer is a single byte.
    IsOnlineAvailableFn isOnlineAvailable;  // 0x320
    VoidFn openCompanionPage;
    VoidFn linkOnlineAccount;
    // 0x338: data fields. Words named moduleXXX belong to the game modules;
    // the host only gives them their start values.
    int32_t onlineEnabled;
    // initHostContext sets this to 2.0.
    float shaderParamDefault;
    // Pads 0x340 up to 0x358, 24 bytes.
    uint8_t gap340[0x358 - 0x340];
    // The hex digits of each moduleXXX name are its offset, so module358 sits at 0x358; this one
    // starts at -1.
    int32_t module358;
    uint8_t gap35C[4];
    int32_t showLegal;  // 0x360
    int32_t showLoading;
    int32_t module368;
    uint8_t gap36C[4];
    int32_t legalState;  // 0x370
    int32_t freeMoveInput;
    int32_t stickDirectionsOff;
    uint8_t gap37C[8];
    int32_t devKeyState;  // 0x384
    uint8_t gap388[4];
    int32_t framesPerSecond;  // 0x38C
    uint8_t gap390[4];
    int32_t authTicketReceived;  // 0x394
    // The largest gap, 0x398 to 0x6B0, 792 bytes.
    uint8_t gap398[0x6B0 - 0x398];
    int32_t module6B0;
    int32_t module6B4;
    int32_t pauseMutedMusic;  // 0x6B8
    uint8_t gap6BC[8];
    int32_t presentationToggleLocked;  // 0x6C4
    uint8_t gap6C8[4];
    int32_t keySequenceMatched;  // 0x6CC
    int32_t inputDevice;
    int32_t module6D4;
    uint8_t gap6D8[12];
    int32_t module6E4;  // 0x6E4
    uint8_t gap6E8[12];
    uint8_t keyDown[117];  // 0x6F4
    uint8_t keyDownPrev[117];  // 0x769
    // keyDown and keyDownPrev are 117 bytes each, so the second starts at the unaligned 0x769 and
    // ends at 0x7DE; these two bytes realign mouseLook to 0x7E0.
    uint8_t gap7DE[2];
    int32_t mouseLook;  // 0x7E0
    int32_t mouseDelta[2];
    int32_t mouseButtons;
    int32_t idleFrames;
    int32_t lookCentreMode;
    uint8_t gap7F8[4];
    // Six words, 0x7FC to 0x813, cleared by initHostContext.
    int32_t module7FC[6];  // 0x7FC
    int32_t devMode;  // 0x814
    int32_t module818;  // set together with devMode by "-dev"
    int32_t module81C;
    uint8_t gap820[4];
    int32_t devFreeCamera;  // 0x824
    // Starts at 30, the same as TICKS_PER_SECOND.
    int32_t devTickRate;
    int32_t devToggle;
    uint8_t gap830[4];
    int32_t vsync;  // 0x834
    int32_t module838;
    int32_t timerResetPending;  // 0x83C
    int32_t module840;
    uint8_t gap844[4];
    int32_t localeNotEnUs;  // 0x848
    uint8_t gap84C[4];
    // useHdPages, the next checked field at 0xAE0, leaves Settings at most 0x290 (656) bytes
    // including any padding. Its flags word is shared with the audio thread and is read and
    // written only through the atomic_ref helpers below.
    Settings settings;  // 0x850
    int32_t useHdPages;  // 0xAE0
    int32_t hdTextures;
    int32_t textureResolution;
    int32_t moduleAEC[2];
    int32_t moduleAF4;
    uint32_t padActions;  // 0xAF8
    uint32_t keyActions;
    uint32_t lastActions;
    uint8_t gapB04[4];
    int32_t leftStick[2];  // 0xB08
    // Twenty words, 0xB10 to 0xB5F, so rightStick follows at 0xB60.
    int32_t keyHistory[20];  // 0xB10
    int32_t rightStick[2];  // 0xB60
    int32_t lastKey;  // 0xB68
    uint8_t gapB6C[4];
    // Two 24-byte envelopes, 0xB70 to 0xB9F, ending the record.
    VibrationEnvelope vibration[2];  // 0xB70
};

// #field makes each failed check name its field, so a layout break points at the first field that
// moved.
#define VESK_AT(field, offset) static_assert(offsetof(HostContext, field) == (offset), #field)
// Slot N sits at 0x10 + 8 * N: resetTicks is slot 20 at 0xB0, waitFrame slot 34 at 0x120, and
// linkOnlineAccount ends the slots as slot 100 at 0x330.
VESK_AT(makeGamePath, 0x010);
VESK_AT(getCurrentGame, 0x018);
VESK_AT(setNextGame, 0x020);
VESK_AT(getMemoryBlock32M, 0x028);
VESK_AT(getScratchBuffer, 0x030);
VESK_AT(getMemoryBlock64M, 0x038);
VESK_AT(getMemoryBlock34M, 0x040);
VESK_AT(allocOnce, 0x048);
VESK_AT(getLanguageName, 0x050);
VESK_AT(findLocalizedFile, 0x058);
VESK_AT(readInput, 0x060);
VESK_AT(clearInput, 0x068);
VESK_AT(clearMouseDelta, 0x070);
VESK_AT(setVibration, 0x078);
VESK_AT(getTicks, 0x080);
VESK_AT(getRenderWidth, 0x088);
VESK_AT(getRenderHeight, 0x090);
VESK_AT(isQuitRequested, 0x098);
VESK_AT(requestQuit, 0x0A0);
VESK_AT(pumpMessages, 0x0A8);
VESK_AT(resetTicks, 0x0B0);
VESK_AT(isSaveFileCurrent, 0x0B8);
VESK_AT(getSaveSlot, 0x0C0);
VESK_AT(putSaveSlot, 0x0C8);
VESK_AT(writeSaveFile, 0x0D0);
VESK_AT(saveGame, 0x0D8);
VESK_AT(getGameSlot, 0x0E0);
VESK_AT(saveSettings, 0x0E8);
VESK_AT(resetKeyBindings, 0x0F0);
VESK_AT(countFrame, 0x0F8);
VESK_AT(getCredits, 0x100);
VESK_AT(shutdownRenderer, 0x108);
VESK_AT(resetRenderSize, 0x110);
VESK_AT(presentFrame, 0x118);
VESK_AT(waitFrame, 0x120);
VESK_AT(noOp35, 0x128);
VESK_AT(noOp36, 0x130);
VESK_AT(beginFrame, 0x138);
VESK_AT(setPerspective, 0x140);
VESK_AT(setOrtho, 0x148);
VESK_AT(setScissor, 0x150);
VESK_AT(setViewport, 0x158);
VESK_AT(setRenderTarget, 0x160);
VESK_AT(uploadDynamicGeometry, 0x168);
VESK_AT(drawIndexed, 0x170);
VESK_AT(getShadowBiasMatrix, 0x178);
VESK_AT(createMesh, 0x180);
VESK_AT(destroyMesh, 0x188);
VESK_AT(noOp48, 0x190);
VESK_AT(noOp49, 0x198);
VESK_AT(createTextureSlot, 0x1A0);
VESK_AT(deleteTextureSlot, 0x1A8);
VESK_AT(uploadTextureLayer, 0x1B0);
VESK_AT(uploadVolumeTexture, 0x1B8);
VESK_AT(averageTargetColor, 0x1C0);
VESK_AT(noOp55, 0x1C8);
VESK_AT(noOp56, 0x1D0);
VESK_AT(useOrthoProjection, 0x1D8);
VESK_AT(setViewMatrix, 0x1E0);
VESK_AT(setModelMatrix, 0x1E8);
VESK_AT(captureShadowMatrix, 0x1F0);
VESK_AT(setShaderScalar, 0x1F8);
VESK_AT(setClearColor, 0x200);
VESK_AT(setShaderColor, 0x208);
VESK_AT(setShaderTime, 0x210);
VESK_AT(setShaderConstants, 0x218);
VESK_AT(setShaderArray, 0x220);
VESK_AT(setShaderArrays, 0x228);
VESK_AT(selectDrawMode, 0x230);
VESK_AT(uploadTexturePages, 0x238);
VESK_AT(loadTexturePages, 0x240);
VESK_AT(loadTexturePageRange, 0x248);
VESK_AT(loadScreenPicture, 0x250);
VESK_AT(playSample, 0x258);
VESK_AT(isSamplePlaying, 0x260);
VESK_AT(stopSample, 0x268);
VESK_AT(setSamplePanVolume, 0x270);
VESK_AT(setSamplePitch, 0x278);
VESK_AT(setSoundVolume, 0x280);
VESK_AT(setReverbLevel, 0x288);
VESK_AT(setReverbPreset, 0x290);
VESK_AT(setAudioFilter, 0x298);
VESK_AT(playMusic, 0x2A0);
VESK_AT(stopMusic, 0x2A8);
VESK_AT(setMusicVolume, 0x2B0);
VESK_AT(openMovie, 0x2B8);
VESK_AT(updateMovie, 0x2C0);
VESK_AT(drawMovie, 0x2C8);
VESK_AT(closeMovie, 0x2D0);
VESK_AT(getSubtitle, 0x2D8);
VESK_AT(resetSubtitles, 0x2E0);
VESK_AT(decodeUtf8, 0x2E8);
VESK_AT(updateAchievements, 0x2F0);
VESK_AT(setAchievementStat, 0x2F8);
VESK_AT(resetAchievementStats, 0x300);
VESK_AT(writeEmptyString, 0x308);
VESK_AT(overlayActive, 0x31C);
VESK_AT(isOnlineAvailable, 0x320);
VESK_AT(openCompanionPage, 0x328);
VESK_AT(linkOnlineAccount, 0x330);
VESK_AT(onlineEnabled, 0x338);
VESK_AT(shaderParamDefault, 0x33C);
VESK_AT(module358, 0x358);
VESK_AT(showLegal, 0x360);
VESK_AT(showLoading, 0x364);
VESK_AT(module368, 0x368);
VESK_AT(legalState, 0x370);
VESK_AT(freeMoveInput, 0x374);
VESK_AT(stickDirectionsOff, 0x378);
VESK_AT(devKeyState, 0x384);
VESK_AT(framesPerSecond, 0x38C);
VESK_AT(authTicketReceived, 0x394);
VESK_AT(module6B0, 0x6B0);
VESK_AT(module6B4, 0x6B4);
VESK_AT(pauseMutedMusic, 0x6B8);
VESK_AT(presentationToggleLocked, 0x6C4);
VESK_AT(keySequenceMatched, 0x6CC);
VESK_AT(inputDevice, 0x6D0);
VESK_AT(module6D4, 0x6D4);
VESK_AT(module6E4, 0x6E4);
VESK_AT(keyDown, 0x6F4);
VESK_AT(keyDownPrev, 0x769);
VESK_AT(mouseLook, 0x7E0);
VESK_AT(mouseDelta, 0x7E4);
VESK_AT(mouseButtons, 0x7EC);
VESK_AT(idleFrames, 0x7F0);
VESK_AT(lookCentreMode, 0x7F4);
VESK_AT(module7FC, 0x7FC);
VESK_AT(devMode, 0x814);
VESK_AT(module818, 0x818);
VESK_AT(module81C, 0x81C);
VESK_AT(devFreeCamera, 0x824);
VESK_AT(devTickRate, 0x828);
VESK_AT(devToggle, 0x82C);
VESK_AT(vsync, 0x834);
VESK_AT(module838, 0x838);
VESK_AT(timerResetPending, 0x83C);
VESK_AT(module840, 0x840);
VESK_AT(localeNotEnUs, 0x848);
VESK_AT(settings, 0x850);
VESK_AT(useHdPages, 0xAE0);
VESK_AT(hdTextures, 0xAE4);
VESK_AT(textureResolution, 0xAE8);
VESK_AT(moduleAEC, 0xAEC);
VESK_AT(moduleAF4, 0xAF4);
VESK_AT(padActions, 0xAF8);
VESK_AT(keyActions, 0xAFC);
VESK_AT(lastActions, 0xB00);
VESK_AT(leftStick, 0xB08);
VESK_AT(keyHistory, 0xB10);
VESK_AT(rightStick, 0xB60);
VESK_AT(lastKey, 0xB68);
VESK_AT(vibration, 0xB70);
#undef VESK_AT
// The vibration pair ends exactly at 0xBA0, so the record has no tail padding.
static_assert(sizeof(HostContext) == 0xBA0, "HostContext is 2,976 bytes");

// The one instance, static and zero at start; never moved or freed.
extern HostContext hostContext;

// Fills defaults and the host's own service slots (start-up step 9).
void initHostContext();
// Slots 0-9, 14-20, 29 and 34: game index, paths, memory, clock, window.
void publishCoreServices(HostContext& c);

// The settings' language; the audio thread reads it too.
int32_t currentLanguage();
// The flags word is read by the audio thread too: go through these.
uint32_t flagsWord();
// The relaxed writer side of flagsWord, used for the run's record.
void setFlagsWord(uint32_t flags);
// The same for a record other than the run's one (the clock and input tests use their own).
inline uint32_t flagsWordOf(HostContext& c) {
    // Relaxed order keeps this one word tear-free but orders nothing else, so a reader may see a
    // new flags value before other settings written with it.
    return std::atomic_ref<uint32_t>(c.settings.flags).load(std::memory_order_relaxed);
}
inline void setFlagsWordOf(HostContext& c, uint32_t flags) {
    std::atomic_ref<uint32_t>(c.settings.flags).store(flags, std::memory_order_relaxed);
}

}  // namespace vesk
