// Engine speed over every decodable corpus movie: decode time, time to an 80 x 80 thumbnail at the
// thumbnail frame (player, seek and draw, after decoding), time to draw one frame at stage size.
// Prints median and 95th percentile of each, and for every movie of the corpus's visual cases whether a
// stage-size frame draws within a third of its frame interval. Then the same figures for movies
// made here: 2,000 glyphs of static text, and a morph shape played through its ratios.
//   engine_bench [CORPUS_DIR] [-v]
#include "engine/display/Player.h"
#include "engine/render/Renderer.h"
#include "engine/swf/Movie.h"
#include "tests/support/SwfDefinitions.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using swftest::Tag;

namespace {

// Each timing is the best of this many runs, so one scheduling hiccup does not count.
constexpr int kRuns = 3;
constexpr int kMaxStageSide = 4096;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The first run is kept apart: it pays for the renderer's per-character caches.
template <class F> double Best(F&& f, double* first = nullptr)
{
    double best = 1e300;
    for (int i = 0; i < kRuns; ++i) {
        const auto t0 = Clock::now();
        f();
        const double ms = Ms(Clock::now() - t0);
        if (i == 0 && first)
            *first = ms;
        best = std::min(best, ms);
    }
    return best;
}

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = size_t(std::ceil(p * double(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

void Report(const char* what, const std::vector<double>& v)
{
    std::printf("%-24s n=%3zu  median %8.2f ms  p95 %8.2f ms  max %8.2f ms\n", what, v.size(),
                Percentile(v, 0.5), Percentile(v, 0.95), v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()));
}

struct Timing {
    double decode = 0, thumb = 0, thumbCold = 0, stage = 0, stageFirst = 0;
    int width = 0, height = 0, thumbFrame = 1;
};

// Decode, thumbnail at the thumbnail frame, stage-size frame there; throws what decoding throws.
Timing Measure(const std::vector<uint8_t>& bytes, std::shared_ptr<const swf::MovieDefinition>& movie)
{
    Timing t;
    t.decode = Best([&] { movie = swf::DecodeMovie(bytes); });
    t.thumb = Best([&] {
        swf::Player player(movie);
        t.thumbFrame = std::max(1, int(std::lround(player.TotalFrames() * 0.618)));
        player.GotoFrame(t.thumbFrame);
        (void)swf::RenderFrameImage(player, QSize(80, 80));
    }, &t.thumbCold);
    t.width = std::clamp(int(std::lround((movie->stage.xMax - movie->stage.xMin) / 20.0)), 1, kMaxStageSide);
    t.height = std::clamp(int(std::lround((movie->stage.yMax - movie->stage.yMin) / 20.0)), 1, kMaxStageSide);
    swf::Player player(movie);
    player.GotoFrame(t.thumbFrame);
    // The first picture of a player cuts its shapes into edges; drawn again, it reuses them.
    t.stage = Best([&] { (void)swf::RenderFrameImage(player, QSize(t.width, t.height)); }, &t.stageFirst);
    return t;
}

swftest::Bytes PlaceBytes(uint16_t depth, int id, bool move, int ratio)
{
    swftest::Place2 p;
    p.depth = depth;
    p.move = move;
    p.characterId = id;
    p.matrix = swftest::IdentityMatrix();
    p.ratio = ratio;
    return Tag(26, swftest::PlaceObject2Body(p));
}

// A 550 x 400 px movie of 40 lines of 50 glyphs (DefineFont2 and DefineText, as the tests write
// them): 26 letters, each a curved outline with a hole.
std::vector<uint8_t> StaticTextMovie()
{
    std::vector<swftest::FontGlyph> glyphs;
    for (int i = 0; i < 26; ++i) {
        const int w = 400 + 12 * i, h = 700;
        swftest::ShapeBuilder sb(1, 1, 0);
        sb.Change(-1, 1, -1, true, 0, -h / 2)
            .Curve(0, -h / 2, w / 2, 0).Curve(w / 2, 0, 0, h / 2)
            .Curve(0, h / 2, -w / 2, 0).Curve(-w / 2, 0, 0, -h / 2);
        sb.Rectangle(w / 4, -h * 2 / 3, w / 2, h / 3, 1, 0);
        swftest::Bytes shape{0x10};
        swftest::PutBytes(shape, sb.Finish());
        glyphs.push_back({shape, uint16_t('a' + i), int16_t(w + 100)});
    }
    std::vector<swftest::TextRecordSpec> lines;
    for (int line = 0; line < 40; ++line) {
        swftest::TextRecordSpec r;
        if (line == 0) {
            r.fontId = 1;
            r.height = 180;
        }
        r.color = std::vector<uint8_t>{uint8_t(line * 6), 40, uint8_t(255 - line * 6)};
        r.x = 250;
        r.y = int16_t(190 + 195 * line);
        for (int k = 0; k < 50; ++k)
            r.glyphs.push_back({uint32_t((line * 7 + k) % 26), 210});
        lines.push_back(r);
    }
    swftest::SwfWriter w(8);
    w.Stage(0, 11000, 0, 8000).FrameRate(24).FrameCount(1).SetBackgroundColor(255, 255, 255);
    w.Tag(48, swftest::DefineFont2Body(1, 48, "Rings", glyphs, false));
    w.Tag(11, swftest::DefineTextBody(2, 1, swftest::Rect(0, 11000, 0, 8000), swftest::IdentityMatrix(), 5, 9, lines));
    w.RawTagBytes(PlaceBytes(1, 2, false, -1)).ShowFrame().End();
    return w.Build();
}

// A morph from a small square to a large one over 60 frames, on a 550 x 400 px stage.
std::vector<uint8_t> MorphMovie()
{
    swftest::ShapeBuilder start(1, 1, 1);
    start.Change(-1, 1, 1, true, 500, 500).Curve(500, 0, 500, 0).Line(0, 1000).Line(-1000, 0).Line(0, -1000);
    swftest::Bytes startBytes{0x11};
    swftest::PutBytes(startBytes, start.Finish());
    swftest::ShapeBuilder end(1, 0, 0);
    end.Change(-1, -1, -1, true, 1000, 1000).Curve(4000, -2000, 4000, 2000).Line(0, 5000).Line(-8000, 0).Line(0, -5000);
    swftest::Bytes endBytes{0x00};
    swftest::PutBytes(endBytes, end.Finish());
    swftest::SwfWriter w(8);
    const int frames = 60;
    w.Stage(0, 11000, 0, 8000).FrameRate(24).FrameCount(frames).SetBackgroundColor(255, 255, 255);
    w.Tag(46, swftest::DefineMorphShapeBody(1, swftest::Rect(500, 1500, 500, 1500), swftest::Rect(1000, 9000, 0, 6000),
                                            {255, 0, 0, 255}, {0, 0, 255, 128}, 20, 200, startBytes, endBytes));
    for (int f = 0; f < frames; ++f)
        w.RawTagBytes(PlaceBytes(1, 1, f > 0, f * 65535 / (frames - 1))).ShowFrame();
    w.End();
    return w.Build();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    fs::path corpus = MOVISCOPE_CORPUS_DIR;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-v")
            verbose = true;
        else
            corpus = a;
    }
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(corpus))
        if (e.is_regular_file() && e.path().extension() == ".swf")
            files.push_back(e.path());
    std::sort(files.begin(), files.end());

    std::vector<double> decode, thumb, thumbCold, stage, stageFirst;
    int undecodable = 0, visual = 0, visualFast = 0;
    std::vector<std::string> slowVisual;
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string rel = fs::relative(file, corpus).string();
        std::shared_ptr<const swf::MovieDefinition> movie;
        Timing t;
        try {
            t = Measure(bytes, movie);
        } catch (const std::exception& e) {
            ++undecodable;
            if (verbose)
                std::printf("  undecodable %s: %s\n", rel.c_str(), e.what());
            continue;
        }
        const double dt = t.decode, tt = t.thumb, st = t.stage;
        const int w = t.width, h = t.height;
        decode.push_back(dt);
        thumb.push_back(tt);
        thumbCold.push_back(t.thumbCold);
        stage.push_back(st);
        stageFirst.push_back(t.stageFirst);

        if (verbose)
            std::printf("  %-70s decode %7.2f  thumb %7.2f  stage %4dx%-4d %7.2f ms\n", rel.c_str(), dt, tt, w, h, st);
        if (rel.rfind("ruffle-visual/", 0) == 0) {
            ++visual;
            const double rate = movie->frameRate > 0 ? movie->frameRate : 12.0;
            const double budget = 1000.0 / rate / 3.0;
            if (st < budget)
                ++visualFast;
            else
                slowVisual.push_back(rel + ": " + std::to_string(st) + " ms (first " + std::to_string(t.stageFirst) +
                                     " ms), budget " + std::to_string(budget) + " ms");
        }
    }

