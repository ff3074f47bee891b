// Not a test: decodes the same movies with the program's decoders and with
// ffmpeg's (libavcodec, one thread) in one run, and prints frames per second
// and their ratio, one bench-row line per comparison.
//
//   movie_bench [STR file] [Ogg Theora file] [runs] [row suffix] [dense STR file]
//
// A Theora or dense STR file of "-" leaves its row out; a row suffix ("-gcc")
// names the rows of another build of the same benchmark.
//
// mdec: the frames' data is read into memory first; what is timed is
// decodeMdecFrame against avcodec_send_packet/receive_frame on the packets
// of the same frames. str-file, str-file-dense: the whole path from the file
// (in the page cache) to pictures, on the STR file and on one dense in escape
// codes: the program's STR reader and MDEC decoder into the planes against
// ffmpeg's demuxer and decoder from opening the file to its last frame.
// theora: the program's source reads its Ogg pages from the file and copies
// each picture to the planes; ffmpeg decodes packets demuxed beforehand.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "audio/movie/mdec_decoder.h"
#include "audio/movie/movie_planes.h"
#include "audio/movie/str_source.h"
#include "audio/movie/theora_source.h"

using namespace vesk;

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <typename F>
double secondsOf(F&& f) {
    auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// ffmpeg's packets of the first video stream, and a decoder for them.
struct FfmpegMovie {
    AVFormatContext* format = nullptr;
    const AVCodec* codec = nullptr;
    AVCodecParameters* parameters = nullptr;
    std::vector<AVPacket*> packets;

    FfmpegMovie(const char* path, const char* formatName) {
        const AVInputFormat* input = formatName ? av_find_input_format(formatName) : nullptr;
        if (avformat_open_input(&format, path, input, nullptr) < 0) return;
        avformat_find_stream_info(format, nullptr);
        int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (stream < 0) return;
        parameters = format->streams[stream]->codecpar;
        for (;;) {
            AVPacket* packet = av_packet_alloc();
            if (av_read_frame(format, packet) < 0) {
                av_packet_free(&packet);
                break;
            }
            if (packet->stream_index == stream) packets.push_back(packet);
            else av_packet_free(&packet);
        }
    }
    ~FfmpegMovie() {
        for (AVPacket*& p : packets) av_packet_free(&p);
        avformat_close_input(&format);
    }

    // Decodes every packet with a fresh decoder; the frames it gave.
    int decodeAll() {
        AVCodecContext* context = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(context, parameters);
        context->thread_count = 1;
        if (avcodec_open2(context, codec, nullptr) < 0) {
            avcodec_free_context(&context);
            return 0;
        }
        AVFrame* frame = av_frame_alloc();
        int frames = 0;
        auto drain = [&] {
            while (avcodec_receive_frame(context, frame) == 0) ++frames;
        };
        for (AVPacket* p : packets) {
            if (avcodec_send_packet(context, p) == 0) drain();
        }
        avcodec_send_packet(context, nullptr);
        drain();
        av_frame_free(&frame);
        avcodec_free_context(&context);
        return frames;
    }
};

struct StrFrame {
    std::vector<uint8_t> data;
    int32_t version, width, height, quantScale;
};

std::string rowSuffix;

void row(const char* name, const char* what, int runs, double ours, double theirs, const std::string& context) {
    std::printf("bench-row: %s%s | %s | runs %d | ratio %.2f | program %.0f fps, ffmpeg %.0f fps, %s\n", name,
                rowSuffix.c_str(), what, runs, ours / theirs, ours, theirs, context.c_str());
}

bool benchMdec(const char* path, int runs) {
    auto movie = std::make_unique<StrMovie>();
    *movie = {};
    if (!strOpenFile(movie.get(), path)) {
        std::fprintf(stderr, "cannot open %s\n", path);
        return false;
    }
    std::vector<StrFrame> frames;
    while (readStrFrame(movie.get(), true)) {
        if (movie->frameBytes <= STR_FRAME_HEADER_BYTES) continue;
        frames.push_back({std::vector<uint8_t>(movie->frameBuffer + STR_FRAME_HEADER_BYTES,
                                               movie->frameBuffer + movie->frameBytes),
                          movie->version, movie->width, movie->height, movie->quantScale});
    }
    strClose(movie.get());
    FfmpegMovie reference(path, "psxstr");
    if (frames.empty() || reference.packets.empty()) {
        std::fprintf(stderr, "no frames in %s\n", path);
        return false;
    }
    const int repeats = 20;  // passes over the movie per timed run
    std::vector<double> ours, theirs;
    int ffmpegFrames = 0;
    MoviePlanes planes = stagingMoviePlanes();
    std::vector<uint8_t> stream(sizeof movie->frameBuffer + MDEC_STREAM_PADDING);
    for (int run = 0; run < runs; ++run) {
        // Passes alternate, so a machine whose load changes weighs on both.
        double mine = 0, other = 0;
        for (int r = 0; r < repeats; ++r) {
            mine += secondsOf([&] {
                for (const StrFrame& f : frames)
                    decodeMdecFrame(f.data.data(), f.data.size(), f.version, f.width, f.height, f.quantScale, planes,
                                    {stream.data(), stream.size()});
            });
            other += secondsOf([&] { ffmpegFrames = reference.decodeAll(); });
        }
        ours.push_back(mine);
        theirs.push_back(other);
    }
    if (ffmpegFrames != int(frames.size())) {
        std::fprintf(stderr, "ffmpeg decoded %d frames, the program %zu\n", ffmpegFrames, frames.size());
        return false;
    }
    double n = double(frames.size()) * repeats;
    char context[160];
    std::snprintf(context, sizeof context, "%zu frames of %dx%d x %d passes, median of runs", frames.size(),
                  frames[0].width, frames[0].height, repeats);
    row("mdec", "STR (MDEC) frames decoded per second, program / ffmpeg", runs, n / median(ours), n / median(theirs),
        context);
    return true;
}

// ffmpeg from the file to its frames, one thread: the frames it gave. Its
// STR demuxer makes its streams as their sectors come (no probing pass
// here): the decoder is set up at the first video packet, and the sound's
// packets are dropped, the program not decoding them either.
int ffmpegFileFrames(const char* path) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path, av_find_input_format("psxstr"), nullptr) < 0) return 0;
    AVCodecContext* context = nullptr;
    int stream = -1, frames = 0;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto drain = [&] {
        while (avcodec_receive_frame(context, frame) == 0) ++frames;
    };
    while (av_read_frame(format, packet) >= 0) {
        const AVStream* s = format->streams[packet->stream_index];
        if (stream < 0 && s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            const AVCodec* codec = avcodec_find_decoder(s->codecpar->codec_id);
            context = avcodec_alloc_context3(codec);
            avcodec_parameters_to_context(context, s->codecpar);
            context->thread_count = 1;
            if (!codec || avcodec_open2(context, codec, nullptr) < 0) break;
            stream = packet->stream_index;
        }
        if (packet->stream_index == stream && avcodec_send_packet(context, packet) == 0) drain();
        av_packet_unref(packet);
    }
    if (stream >= 0) {
        avcodec_send_packet(context, nullptr);
        drain();
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return frames;
}

