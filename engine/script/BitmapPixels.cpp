/*
 * Implements the pixel operations behind script bitmaps on premultiplied buffers. Most operations
 * work on straight colour: ReadBlock unpremultiplies a rectangle into a separate vector, a Block
 * views it, and each write premultiplies again, with Premultiply's transparent flag forcing alpha
 * to 255 on opaque buffers. Because the copy is separate, a bitmap can be both source and
 * destination. WriteRaw and Scroll clip their own rectangles; the other writers index without
 * checks, so callers must clip first, for example with ClipCopy. Noise and the Perlin lattices
 * both draw from MinStd, so the same seed gives the same pixels.
 */
#include "engine/script/BitmapPixels.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace swf::pixels {

uint32_t Premultiply(uint32_t argb, bool transparent)
{
    // An opaque buffer ignores the given alpha, so the colour is kept as it is. For example,
    // transparent 0x80FF0000 gives red (255*128+127)/255 = 128, which is 0x80800000.
    const uint32_t a = transparent ? argb >> 24 : 255;
    const auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
    return a << 24 | mul(argb >> 16 & 255) << 16 | mul(argb >> 8 & 255) << 8 | mul(argb & 255);
}

uint32_t Unpremultiply(uint32_t p)
{
    const uint32_t a = p >> 24;
    // Fully clear pixels carry no colour, so they come back as 0.
    if (a == 0)
        return 0;
    if (a == 255)
        return p;
    // to the nearest, a half down: what was written comes back when it can
    const auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + (a - 1) / 2) / a); };
    return a << 24 | un(p >> 16 & 255) << 16 | un(p >> 8 & 255) << 8 | un(p & 255);
}

uint32_t Over(uint32_t c, uint32_t p)
{
    // Alpha is handled like the other channels: each channel is source plus destination times (255
    // - source alpha)/255, rounded and capped at 255.
    const uint32_t keep = 255 - (c >> 24);
    uint32_t r = 0;
    for (int shift = 0; shift < 32; shift += 8)
        r |= std::min<uint32_t>(255, (c >> shift & 255) + ((p >> shift & 255) * keep + 127) / 255) << shift;
    return r;
}

bool ClipCopy(int sw, int sh, int dw, int dh, int& sx, int& sy, int& w, int& h, int& dx, int& dy)
{
    const int left = std::max({0, -sx, -dx}), top = std::max({0, -sy, -dy});
    sx += left, dx += left, w -= left;
    sy += top, dy += top, h -= top;
    w = std::min({w, sw - sx, dw - dx});
    h = std::min({h, sh - sy, dh - dy});
    return w > 0 && h > 0;
}

std::vector<uint32_t> ReadBlock(const View& v, int x, int y, int w, int h)
{
    // There is no clipping here, so the rectangle must lie inside the view.
    std::vector<uint32_t> out(size_t(w) * h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            out[size_t(j) * w + i] = Unpremultiply(v.At(x + i, y + j));
    return out;
}

std::vector<uint32_t> ReadRaw(const View& v, const Box& box)
{
    const int w = box.x1 - box.x0, h = box.y1 - box.y0;
    std::vector<uint32_t> out(size_t(w) * h, 0);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const int x = box.x0 + i, y = box.y0 + j;
            // Positions outside the view stay 0, which is clear.
            if (x >= 0 && y >= 0 && x < v.width && y < v.height)
                out[size_t(j) * w + i] = v.At(x, y);
        }
    return out;
}

void WriteRaw(const Buffer& d, int dx, int dy, const uint32_t* source, int stride, int w, int h)
{
    int sx = 0, sy = 0;
    // The source is treated as a w x h bitmap, so clipping moves sx and sy into it as dx and dy
    // are pushed inside the buffer.
    if (!ClipCopy(w, h, d.width, d.height, sx, sy, w, h, dx, dy))
        return;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const uint32_t p = source[size_t(sy + j) * stride + sx + i];
            // Unpremultiplying and then premultiplying as opaque keeps the straight colour and
            // sets alpha to 255.
            d.At(dx + i, dy + j) = d.transparent ? p : Premultiply(Unpremultiply(p), false);
        }
}

