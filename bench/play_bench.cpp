// Time spent playing movies, without drawing: every movie under a folder (the corpus by default)
// plays FRAMES frames, and each frame's step (its scripts, clip events, intervals and display list
// changes) is timed against a third of the movie's frame interval, the share a player can give
// them beside drawing. One line per movie with its median and slowest step; movies whose slowest
// step misses are marked, and a summary ends the list. A movie's first frame also sets up its
// classes and is shown apart (it runs once, behind the preview's loading).
//   play_bench [FOLDER] [FRAMES] [--only TEXT]
#include "engine/display/Player.h"
#include "engine/swf/Movie.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::vector<uint8_t> ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

} // namespace

int main(int argc, char** argv)
{
    std::string folder = MOVISCOPE_CORPUS_DIR, only;
    int frames = 120;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            only = argv[++i];
        else
            positional.push_back(argv[i]);
    }
    if (!positional.empty())
        folder = positional[0];
    if (positional.size() > 1)
        frames = std::max(1, std::atoi(positional[1].c_str()));

    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec); !ec && it != std::filesystem::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().string();
        if (it->is_regular_file() && it->path().extension() == ".swf" && name.find(only) != std::string::npos)
            files.push_back(it->path());
    }
    if (files.empty()) {
        std::fprintf(stderr, "play_bench: no movies under %s\n", folder.c_str());
        return 1;
    }
    std::sort(files.begin(), files.end());

    int played = 0, undecoded = 0, misses = 0;
    double worstRatio = 0;
    std::string worst;
    std::printf("%-70s %8s %8s %8s %8s\n", "movie", "first", "median", "slowest", "third");
    for (const auto& file : files) {
        std::shared_ptr<const swf::MovieDefinition> movie;
        try {
            movie = swf::DecodeMovie(ReadFile(file));
        } catch (const std::exception&) {
            ++undecoded;
            continue;
        }
        const double third = 1000.0 / std::max(1.0, movie->frameRate) / 3;
        auto t0 = Clock::now();
        swf::Player player(movie);
        const double first = Ms(t0, Clock::now());
        std::vector<double> steps;
        for (int i = 1; i < frames; ++i) {
            t0 = Clock::now();
            player.Advance(true);
            steps.push_back(Ms(t0, Clock::now()));
        }
        std::sort(steps.begin(), steps.end());
        const double median = steps.empty() ? 0 : steps[steps.size() / 2];
        const double slowest = steps.empty() ? 0 : steps.back();
        const bool miss = slowest > third;
        misses += miss;
        ++played;
        const std::string name = std::filesystem::relative(file, folder).string();
        if (slowest / third > worstRatio) {
            worstRatio = slowest / third;
            worst = name;
        }
        std::printf("%-70s %8.2f %8.3f %8.2f %8.2f%s\n", name.c_str(), first, median, slowest, third, miss ? "  MISS" : "");
    }
    std::printf("%d movies played %d frames each, %d not decoded; %d miss a third of their frame interval; "
                "slowest against its target: %s at %.2f of it\n",
                played, frames, undecoded, misses, worst.c_str(), worstRatio);
    return 0;
}
