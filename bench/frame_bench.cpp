// One movie's stage-size picture drawn again and again at its thumbnail frame, for profiling the
// renderer on a single case: prints the first picture's time and the median and best of the rest.
//   frame_bench MOVIE.swf [REPEATS]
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
    if (argc < 2) {
        std::fprintf(stderr, "usage: frame_bench MOVIE.swf [REPEATS]\n");
        return 2;
    }
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    std::shared_ptr<const swf::MovieDefinition> movie;
    try {
        movie = swf::DecodeMovie(bytes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "frame_bench: %s\n", e.what());
        return 1;
    }
    const int width = std::clamp(int(std::lround((movie->stage.xMax - movie->stage.xMin) / 20.0)), 1, 4096);
    const int height = std::clamp(int(std::lround((movie->stage.yMax - movie->stage.yMin) / 20.0)), 1, 4096);
    swf::Player player(movie);
    player.GotoFrame(std::max(1, int(std::lround(player.TotalFrames() * 0.618))));
    std::vector<double> ms;
    for (int i = 0; i <= repeats; ++i) {
        const auto t0 = Clock::now();
        (void)swf::RenderFrameImage(player, QSize(width, height));
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    const double first = ms.front();
    ms.erase(ms.begin());
    std::sort(ms.begin(), ms.end());
    const double interval = movie->frameRate > 0 ? 1000.0 / movie->frameRate : 0;
    std::printf("%dx%d  first %.2f ms  median %.2f ms  best %.2f ms  (a third of the frame interval: %.2f ms)\n",
                width, height, first, ms[ms.size() / 2], ms.front(), interval / 3);
    return 0;
}