void FillBox(const Buffer& b, const Box& box, uint32_t c)
{
    // The box must lie inside the buffer. The word is stored as given, with no change for opaque
    // buffers.
    for (int y = box.y0; y < box.y1; ++y)
        std::fill(&b.At(box.x0, y), &b.At(box.x0, y) + (box.x1 - box.x0), c);
}

void CopyBlock(const Buffer& d, int dx, int dy, const Block& block, bool merge, const Block* alpha)
{
    for (int j = 0; j < block.h; ++j)
        for (int i = 0; i < block.w; ++i) {
            uint32_t& p = d.At(dx + i, dy + j);
            uint32_t s = block.At(i, j);
            if (alpha)
                s = (s & 0xFFFFFF) | ((s >> 24) * (alpha->At(i, j) >> 24) + 127) / 255 << 24;
            const uint32_t c = Premultiply(s, d.transparent);
            // Without merge the pixel is replaced outright, including its alpha.
            p = merge ? Over(c, p) : c;
        }
}

void CopyChannel(const Buffer& d, int dx, int dy, const Block* block, int sx, int sy, int w, int h, int fromShift,
                 int toShift)
{
    const uint32_t toMask = 255u << toShift;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            uint32_t& p = d.At(dx + i, dy + j);
            // Without a block, the buffer is read at the moment of writing. Where the source and
            // destination rectangles overlap, later pixels can see channels that were already
            // copied.
            const uint32_t from = block ? block->At(i, j) : Unpremultiply(d.At(sx + i, sy + j));
            const uint32_t v = fromShift < 0 ? 0 : (from >> fromShift & 255) << toShift;
            // Only the chosen channel of the straight colour changes. The pixel is then
            // premultiplied again, so changing alpha also rescales the stored colour.
            p = Premultiply((Unpremultiply(p) & ~toMask) | v, d.transparent);
        }
}

void FloodFill(const Buffer& b, int x, int y, uint32_t colour)
{
    // The match is exact on premultiplied words, and (x, y) must be inside the buffer.
    const uint32_t target = b.At(x, y);
    // If the target equals the new colour, filled pixels would still match and be pushed again
    // without end.
    if (target == colour)
        return;
    const int w = b.width, h = b.height;
    std::vector<std::pair<int, int>> stack{{x, y}};
    while (!stack.empty()) {
        auto [sx, sy] = stack.back();
        stack.pop_back();
        uint32_t* row = &b.At(0, sy);
        // A seed can already have been filled by another run before it is popped.
        if (row[sx] != target)
            continue;
        int l = sx, r = sx;
        while (l > 0 && row[l - 1] == target)
            --l;
        while (r + 1 < w && row[r + 1] == target)
            ++r;
        std::fill(row + l, row + r + 1, colour);
        for (int ny : {sy - 1, sy + 1}) {
            if (ny < 0 || ny >= h)
                continue;
            const uint32_t* next = &b.At(0, ny);
            for (int i = l; i <= r; ++i)
                if (next[i] == target && (i == l || next[i - 1] != target))
                    stack.push_back({i, ny});
        }
    }
}

void Scroll(const Buffer& b, int dx, int dy)
{
    const int w = b.width, h = b.height;
    int sx = 0, sy = 0, cw = w, ch = h, tx = dx, ty = dy;
    // Clipping the whole picture against itself at offset (dx, dy) gives the part that stays
    // visible after the move.
    if ((dx == 0 && dy == 0) || !ClipCopy(w, h, w, h, sx, sy, cw, ch, tx, ty))
        return;
    // The rows are copied out first because source and destination overlap.
    std::vector<uint32_t> block(size_t(cw) * ch);
    for (int j = 0; j < ch; ++j)
        std::copy_n(&b.At(sx, sy + j), cw, block.data() + size_t(j) * cw);
    for (int j = 0; j < ch; ++j)
        std::copy_n(block.data() + size_t(j) * cw, cw, &b.At(tx, ty + j));
}

bool ChannelMix::Identity() const
{
    for (int c = 0; c < 4; ++c)
        if (mul[c] != 1 || add[c] != 0)
            return false;
    return true;
}

