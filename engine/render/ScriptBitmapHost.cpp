/*
 * Runs the bitmap operations of a script's bitmaps through the renderer's own code.
 * RendererBitmapHost keeps a reference to one Player. On each call it turns the script's packed
 * 32-bit pixel rows into a premultiplied QImage, runs the display's filter or sprite drawing on
 * it, and copies the rows back. InstallScriptBitmapHost registers MakeHost, so each host made
 * afterwards is bound to its player and must not outlive it.
 */
#include "engine/render/ScriptBitmapHost.h"

#include "engine/display/Player.h"
#include "engine/display/ScriptBitmaps.h"
#include "engine/render/BitmapCache.h"
#include "engine/render/Effects.h"
#include "engine/render/PictureBands.h"

#include <array>
#include <cstring>

namespace swf {

namespace {

// A premultiplied picture of the script's pixels, and back.
QImage ToImage(const uint32_t* pixels, int width, int height)
{
    // Each pixel is four bytes in this format, as in a uint32_t. Row y of the script's buffer
    // starts at pixels + y * width, with no padding between rows.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), pixels + size_t(y) * width, size_t(width) * 4);
    return image;
}

class RendererBitmapHost final : public script::BitmapHost {
public:
    explicit RendererBitmapHost(const Player& player) : FPlayer(player) {}

    bool ApplyFilter(const Filter& filter, uint32_t* pixels, int width, int height) override
    {
        FilterParams params;
        // A bad size or a filter DecodeFilter cannot read fails before the pixels are touched.
        if (width <= 0 || height <= 0 || !DecodeFilter(filter, params))
            return false;
        QImage layer = ToImage(pixels, width, height);
        ApplyFilters(layer, {params}, 1.0);
        // The copy below assumes four premultiplied bytes per pixel, so any other format
        // ApplyFilters returns is converted first.
        if (layer.format() != QImage::Format_ARGB32_Premultiplied)
            layer = layer.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // A picture of another size would copy rows out of step with the buffer, so the call fails
        // and the pixels stay as they were.
        if (layer.width() != width || layer.height() != height)
            return false;
        for (int y = 0; y < height; ++y)
            std::memcpy(pixels + size_t(y) * width, layer.constScanLine(y), size_t(width) * 4);
        return true;
    }

    void FilterMargins(const Filter& filter, int out[4]) override
    {
        FilterParams params;
        // A filter that does not decode gets zero margins, written in the order left, top, right,
        // bottom.
        const QMargins m = DecodeFilter(filter, params) ? swf::FilterMargins({params}, 1.0) : QMargins();
        out[0] = m.left(), out[1] = m.top(), out[2] = m.right(), out[3] = m.bottom();
    }

    // The four sample passes of the clip box, averaged over the pixels there.
    bool DrawTimeline(script::ActionTimeline& timeline, uint32_t* pixels, int width, int height, const double m[6],
                      const ColorTransform& cx, const int clip[4], bool smooth) override
    {
        // a clip's timeline keys it by its sprite
        const auto* sprite = static_cast<const SpriteInstance*>(timeline.Key());
        // The clip's right and bottom are exclusive, but QRect's second corner is inclusive, hence
        // the minus one. For example, clip {2, 3, 10, 8} gives an 8 by 5 box at (2, 3), then cut
        // to the bitmap.
        const QRect box = QRect(QPoint(clip[0], clip[1]), QPoint(clip[2] - 1, clip[3] - 1)) & QRect(0, 0, width, height);
        if (!sprite || box.isEmpty())
            return false;
        const QTransform toBox = QTransform::fromTranslate(-box.x(), -box.y());
        // Applied left to right: twentieths to pixels, then the script's matrix, then a shift so
        // the box's corner is each sample's origin.
        const QTransform place =
            QTransform::fromScale(1 / 20.0, 1 / 20.0) * QTransform(m[0], m[1], m[2], m[3], m[4], m[5]) * toBox;
        // masks a script set lie where they are on the stage, a stage pixel a bitmap pixel, the
        // matrix aside
        const QTransform stage = QTransform::fromScale(1 / 20.0, 1 / 20.0) * toBox;
        // Each pass renders at its own SampleOffsets entry, and the four passes are averaged into
        // the bitmap below.
        std::array<QImage, 4> samples;
        for (size_t i = 0; i < samples.size(); ++i) {
            samples[i] = QImage(box.size(), QImage::Format_ARGB32_Premultiplied);
            RenderSpritePass(samples[i], FPlayer, *sprite, place, stage, cx, smooth, SampleOffsets[i]);
        }
        for (int y = 0; y < box.height(); ++y) {
            const auto row = [&](size_t i) { return reinterpret_cast<const uint32_t*>(samples[i].constScanLine(y)); };
            AverageRow(row(0), row(1), row(2), row(3), pixels + size_t(box.y() + y) * width + box.x(), box.width(), true);
        }
        return true;
    }

    bool DecodeBitmap(uint16_t id, RgbaImage& out) override
    {
        const Character* c = FPlayer.FindCharacter(id);
        // A missing id, or a character of any other kind, fails.
        if (!c || c->kind != Character::Kind::Bitmap)
            return false;
        QImage image = BitmapImageOf(static_cast<const BitmapDefinition&>(*c));
        if (image.isNull())
            return false;
        if (image.format() != QImage::Format_ARGB32_Premultiplied)
            image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        out.width = image.width();
        out.height = image.height();
        out.pixels.resize(size_t(out.width) * out.height);
        for (int y = 0; y < out.height; ++y)
            std::memcpy(out.pixels.data() + size_t(y) * out.width, image.constScanLine(y), size_t(out.width) * 4);
        return true;
    }

private:
    const Player& FPlayer;
};

// Each player asking for a host gets a new one that holds that player.
std::shared_ptr<script::BitmapHost> MakeHost(const Player& player) { return std::make_shared<RendererBitmapHost>(player); }

} // namespace

void InstallScriptBitmapHost() { SetBitmapHostMaker(MakeHost); }

} // namespace swf
