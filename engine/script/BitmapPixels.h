// The pixel work of the bitmaps scripts make, on plain pixel buffers: premultiplied 0xAARRGGBB
// words, rows of `width` words without padding. The BitmapData class reads its arguments and
// calls these.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace swf::pixels {

// Pixels to write. `transparent` false: every pixel written is made opaque.
struct Buffer {
    uint32_t* pixels;
    int width, height;
    bool transparent;
    uint32_t& At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// Pixels to read; no pixels means every one is `fill` (a bitmap of one colour).
struct View {
    const uint32_t* pixels;
    uint32_t fill;
    int width, height;
    uint32_t At(int x, int y) const { return pixels ? pixels[size_t(y) * width + x] : fill; }
};

// A rectangle x0 <= x < x1, y0 <= y < y1.
struct Box {
    int x0, y0, x1, y1;
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

uint32_t Premultiply(uint32_t argb, bool transparent);
uint32_t Unpremultiply(uint32_t premultiplied);
// One premultiplied pixel over another.
uint32_t Over(uint32_t source, uint32_t destination);

// What of a source rectangle placed at a destination point lies inside both bitmaps: the source's
// top left (sx, sy), the destination's (dx, dy) and the size; false when nothing does.
bool ClipCopy(int sw, int sh, int dw, int dh, int& sx, int& sy, int& w, int& h, int& dx, int& dy);

// A rectangle of a bitmap, unpremultiplied, copied out so that a bitmap may be its own source.
std::vector<uint32_t> ReadBlock(const View& v, int x, int y, int w, int h);

// An unpremultiplied block of w x h written at (dx, dy) (inside the buffer).
struct Block {
    const std::vector<uint32_t>& pixels;
    int w, h;
    uint32_t At(int i, int j) const { return pixels[size_t(j) * w + i]; }
};

// The premultiplied pixels of a box that may reach past the bitmap (clear there), w x h.
std::vector<uint32_t> ReadRaw(const View& v, const Box& box);
// Premultiplied pixels (rows of stride words) put at (dx, dy), clipped to the buffer; made opaque
// when the buffer is.
void WriteRaw(const Buffer& d, int dx, int dy, const uint32_t* source, int stride, int w, int h);

void FillBox(const Buffer& b, const Box& box, uint32_t premultiplied);

// copyPixels: the block replaces what is there, or with merge is laid over it. With an alpha
// block (same size, unpremultiplied; null: none) each source alpha is scaled by its alpha.
void CopyBlock(const Buffer& d, int dx, int dy, const Block& block, bool merge, const Block* alpha = nullptr);

// copyChannel: channel shifts (0 blue .. 24 alpha); a negative source shift clears the
// destination channel. A null block reads the buffer itself at (sx, sy), row by row as written.
void CopyChannel(const Buffer& d, int dx, int dy, const Block* block, int sx, int sy, int w, int h, int fromShift,
                 int toShift);

// The pixels joined to (x, y) across edges that have its colour take the colour.
void FloodFill(const Buffer& b, int x, int y, uint32_t premultiplied);

// The picture moved; where it leaves keeps what was there.
void Scroll(const Buffer& b, int dx, int dy);

// A colour transform's multipliers and offsets, blue, green, red, alpha.
struct ChannelMix {
    double mul[4] = {1, 1, 1, 1}, add[4] = {0, 0, 0, 0};
    bool Identity() const;
    uint32_t Apply(uint32_t argb) const; // unpremultiplied in and out
};

void TransformColours(const Buffer& b, const Box& box, const ChannelMix& mix);

// draw of a bitmap: each pixel of the box takes the source pixel under its centre through the
// inverse of m (a b c d tx ty), coloured and laid over what is there.
void DrawBlock(const Buffer& d, const Block& source, const double m[6], const Box& box, const ChannelMix& mix);

// The box around the pixels whose masked colour is (find) or is not the colour; empty when none.
Box ColourBounds(const View& v, uint32_t mask, uint32_t colour, bool find);

// Whether a pixel of v at least threshold opaque lies in the box (v's coordinates).
bool AnySolid(const View& v, const Box& box, double threshold);
// ...or over one of another bitmap's placed at (ox, oy) relative to v.
bool SolidOverlap(const View& v, double threshold, const View& other, int ox, int oy, double otherThreshold);

// threshold: the operation as a script names it ("<", "<=", ">", ">=", "==", "!="); false when it is none.
enum class Compare { Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual };
bool CompareOf(const std::string& op, Compare& out);
int Threshold(const Buffer& d, int dx, int dy, const Block& block, Compare op, uint32_t limit, uint32_t mask,
              uint32_t premultipliedColour, bool copySource);

// merge: each channel mixed, multipliers (of 256, blue green red alpha) being the source's share.
void Merge(const Buffer& d, int dx, int dy, const Block& block, const uint32_t mult[4]);

// noise: each pixel's chosen channels (1 red, 2 green, 4 blue, 8 alpha) random in low..high.
void Noise(const Buffer& b, double seed, int low, int high, int channels, bool grey);

// paletteMap: each pixel the sum of its channels' entries (arrays of 256, in 0xAARRGGBB
// terms; null: the channel as it is), alpha red green blue.
void PaletteMap(const Buffer& d, int dx, int dy, const Block& block, const std::vector<uint32_t>* maps[4]);

// pixelDissolve: `count` pixels of the rectangle at (sx, sy) w x h, in an order the seed gives that
// takes each pixel once before any twice, copied from the block (or, with none, set to the colour).
// Gives the seed that goes on where this left off.
uint32_t Dissolve(const Buffer& d, int dx, int dy, const Block* block, int w, int h, uint32_t seed, int64_t count,
                  uint32_t premultipliedColour);

// perlinNoise over the whole buffer.
struct PerlinParams {
    double baseX = 1, baseY = 1;
    int octaves = 1;
    int seed = 0;
    bool stitch = false, fractal = false, grey = false;
    int channels = 7;
    std::vector<std::pair<double, double>> offsets; // per octave; missing ones are (0, 0)
};
void PerlinNoise(const Buffer& b, const PerlinParams& p);

// compare: 0 where two pixels are the same, else their difference (unpremultiplied): the colour
// channels' differences, opaque; when only alpha differs, white at the alpha difference.
// False when every pixel is the same.
bool Difference(const View& a, const View& b, std::vector<uint32_t>& out);

} // namespace swf::pixels