uint32_t ChannelMix::Apply(uint32_t argb) const
{
    uint32_t r = 0;
    for (int c = 0; c < 4; ++c)
        r |= uint32_t(std::clamp(std::trunc((argb >> (8 * c) & 255) * mul[c] + add[c]), 0.0, 255.0)) << (8 * c);
    return r;
}

void TransformColours(const Buffer& b, const Box& box, const ChannelMix& mix)
{
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x) {
            uint32_t& px = b.At(x, y);
            // The box must lie inside the buffer. Each pixel is transformed in straight colour and
            // then premultiplied again.
            px = Premultiply(mix.Apply(Unpremultiply(px)), b.transparent);
        }
}

void DrawBlock(const Buffer& d, const Block& source, const double m[6], const Box& box, const ChannelMix& mix)
{
    const double det = m[0] * m[3] - m[1] * m[2];
    const bool plain = mix.Identity();
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x) {
            const double px = x + 0.5 - m[4], py = y + 0.5 - m[5];
            // This inverts x = a*u + c*v + tx and y = b*u + d*v + ty at the pixel centre. For
            // example, with m = (2,0,0,2,10,0), x=13 gives px = 3.5 and u = 1.75, which samples
            // source column 1.
            const double u = (m[3] * px - m[2] * py) / det, v = (m[0] * py - m[1] * px) / det;
            // Writing the test as a negation also rejects NaN coordinates.
            if (!(u >= 0 && v >= 0 && u < source.w && v < source.h))
                continue;
            // Sampling picks the nearest pixel by truncation, whatever smoothing the caller
            // wanted.
            uint32_t c = source.At(int(u), int(v));
            if (!plain)
                c = mix.Apply(c);
            uint32_t& p = d.At(x, y);
            // The source keeps its own alpha when laid over the pixel. The result is then made
            // opaque only if the buffer is opaque.
            const uint32_t r = Over(Premultiply(c, true), p);
            p = d.transparent ? r : Premultiply(Unpremultiply(r), false);
        }
}

Box ColourBounds(const View& v, uint32_t mask, uint32_t colour, bool find)
{
    const int w = v.width, h = v.height;
    // x0 and y0 start past the largest coordinate and x1 and y1 below zero, so the first match
    // sets all four. A value of x1 = -1 means nothing matched.
    Box box{w, h, -1, -1};
    const auto matches = [&](uint32_t p) { return ((Unpremultiply(p) & mask) == (colour & mask)) == find; };
    if (!v.pixels) {
        // A view with no pixels matches either everywhere or nowhere.
        if (matches(v.fill))
            box = {0, 0, w - 1, h - 1};
    } else {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (matches(v.At(x, y))) {
                    box.x0 = std::min(box.x0, x), box.x1 = std::max(box.x1, x);
                    box.y0 = std::min(box.y0, y), box.y1 = std::max(box.y1, y);
                }
    }
    if (box.x1 < 0)
        return {0, 0, 0, 0};
    // The inclusive maximums become exclusive ends.
    return {box.x0, box.y0, box.x1 + 1, box.y1 + 1};
}

namespace {

bool Solid(const View& v, int x, int y, double threshold)
{
    // The threshold is compared with the premultiplied alpha byte, 0..255. Points outside the view
    // are never solid.
    return x >= 0 && y >= 0 && x < v.width && y < v.height && double(v.At(x, y) >> 24) >= threshold;
}

} // namespace

bool AnySolid(const View& v, const Box& box, double threshold)
{
    const int x0 = std::max(box.x0, 0), y0 = std::max(box.y0, 0);
    const int x1 = std::min(box.x1, v.width), y1 = std::min(box.y1, v.height);
    for (int j = y0; j < y1; ++j)
        for (int i = x0; i < x1; ++i)
            if (Solid(v, i, j, threshold))
                return true;
    return false;
}

bool SolidOverlap(const View& v, double threshold, const View& other, int ox, int oy, double otherThreshold)
{
    // Only the intersection of v with other, shifted by (ox, oy), is scanned.
    const int x0 = std::max(0, ox), y0 = std::max(0, oy);
    const int x1 = std::min(v.width, ox + other.width), y1 = std::min(v.height, oy + other.height);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (Solid(v, x, y, threshold) && Solid(other, x - ox, y - oy, otherThreshold))
                return true;
    return false;
}

