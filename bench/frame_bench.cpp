// One movie's picture drawn again and again at its thumbnail frame, for profiling the renderer on
// a single case: prints the first picture's time and the median and best of the rest, against
// its frame interval. The size defaults to the stage's, the quality to high (a player's default);
// 1920x1080 measures full screen.
//   frame_bench MOVIE.swf [REPEATS] [--size WxH] [--quality low|medium|high]
#include "engine/display/Player.h"
#include "engine/render/Renderer.h"
#include "engine/swf/Movie.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    std::string file;
    int repeats = 50, width = 0, height = 0;
    swf::RenderOptions options;
    options.quality = swf::Quality::High;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--size" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 1 || height < 1 || width > 8192 ||
                height > 8192) {
                std::fprintf(stderr, "frame_bench: --size needs WIDTHxHEIGHT\n");
                return 2;
            }
        } else if (a == "--quality" && i + 1 < argc) {
            const std::string q = argv[++i];
            options.quality = q == "low" ? swf::Quality::Low : q == "medium" ? swf::Quality::Medium : swf::Quality::High;
        } else if (file.empty()) {
            file = a;
        } else {
            repeats = std::max(1, std::atoi(argv[i]));
        }
    }
    if (file.empty()) {
        std::fprintf(stderr, "usage: frame_bench MOVIE.swf [REPEATS] [--size WxH] [--quality low|medium|high]\n");
        return 2;
    }
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    std::shared_ptr<const swf::MovieDefinition> movie;
    try {
        movie = swf::DecodeMovie(bytes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "frame_bench: %s\n", e.what());
        return 1;
    }
    if (width == 0) {
        width = std::clamp(int(std::lround((movie->stage.xMax - movie->stage.xMin) / 20.0)), 1, 4096);
        height = std::clamp(int(std::lround((movie->stage.yMax - movie->stage.yMin) / 20.0)), 1, 4096);
    }
    swf::Player player(movie);
    player.GotoFrame(std::max(1, int(std::lround(player.TotalFrames() * 0.618))));
    std::vector<double> ms;
    for (int i = 0; i <= repeats; ++i) {
        const auto t0 = Clock::now();
        (void)swf::RenderFrameImage(player, QSize(width, height), options);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    const double first = ms.front();
    ms.erase(ms.begin());
    std::sort(ms.begin(), ms.end());
    const double interval = movie->frameRate > 0 ? 1000.0 / movie->frameRate : 0;
    const double median = ms[ms.size() / 2];
    std::printf("%dx%d %s  first %.2f ms  median %.2f ms  best %.2f ms  frame interval %.2f ms (median %.2f of it)\n",
                width, height, options.quality == swf::Quality::Low ? "low" : options.quality == swf::Quality::Medium ? "medium" : "high",
                first, median, ms.front(), interval, interval > 0 ? median / interval : 0.0);
    return 0;
}