    std::printf("engine_bench: %zu movies, %zu decoded, %d undecodable (best of %d runs each)\n", files.size(),
                decode.size(), undecodable, kRuns);
    Report("decode", decode);
    Report("thumbnail 80x80 (first)", thumbCold);
    Report("thumbnail 80x80 (best)", thumb);
    Report("stage frame (first)", stageFirst);
    Report("frame at stage size", stage);
    std::printf("visual cases: %d of %d draw a stage-size frame within a third of their frame interval\n",
                visualFast, visual);
    for (const std::string& s : slowVisual)
        std::printf("  too slow: %s\n", s.c_str());

    std::printf("generated movies (best of %d runs; thumbnail first run in brackets):\n", kRuns);
    for (const auto& [name, bytes] : {std::pair{"static text, 2000 glyphs", StaticTextMovie()},
                                      std::pair{"morph, 60 frames", MorphMovie()}}) {
        std::shared_ptr<const swf::MovieDefinition> movie;
        const Timing t = Measure(bytes, movie);
        const double budget = 1000.0 / movie->frameRate / 3.0;
        std::printf("  %-26s decode %7.2f ms  thumbnail %7.2f ms (%7.2f)  stage %dx%d %7.2f ms (budget %.2f ms)\n",
                    name, t.decode, t.thumb, t.thumbCold, t.width, t.height, t.stage, budget);
    }
    return 0;
}