bool CompareOf(const std::string& op, Compare& out)
{
    const std::pair<const char*, Compare> ops[] = {{"<", Compare::Less},         {"<=", Compare::LessEqual},
                                                   {">", Compare::Greater},      {">=", Compare::GreaterEqual},
                                                   {"==", Compare::Equal},       {"!=", Compare::NotEqual}};
    for (const auto& [name, value] : ops)
        if (op == name) {
            // out is left untouched when no name matches.
            out = value;
            return true;
        }
    return false;
}

int Threshold(const Buffer& d, int dx, int dy, const Block& block, Compare op, uint32_t limit, uint32_t mask,
              uint32_t colour, bool copySource)
{
    const auto test = [op, limit](uint32_t v) {
        switch (op) {
        case Compare::Less: return v < limit;
        case Compare::LessEqual: return v <= limit;
        case Compare::Greater: return v > limit;
        case Compare::GreaterEqual: return v >= limit;
        case Compare::Equal: return v == limit;
        case Compare::NotEqual: return v != limit;
        }
        return false;
    };
    int matched = 0;
    for (int j = 0; j < block.h; ++j)
        for (int i = 0; i < block.w; ++i) {
            const uint32_t v = block.At(i, j);
            uint32_t& p = d.At(dx + i, dy + j);
            // The source's straight colour is masked, but limit is compared unmasked.
            if (test(v & mask)) {
                // A matched pixel takes the colour word as given, without being made opaque.
                p = colour;
                ++matched;
            } else if (copySource) {
                p = Premultiply(v, d.transparent);
            }
        }
    return matched;
}

void Merge(const Buffer& d, int dx, int dy, const Block& block, const uint32_t mult[4])
{
    for (int j = 0; j < block.h; ++j)
        for (int i = 0; i < block.w; ++i) {
            uint32_t& p = d.At(dx + i, dy + j);
            const uint32_t a = block.At(i, j), b = Unpremultiply(p);
            uint32_t r = 0;
            for (int c = 0; c < 4; ++c) {
                const uint32_t sa = a >> (8 * c) & 255, db = b >> (8 * c) & 255;
                // Each multiplier is out of 256, with the remainder going to the destination. For
                // example, with mult 128, source 200 over 100 gives (25600+12800)>>8 = 150.
                r |= ((sa * mult[c] + db * (256 - mult[c])) >> 8) << (8 * c);
            }
            p = Premultiply(r, d.transparent);
        }
}

namespace {

// The minimal standard generator: the same seed, the same numbers.
struct MinStd {
    uint32_t state;
    explicit MinStd(double seed)
        : state(std::isfinite(seed) ? uint32_t(int64_t(std::fabs(std::trunc(seed))) % 2147483647) : 1)
    {
        // Zero is a fixed point of the multiplication and would give 0 forever, so it is replaced
        // with 1.
        if (state == 0)
            state = 1;
    }
    uint32_t Next() { return state = uint32_t(uint64_t(state) * 16807 % 2147483647); }
};

} // namespace

void Noise(const Buffer& b, double seed, int low, int high, int channels, bool grey)
{
    MinStd random(seed);
    // Each value is low plus the draw modulo this span. For example, 10..12 gives the span 3.
    const uint32_t span = uint32_t(high - low + 1);
    const auto next = [&]() { return uint32_t(low) + random.Next() % span; };
    const size_t count = size_t(b.width) * b.height;
    // Pixels are filled row by row, and each draws red, green, blue, then alpha, so the order of
    // draws sets the picture.
    for (size_t i = 0; i < count; ++i) {
        uint32_t r = 0, g = 0, bl = 0, a = 255;
        if (grey) {
            // In grey mode one draw sets all three colours, and channel bits 1, 2 and 4 are
            // ignored.
            r = g = bl = next();
        } else {
            if (channels & 1)
                r = next();
            if (channels & 2)
                g = next();
            if (channels & 4)
                bl = next();
        }
        if (channels & 8)
            a = next();
        // Channels that were not chosen stay 0, and alpha stays 255.
        b.pixels[i] = Premultiply(a << 24 | r << 16 | g << 8 | bl, b.transparent);
    }
}