bool benchStrFile(const char* name, const char* path, int runs) {
    auto movie = std::make_unique<StrMovie>();  // the program's is static
    const MoviePlanes planes = stagingMoviePlanes();
    const int repeats = 5;  // passes over the movie per timed run
    std::vector<double> ours, theirs;
    int frames = 0, ffmpegFrames = 0;
    for (int run = 0; run < runs; ++run) {
        double mine = 0, other = 0;
        for (int r = 0; r < repeats; ++r) {
            mine += secondsOf([&] {
                *movie = {};
                frames = 0;
                if (!strOpenFile(movie.get(), path)) return;
                while (readStrFrame(movie.get(), true)) frames += strDecodeFrame(movie.get(), planes);
                strClose(movie.get());
            });
            other += secondsOf([&] { ffmpegFrames = ffmpegFileFrames(path); });
        }
        ours.push_back(mine);
        theirs.push_back(other);
    }
    if (frames == 0 || frames != ffmpegFrames) {
        std::fprintf(stderr, "%s: ffmpeg decoded %d frames, the program %d\n", path, ffmpegFrames, frames);
        return false;
    }
    const double n = double(frames) * repeats;
    char context[160];
    std::snprintf(context, sizeof context, "%d frames of %dx%d x %d passes, median of runs", frames, movie->width,
                  movie->height, repeats);
    row(name, "STR file to pictures per second, program / ffmpeg", runs, n / median(ours), n / median(theirs),
        context);
    return true;
}

bool benchTheora(const char* path, int runs) {
    FfmpegMovie reference(path, nullptr);
    if (reference.packets.empty()) {
        std::fprintf(stderr, "no Theora packets in %s\n", path);
        return false;
    }
    auto movie = std::make_unique<TheoraMovie>();
    *movie = {};
    std::vector<double> ours, theirs;
    int frames = 0, ffmpegFrames = 0;
    for (int run = 0; run < runs; ++run) {
        ours.push_back(secondsOf([&] {
            FILE* f = std::fopen(path, "rb");
            if (!f || openTheoraFile(movie.get(), f) != 1) return;
            frames = 0;
            for (;;) {
                movie->tickAccumulator = movie->ticksPerFrame;  // every frame due and copied
                if (!decodeTheoraFrame(movie.get(), 1)) break;
                ++frames;
            }
        }));
        theirs.push_back(secondsOf([&] { ffmpegFrames = reference.decodeAll(); }));
    }
    if (frames == 0 || frames != ffmpegFrames) {
        std::fprintf(stderr, "ffmpeg decoded %d frames, the program %d\n", ffmpegFrames, frames);
        return false;
    }
    char context[160];
    std::snprintf(context, sizeof context, "%d frames of %dx%d, median of runs", frames, reference.parameters->width,
                  reference.parameters->height);
    row("theora", "Ogg Theora frames decoded (and copied) per second, program / ffmpeg", runs, frames / median(ours),
        frames / median(theirs), context);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const char* str = argc > 1 ? argv[1] : MOVIE_BENCH_STR;
    const char* ogv = argc > 2 ? argv[2] : MOVIE_BENCH_OGV;
    int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
    if (argc > 4) rowSuffix = argv[4];
    const char* dense = argc > 5 ? argv[5] : MOVIE_BENCH_DENSE_STR;
    av_log_set_level(AV_LOG_FATAL);
    bool ok = benchMdec(str, runs);
    ok = benchStrFile("str-file", str, runs) && ok;
    if (std::string(dense) != "-") ok = benchStrFile("str-file-dense", dense, runs) && ok;
    if (std::string(ogv) != "-") ok = benchTheora(ogv, runs) && ok;
    return ok ? 0 : 1;
}
