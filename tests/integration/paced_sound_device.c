/* An ALSA playback device for the integration tests: it plays at the pace of
 * a real sound card and keeps every byte it is given, in order, in the file
 * named by its "file" setting.
 *
 * ALSA's null device reports whatever it is given as played at once, so under
 * Wine the program's buffers came back about three times faster than they
 * play and any short stall of the main thread showed as an underrun that a
 * player's device would never have. Here the play position moves with the
 * monotonic clock, as a card's does. When nothing is left to play it waits
 * (the card plays silence) and does not catch up afterwards.
 *
 * Configuration, in the ALSA configuration of the program's HOME:
 *   pcm_type.vesk_paced { lib "/path/libasound_module_pcm_vesk_paced.so" }
 *   pcm.!default { type vesk_paced; file "/path/capture.raw" }
 * The file is created, or emptied, when the device is first set up. With
 * "stalled true" the device takes what fits in its ring and never plays: a
 * card that stopped answering.
 */
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

typedef struct {
    snd_pcm_ioplug_t io;
    char* path;
    int capture;
    int stalled;
    /* Nanoseconds times the rate not yet played as a whole frame. */
    unsigned long long owed;
    struct timespec last;
} PacedDevice;

static long long nanosecondsSince(struct timespec* last) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long ns = (long long)(now.tv_sec - last->tv_sec) * 1000000000LL + (now.tv_nsec - last->tv_nsec);
    *last = now;
    return ns;
}

static int pacedStart(snd_pcm_ioplug_t* io) {
    PacedDevice* d = io->private_data;
    nanosecondsSince(&d->last);
    d->owed = 0;
    return 0;
}

static int pacedStop(snd_pcm_ioplug_t* io) {
    (void)io;
    return 0;
}

/* The play position in the ring. It moves by the frames the clock says have
 * played since the last call, but never past what has been written; a move
 * is kept under a whole ring so the library reads it without ambiguity. */
static snd_pcm_sframes_t pacedPointer(snd_pcm_ioplug_t* io) {
    PacedDevice* d = io->private_data;
    long long ns = nanosecondsSince(&d->last);
    if (io->state != SND_PCM_STATE_RUNNING && io->state != SND_PCM_STATE_DRAINING)
        return (snd_pcm_sframes_t)(io->hw_ptr % io->buffer_size);
    if (ns < 0) ns = 0;
    if (ns > 1000000000LL) ns = 1000000000LL;
    d->owed += (unsigned long long)ns * io->rate;
    snd_pcm_uframes_t due = d->owed / 1000000000ULL;
    d->owed %= 1000000000ULL;
    snd_pcm_uframes_t queued = io->appl_ptr - io->hw_ptr;
    if (queued > io->buffer_size - 1) queued = io->buffer_size - 1;
    if (d->stalled) due = 0;
    if (due >= queued) {
        due = queued;
        d->owed = 0;  // ran dry: the time spent waiting is not made up later
    }
    return (snd_pcm_sframes_t)((io->hw_ptr + due) % io->buffer_size);
}

static snd_pcm_sframes_t pacedTransfer(snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t* areas,
                                       snd_pcm_uframes_t offset, snd_pcm_uframes_t size) {
    PacedDevice* d = io->private_data;
    const char* data = (const char*)areas[0].addr + (areas[0].first + areas[0].step * offset) / 8;
    size_t bytes = size * areas[0].step / 8;
    while (bytes > 0) {
        ssize_t n = write(d->capture, data, bytes);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -errno;
        }
        data += n;
        bytes -= (size_t)n;
    }
    return (snd_pcm_sframes_t)size;
}

static int pacedHwParams(snd_pcm_ioplug_t* io, snd_pcm_hw_params_t* params) {
    (void)params;
    PacedDevice* d = io->private_data;
    if (d->capture < 0) d->capture = open(d->path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return d->capture < 0 ? -errno : 0;
}

static int pacedClose(snd_pcm_ioplug_t* io) {
    PacedDevice* d = io->private_data;
    if (d->capture >= 0) close(d->capture);
    if (io->poll_fd >= 0) close(io->poll_fd);
    free(d->path);
    free(d);
    return 0;
}

static const snd_pcm_ioplug_callback_t PACED_CALLBACKS = {
    .start = pacedStart,
    .stop = pacedStop,
    .pointer = pacedPointer,
    .transfer = pacedTransfer,
    .hw_params = pacedHwParams,
    .close = pacedClose,
};

static int setConstraints(snd_pcm_ioplug_t* io) {
    static const unsigned int access[] = {SND_PCM_ACCESS_RW_INTERLEAVED};
    static const unsigned int formats[] = {SND_PCM_FORMAT_S16_LE};
    int err;
    if ((err = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_ACCESS, 1, access)) < 0 ||
        (err = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_FORMAT, 1, formats)) < 0 ||
        (err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_CHANNELS, 1, 2)) < 0 ||
        (err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_RATE, 8000, 192000)) < 0 ||
        (err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 64, 1 << 20)) < 0 ||
        (err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_BUFFER_BYTES, 128, 4 << 20)) < 0 ||
        (err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIODS, 2, 1024)) < 0)
        return err;
    return 0;
}

SND_PCM_PLUGIN_DEFINE_FUNC(vesk_paced) {
    (void)root;
    const char* path = NULL;
    int stalled = 0;
    snd_config_iterator_t i, next;
    snd_config_for_each(i, next, conf) {
        snd_config_t* n = snd_config_iterator_entry(i);
        const char* id;
        if (snd_config_get_id(n, &id) < 0) continue;
        if (!strcmp(id, "comment") || !strcmp(id, "type") || !strcmp(id, "hint")) continue;
        if (!strcmp(id, "file") && snd_config_get_string(n, &path) >= 0) continue;
        if (!strcmp(id, "stalled") && (stalled = snd_config_get_bool(n)) >= 0) continue;
        SNDERR("vesk_paced: unknown or bad field %s", id);
        return -EINVAL;
    }
    if (!path) {
        SNDERR("vesk_paced: no file");
        return -EINVAL;
    }
    if (stream != SND_PCM_STREAM_PLAYBACK) return -EINVAL;

    PacedDevice* d = calloc(1, sizeof *d);
    if (!d) return -ENOMEM;
    d->capture = -1;
    d->stalled = stalled;
    d->path = strdup(path);
    d->io.version = SND_PCM_IOPLUG_VERSION;
    d->io.name = "vesk paced capture";
    d->io.callback = &PACED_CALLBACKS;
    d->io.private_data = d;
    // Always ready: the writers under test do not block, they ask how much fits.
    d->io.poll_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    d->io.poll_events = POLLOUT;
    int err = d->path && d->io.poll_fd >= 0 ? snd_pcm_ioplug_create(&d->io, name, stream, mode) : -ENOMEM;
    if (err < 0) {
        if (d->io.poll_fd >= 0) close(d->io.poll_fd);
        free(d->path);
        free(d);
        return err;
    }
    if ((err = setConstraints(&d->io)) < 0) {
        snd_pcm_ioplug_delete(&d->io);
        return err;
    }
    *pcmp = d->io.pcm;
    return 0;
}

SND_PCM_PLUGIN_SYMBOL(vesk_paced);