void PaletteMap(const Buffer& d, int dx, int dy, const Block& block, const std::vector<uint32_t>* maps[4])
{
    for (int j = 0; j < block.h; ++j)
        for (int i = 0; i < block.w; ++i) {
            const uint32_t s = block.At(i, j);
            uint32_t r = 0;
            for (int c = 0; c < 4; ++c) {
                // c runs alpha, red, green, blue, so shift goes 24, 16, 8, 0. Each map needs 256
                // entries.
                const int shift = 24 - 8 * c;
                const uint32_t v = s >> shift & 255;
                // The entries are added, not ORed, so entries with overlapping bits can carry into
                // the next channel.
                r += maps[c] ? (*maps[c])[v] : v << shift;
            }
            d.At(dx + i, dy + j) = Premultiply(r, d.transparent);
        }
}

uint32_t Dissolve(const Buffer& d, int dx, int dy, const Block* block, int w, int h, uint32_t seed, int64_t count,
                  uint32_t colour)
{
    const uint64_t n = uint64_t(w) * h;
    if (n == 0)
        return seed;
    // a full-period generator modulo the power of two at or above n, skipping what lies past n:
    // every pixel once per period, in an order that looks random
    uint64_t period = 1;
    // For example, w=3 and h=2 give n=6, period 8 and mask 7. The states 6 and 7 are drawn but
    // skipped.
    while (period < n)
        period <<= 1;
    const uint64_t mask = period - 1;
    uint64_t state = seed & mask;
    // Because count is at most n and each period reaches every state below n, the loop ends within
    // one period.
    count = std::clamp<int64_t>(count, 0, int64_t(n));
    for (int64_t done = 0; done < count;) {
        state = (state * 1103515245 + 12345) & mask;
        if (state >= n)
            continue;
        // The state is a row-major index into the rectangle.
        const int i = int(state % uint64_t(w)), j = int(state / uint64_t(w));
        d.At(dx + i, dy + j) = block ? Premultiply(block->At(i, j), d.transparent) : colour;
        ++done;
    }
    // The last state is returned so that the next call continues the same sequence.
    return uint32_t(state);
}

namespace {

// Gradient noise on a lattice of random gradients, -1..1, wrapping every (px, py) cells when stitched.
class Lattice {
public:
    explicit Lattice(double seed)
    {
        MinStd random(seed);
        // The permutation is shuffled as Fisher–Yates, driven by the seed.
        for (int i = 0; i < 256; ++i)
            FPerm[i] = uint8_t(i);
        for (int i = 255; i > 0; --i)
            std::swap(FPerm[i], FPerm[random.Next() % uint32_t(i + 1)]);
        for (int i = 0; i < 256; ++i) {
            // Gradients are unit vectors at one of 65536 evenly spaced angles.
            const double angle = (random.Next() % 65536) * (2 * M_PI / 65536);
            FGrad[i][0] = std::cos(angle);
            FGrad[i][1] = std::sin(angle);
        }
    }
    double At(double x, double y, int px, int py) const
    {
        const double fx = std::floor(x), fy = std::floor(y);
        const double tx = x - fx, ty = y - fy;
        const int64_t ix = int64_t(fx), iy = int64_t(fy);
        const auto corner = [&](int64_t cx, int64_t cy, double ox, double oy) {
            // When stitching, corner coordinates wrap modulo the period, so the noise repeats
            // every px by py cells.
            if (px > 0)
                cx = ((cx % px) + px) % px;
            if (py > 0)
                cy = ((cy % py) + py) % py;
            // Masking with 255 also maps negative cell coordinates into the table.
            const double* g = FGrad[FPerm[(FPerm[cx & 255] + cy) & 255]];
            return g[0] * ox + g[1] * oy;
        };
        // The fade curve 6t^5 - 15t^4 + 10t^3 has zero slope at 0 and 1, so cells join smoothly.
        const auto fade = [](double t) { return t * t * t * (t * (t * 6 - 15) + 10); };
        const double u = fade(tx), v = fade(ty);
        const double top = corner(ix, iy, tx, ty) + u * (corner(ix + 1, iy, tx - 1, ty) - corner(ix, iy, tx, ty));
        const double bottom =
            corner(ix, iy + 1, tx, ty - 1) + u * (corner(ix + 1, iy + 1, tx - 1, ty - 1) - corner(ix, iy + 1, tx, ty - 1));
        // Scaling by the square root of 2 stretches the usual range of this noise toward -1..1,
        // and the clamp bounds it.
        return std::clamp((top + v * (bottom - top)) * M_SQRT2, -1.0, 1.0);
    }

private:
    uint8_t FPerm[256];
    double FGrad[256][2];
};

} // namespace

