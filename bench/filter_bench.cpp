// Each filter kind, and a layer's normal blend, over one layer the size a filtered object takes
// at full screen (a disc with room around it), run again and again: prints the best and median
// time of each. The best time stays steady on a machine others share, so it shows what a change
// to a filter's loop gains where a whole frame's time would drown it.
//   filter_bench [SIDE] [REPEATS]
#include "engine/render/Canvas.h"
#include "engine/render/Effects.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

QImage Disc(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    swf::EdgeList area;
    const double c = side / 2.0, r = side / 3.0;
    for (int i = 0; i <= 64; ++i) {
        const double t = i * 2 * 3.14159265358979 / 64;
        const QPointF p(c + r * std::cos(t), c + r * std::sin(t));
        i == 0 ? area.MoveTo(p) : area.LineTo(p);
    }
    area.Close();
    swf::Canvas canvas(image);
    canvas.FillSolid(area, false, swf::Premultiplied(swf::Rgba{200, 120, 40, 255}));
    return image;
}

struct Times {
    double best = 0, median = 0;
};

Times Measure(int repeats, const std::function<void()>& work)
{
    std::vector<double> ms;
    for (int i = 0; i < repeats; ++i) {
        const auto t0 = Clock::now();
        work();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2]};
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const int side = argc > 1 ? std::clamp(std::atoi(argv[1]), 16, 4000) : 400;
    const int repeats = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, 10000) : 40;
    const QImage disc = Disc(side);
    using K = swf::FilterParams::Kind;
    struct Named {
        std::string name;
        swf::FilterParams f;
    };
    std::vector<Named> filters;
    const auto add = [&](std::string name, K kind, auto&& set) {
        swf::FilterParams f;
        f.kind = kind;
        f.blurX = f.blurY = 10;
        f.passes = 1;
        f.strength = 1;
        f.color = {0, 0, 0, 200};
        f.highlight = {255, 255, 255, 255};
        set(f);
        filters.push_back({std::move(name), f});
    };
    add("drop shadow", K::DropShadow, [](swf::FilterParams& f) {
        f.distance = 6;
        f.angle = 0.785;
    });
    add("glow", K::Glow, [](swf::FilterParams& f) { f.strength = 2; });
    add("inner glow", K::Glow, [](swf::FilterParams& f) { f.inner = true; });
    add("bevel", K::Bevel, [](swf::FilterParams& f) {
        f.distance = 4;
        f.angle = 0.785;
        f.inner = true;
    });
    add("blur, 3 passes", K::Blur, [](swf::FilterParams& f) { f.passes = 3; });
    std::printf("%dx%d layer, %d runs each      best ms  median ms\n", side, side, repeats);
    for (const Named& n : filters) {
        QImage layer;
        const Times t = Measure(repeats, [&] {
            layer = disc.copy();
            swf::ApplyFilters(layer, {n.f}, 1.0);
        });
        std::printf("%-32s %8.3f %10.3f\n", n.name.c_str(), t.best, t.median);
    }
    QImage glowing = disc.copy();
    swf::ApplyFilters(glowing, {filters[1].f}, 1.0);
    QImage below(side, side, QImage::Format_ARGB32_Premultiplied);
    below.fill(0xFF808080u);
    swf::Canvas canvas(below);
    const Times t = Measure(repeats, [&] { swf::BlendLayer(canvas, glowing, QPoint(0, 0), swf::BlendMode::Normal); });
    std::printf("%-32s %8.3f %10.3f\n", "normal blend of a glow", t.best, t.median);
    return 0;
}
