/*
 * Wraps the one Mixer, its music player and a single movie player in plain functions and stores
 * their addresses in a HostContext, so the game modules reach them only through those slots. Each
 * wrapper forwards straight to audioMixer() or moviePlayer() and adds no state of its own. The
 * subtitle calls hand over currentTickCount itself for the player to call later, while stopMusic
 * passes the tick value at the moment of the call. The movie player is built on first use over the
 * Theora and STR sources, and is given resetAudio and handleAudioMessages so it can clear the
 * sound and answer finished buffers while it waits.
 */
#include "audio/audio_services.h"

#include "audio/audio_output.h"
#include "audio/mixer.h"
#include "audio/movie/movie_player.h"
#include "audio/movie/str_source.h"
#include "audio/movie/theora_source.h"
#include "audio/utf8.h"
#include "host/clock.h"
#include "host/host_context.h"

namespace vesk {

static int32_t playSample(const void* wav, int32_t volume, int32_t pitch, int32_t pan, int32_t loop) {
    return audioMixer().playSample(wav, volume, pitch, pan, loop);
}
static int32_t isSamplePlaying(int32_t voice) { return audioMixer().isSamplePlaying(voice); }
static void stopSample(int32_t voice) { audioMixer().stopSample(voice); }
static void setSamplePanVolume(int32_t voice, int32_t pan, int32_t volume) {
    audioMixer().setSamplePanVolume(voice, pan, volume);
}
static void setSamplePitch(int32_t voice, int32_t pitch) { audioMixer().setSamplePitch(voice, pitch); }
static void setSoundVolume(int32_t volume) { audioMixer().setSoundVolume(volume); }
static int32_t setReverbLevel(int32_t n) { return audioMixer().setReverbLevel(n); }
static void setReverbPreset(uint16_t preset) { audioMixer().setReverbPreset(preset); }
static void setAudioFilter(int32_t on) { audioMixer().setAudioFilter(on); }

static void playMusic(const char* track, int32_t loop) { audioMixer().music().play(track, loop); }
static uint32_t stopMusic() { return audioMixer().music().stop(currentTickCount()); }
static int32_t setMusicVolume(int32_t v) { return audioMixer().music().setVolume(v); }
static const char* getSubtitle(int32_t timeMs) { return audioMixer().music().getSubtitle(timeMs, currentTickCount); }
static int32_t resetSubtitles(int32_t clearAll) {
    return int32_t(audioMixer().music().resetSubtitles(clearAll != 0, currentTickCount));
}

// The one movie of the run: both sources and the player are static.
static TheoraMovie theoraMovie;
static StrMovie strMovie;
// Built on the first movie call, not at start-up; both sources are built over the file-scope
// movies.
static MoviePlayer& moviePlayer() {
    static TheoraSource enhanced(theoraMovie);
    static StrSource classic(strMovie);
    static MoviePlayer player(hostContext, enhanced, classic, resetAudio, handleAudioMessages);
    return player;
}
static int32_t openMovie(const char* name) { return moviePlayer().open(name); }
static int32_t updateMovie() { return moviePlayer().update(); }
static void drawMovie() { moviePlayer().draw(); }
static void closeMovie() { moviePlayer().close(); }

// Nineteen slots; decodeUtf8 goes in as it is, needing nothing from the mixer.
void publishAudioServices(HostContext& c) {
    c.playSample = playSample;
    c.isSamplePlaying = isSamplePlaying;
    c.stopSample = stopSample;
    c.setSamplePanVolume = setSamplePanVolume;
    c.setSamplePitch = setSamplePitch;
    c.setSoundVolume = setSoundVolume;
    c.setReverbLevel = setReverbLevel;
    c.setReverbPreset = setReverbPreset;
    c.setAudioFilter = setAudioFilter;
    c.playMusic = playMusic;
    c.stopMusic = stopMusic;
    c.setMusicVolume = setMusicVolume;
    c.getSubtitle = getSubtitle;
    c.resetSubtitles = resetSubtitles;
    c.decodeUtf8 = decodeUtf8;
    c.openMovie = openMovie;
    c.updateMovie = updateMovie;
    c.drawMovie = drawMovie;
    c.closeMovie = closeMovie;
}

}  // namespace vesk