void PerlinNoise(const Buffer& b, const PerlinParams& p)
{
    // one lattice per channel picked, red green blue alpha; grey draws red's into all three
    const int flags[4] = {1, 2, 4, 8};
    bool used[4];
    std::vector<Lattice> lattices;
    for (int c = 0; c < 4; ++c) {
        used[c] = (p.channels & flags[c]) && !(p.grey && (c == 1 || c == 2));
        if (p.grey && c == 0)
            used[c] = true;
        // A lattice is built for every channel, including unused ones, so that the index equals
        // the channel. Each gets the seed plus c*7919, so the channels differ.
        lattices.emplace_back(double(p.seed) + c * 7919);
    }
    // Alpha noise is only drawn on transparent buffers.
    const bool alpha = (p.channels & 8) && b.transparent;
    // The floor on the base sizes avoids dividing by zero.
    const double baseX = std::max(std::fabs(p.baseX), 1e-3), baseY = std::max(std::fabs(p.baseY), 1e-3);
    const int octaves = std::clamp(p.octaves, 0, 32);
    double channel[4];
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            for (int c = 0; c < 4; ++c) {
                channel[c] = 0;
                if (!used[c] || (c == 3 && !alpha))
                    continue;
                double sum = 0, amplitude = 1, frequency = 1;
                for (int o = 0; o < octaves; ++o) {
                    const auto offset = size_t(o) < p.offsets.size() ? p.offsets[size_t(o)] : std::pair<double, double>();
                    const double fx = frequency / baseX, fy = frequency / baseY;
                    // The period is the buffer's size measured in cells at this octave, at least
                    // 1, so the noise wraps at the buffer's edge.
                    const int px = p.stitch ? std::max(1, int(std::lround(b.width * fx))) : 0;
                    const int py = p.stitch ? std::max(1, int(std::lround(b.height * fy))) : 0;
                    const double n = lattices[size_t(c)].At((x + offset.first) * fx, (y + offset.second) * fy, px, py);
                    sum += amplitude * (p.fractal ? n : std::fabs(n));
                    // Each octave doubles the frequency and halves the weight.
                    amplitude *= 0.5;
                    frequency *= 2;
                }
                // Fractal sums are signed and map -1..1 to 0..255, so 0 gives 127.5 and becomes
                // byte 127. Turbulence sums absolute values, scaled by 255.
                channel[c] = p.fractal ? (sum + 1) * 127.5 : sum * 255;
            }
            if (p.grey)
                channel[1] = channel[2] = channel[0];
            const auto byte = [](double v) { return uint32_t(std::clamp(v, 0.0, 255.0)); };
            const uint32_t a = alpha ? byte(channel[3]) : 255;
            b.At(x, y) =
                Premultiply(a << 24 | byte(channel[0]) << 16 | byte(channel[1]) << 8 | byte(channel[2]), b.transparent);
        }
}

bool Difference(const View& a, const View& b, std::vector<uint32_t>& out)
{
    // The size comes from a alone, so b must be at least as large.
    out.assign(size_t(a.width) * a.height, 0);
    bool any = false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const uint32_t p = Unpremultiply(a.At(x, y)), q = Unpremultiply(b.At(x, y));
            if (p == q)
                continue;
            any = true;
            uint32_t& o = out[size_t(y) * a.width + x];
            if ((p & 0xFFFFFF) != (q & 0xFFFFFF)) {
                o = 0xFF000000;
                for (int shift = 0; shift < 24; shift += 8)
                    o |= (((p >> shift) - (q >> shift)) & 255) << shift;
            } else {
                // For example, alphas 200 and 50 give 0x96FFFFFF.
                o = 0xFFFFFF | (((p >> 24) - (q >> 24)) & 255) << 24;
            }
        }
    return any;
}

} // namespace swf::pixels
