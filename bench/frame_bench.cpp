// One movie's picture drawn again and again at its thumbnail frame, for profiling the renderer on
// a single case: prints the first picture's time and the median and best of the rest, with the
// process's processor time per picture (all threads), against its frame interval. The size
// defaults to the stage's, the quality to high (a player's default); 1920x1080 measures full
// screen.
// With --corpus, every movie of the corpus manifest in turn, at 1920x1080 unless --size says
// otherwise: one line each with the median picture time against half its frame interval, movies
// that miss it marked, and a summary of the misses at the end. --size stage draws each movie at its
// own stage size against a third of its interval, the budget of a frame in the preview. On a machine that others share,
// the wall-clock times grow with its load; half the processor time (both cores drawing a
// picture) is shown beside them as what an idle machine would take, and judged apart.
// --no-stroke-cache strokes every line on every draw, for comparing with the kept outlines.
//   frame_bench MOVIE.swf [REPEATS] [--size WxH] [--quality low|medium|high] [--no-stroke-cache]
//   frame_bench --corpus [CORPUS_DIR] [REPEATS] [--size WxH|stage] [--quality low|medium|high] [--only TEXT]
#include "engine/display/Player.h"
#include "engine/render/Renderer.h"
#include "engine/render/StrokeCache.h"
#include "engine/swf/Movie.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Figures {
    int width = 0, height = 0;
    double first = 0, median = 0, best = 0, cpu = 0, interval = 0;
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Throws what decoding throws.
Figures Measure(const std::vector<uint8_t>& bytes, int width, int height, const swf::RenderOptions& options,
                int repeats)
{
    const std::shared_ptr<const swf::MovieDefinition> movie = swf::DecodeMovie(bytes);
    Figures f;
    f.width = width;
    f.height = height;
    if (f.width == 0) {
        f.width = std::clamp(int(std::lround((movie->stage.xMax - movie->stage.xMin) / 20.0)), 1, 4096);
        f.height = std::clamp(int(std::lround((movie->stage.yMax - movie->stage.yMin) / 20.0)), 1, 4096);
    }
    swf::Player player(movie);
    player.GotoFrame(std::max(1, int(std::lround(player.TotalFrames() * 0.618))));
    std::vector<double> ms, cpu;
    for (int i = 0; i <= repeats; ++i) {
        const auto t0 = Clock::now();
        const double c0 = CpuMs();
        (void)swf::RenderFrameImage(player, QSize(f.width, f.height), options);
        const double c = CpuMs() - c0;
        const double w = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (i == 0) {
            f.first = w;
            continue;
        }
        ms.push_back(w);
        cpu.push_back(c);
    }
    f.median = Median(ms);
    f.best = *std::min_element(ms.begin(), ms.end());
    f.cpu = Median(cpu);
    f.interval = movie->frameRate > 0 ? 1000.0 / movie->frameRate : 0;
    return f;
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

const char* QualityName(swf::Quality q)
{
    return q == swf::Quality::Low ? "low" : q == swf::Quality::Medium ? "medium" : "high";
}

// Every movie of the manifest, one line each; returns how many miss their share of the frame
// interval: half, or a third at stage size (width 0).
int RunCorpus(const std::string& dir, int width, int height, const swf::RenderOptions& options, int repeats,
              const std::string& only)
{
    const bool stage = width == 0;
    const char* share = stage ? "a third of" : "half";
    std::ifstream manifest(dir + "/manifest.tsv");
    if (!manifest) {
        std::fprintf(stderr, "frame_bench: no manifest.tsv in %s\n", dir.c_str());
        return -1;
    }
    double load[1] = {0};
    if (getloadavg(load, 1) != 1)
        load[0] = -1;
    const std::string size = stage ? "stage size" : std::to_string(width) + "x" + std::to_string(height);
    std::printf("%s %s, %d pictures each after the first; target: median within %s the frame interval; "
                "load average %.2f\n",
                size.c_str(), QualityName(options.quality), repeats, share, load[0]);
    std::printf("%-72s %7s %8s %8s %8s %8s %6s %8s %6s\n", "movie", "target", "median", "best", "cpu", "first", "",
                "cpu/2", "");
    std::string line;
    std::getline(manifest, line); // the column names
    struct Miss {
        std::string path;
        double median, target;
    };
    std::vector<Miss> misses, idleMisses;
    int measured = 0, failed = 0;
    double slowest = 0;
    std::string slowestPath;
    while (std::getline(manifest, line)) {
        std::istringstream fields(line);
        std::string path;
        std::getline(fields, path, '\t');
        if (path.size() < 4 || path.compare(path.size() - 4, 4, ".swf") != 0)
            continue;
        if (!only.empty() && path.find(only) == std::string::npos)
            continue;
        Figures f;
        try {
            f = Measure(ReadFile(dir + "/" + path), width, height, options, repeats);
        } catch (const std::exception& e) {
            std::printf("%-72s not decoded: %s\n", path.c_str(), e.what());
            ++failed;
            continue;
        }
        ++measured;
        const double target = f.interval / (stage ? 3 : 2);
        const bool miss = f.median > target;
        if (miss)
            misses.push_back({path, f.median, target});
        const bool idleMiss = f.cpu / 2 > target;
        if (idleMiss)
            idleMisses.push_back({path, f.cpu / 2, target});
        if (f.median / target > slowest) {
            slowest = f.median / target;
            slowestPath = path;
        }
        std::printf("%-72s %7.2f %8.2f %8.2f %8.2f %8.2f %6s %8.2f %6s\n", path.c_str(), target, f.median, f.best,
                    f.cpu, f.first, miss ? "MISS" : "ok", f.cpu / 2, idleMiss ? "MISS" : "ok");
        std::fflush(stdout);
    }
    std::printf("\n%d movies drawn, %d not decoded; %zu miss %s their frame interval", measured, failed,
                misses.size(), share);
    if (!slowestPath.empty())
        std::printf("; slowest against its target: %s at %.2f of it", slowestPath.c_str(), slowest);
    std::printf("\n");
    for (const Miss& m : misses)
        std::printf("  MISS %s: %.2f ms against %.2f ms (%.2f times)\n", m.path.c_str(), m.median, m.target,
                    m.median / m.target);
    std::printf("by half the processor time: %zu miss\n", idleMisses.size());
    for (const Miss& m : idleMisses)
        std::printf("  MISS %s: %.2f ms against %.2f ms (%.2f times)\n", m.path.c_str(), m.median, m.target,
                    m.median / m.target);
    return int(misses.size());
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    std::string file, only;
    bool corpus = false;
    int repeats = -1, width = 0, height = 0;
    swf::RenderOptions options;
    options.quality = swf::Quality::High;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--size" && i + 1 < argc && std::string(argv[i + 1]) == "stage") {
            ++i;
            width = height = -1;
        } else if (a == "--size" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 1 || height < 1 || width > 8192 ||
                height > 8192) {
                std::fprintf(stderr, "frame_bench: --size needs WIDTHxHEIGHT\n");
                return 2;
            }
        } else if (a == "--quality" && i + 1 < argc) {
            const std::string q = argv[++i];
            options.quality = q == "low" ? swf::Quality::Low : q == "medium" ? swf::Quality::Medium : swf::Quality::High;
        } else if (a == "--no-stroke-cache") {
            swf::StrokeCache::SetEnabled(false);
        } else if (a == "--corpus") {
            corpus = true;
        } else if (a == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else if (file.empty() && (!corpus || std::atoi(argv[i]) <= 0)) {
            file = a;
        } else {
            repeats = std::max(1, std::atoi(argv[i]));
        }
    }
    if (corpus) {
        if (file.empty())
            file = MOVISCOPE_CORPUS_DIR;
        if (width == 0) {
            width = 1920;
            height = 1080;
        } else if (width < 0) {
            width = height = 0; // each movie's own stage
        }
        const int misses = RunCorpus(file, width, height, options, repeats > 0 ? repeats : 10, only);
        return misses < 0 ? 1 : 0;
    }
    if (file.empty()) {
        std::fprintf(stderr, "usage: frame_bench MOVIE.swf [REPEATS] [--size WxH] [--quality low|medium|high]\n"
                             "       frame_bench --corpus [CORPUS_DIR] [REPEATS] [--size WxH|stage] [--quality Q] [--only TEXT]\n");
        return 2;
    }
    width = std::max(width, 0);
    height = std::max(height, 0);
    Figures f;
    try {
        f = Measure(ReadFile(file), width, height, options, repeats > 0 ? repeats : 50);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "frame_bench: %s\n", e.what());
        return 1;
    }
    std::printf("%dx%d %s  first %.2f ms  median %.2f ms  best %.2f ms  cpu %.2f ms  frame interval %.2f ms "
                "(median %.2f of it)\n",
                f.width, f.height, QualityName(options.quality), f.first, f.median, f.best, f.cpu, f.interval,
                f.interval > 0 ? f.median / f.interval : 0.0);
    return 0;
}
