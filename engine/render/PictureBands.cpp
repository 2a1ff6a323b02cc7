#include "engine/render/PictureBands.h"

#include "engine/render/ByteMul.h"
#include "engine/render/Helpers.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <thread>

namespace swf {

namespace {

QImage NewPicture(QSize size) { return QImage(size, QImage::Format_ARGB32_Premultiplied); }

// A pixel put onto an output row: stored when opaque (every picture starts from an opaque
// background, so all are), else blended over what lies there as a painter would.
inline void PutPixel(uint32_t& dst, uint32_t v, bool over)
{
    const uint32_t a = v >> 24;
    if (!over || a == 255) {
        dst = v;
    } else if (a != 0) {
        dst = v + ByteMul(dst, 255 - a);
    }
}

void CopyRow(const uint32_t* from, uint32_t* out, int n, bool over)
{
    if (!over) {
        std::copy_n(from, n, out);
        return;
    }
    for (int x = 0; x < n; ++x)
        PutPixel(out[x], from[x], over);
}

// Bands of about this many pixels. Smaller bands would walk the display list and set up its paints
// for each once more: a shape of thousands of fills pays more for that than the cache gives back.
constexpr int64_t BandPixels = 512 * 1024;
// Beyond this many pixels in a band picture, two threads share the picture.
constexpr int64_t SharedPixels = 200'000;

} // namespace

void Prepare(QImage& picture, QSize size)
{
    if (picture.size() != size || picture.format() != QImage::Format_ARGB32_Premultiplied)
        picture = NewPicture(size);
    picture.bits(); // unshared here, before another thread writes into it
}

namespace {

#if defined(__x86_64__) && defined(__GNUC__)
// AverageRow's four-pixel steps on eight pixels: the unpacking works within each half of the
// register, so every pixel takes the same steps. Returns the first pixel not done.
__attribute__((target("avx2"))) int AverageRowWide(const uint32_t* a, const uint32_t* b, const uint32_t* c,
                                                   const uint32_t* d, uint32_t* out, int n, bool over)
{
    const __m256i zero = _mm256_setzero_si256(), two = _mm256_set1_epi16(2);
    const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256i pa = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x));
        const __m256i pb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x));
        const __m256i pc = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + x));
        const __m256i pd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + x));
        __m256i lo = _mm256_add_epi16(_mm256_add_epi16(_mm256_unpacklo_epi8(pa, zero), _mm256_unpacklo_epi8(pb, zero)),
                                      _mm256_add_epi16(_mm256_unpacklo_epi8(pc, zero), _mm256_unpacklo_epi8(pd, zero)));
        __m256i hi = _mm256_add_epi16(_mm256_add_epi16(_mm256_unpackhi_epi8(pa, zero), _mm256_unpackhi_epi8(pb, zero)),
                                      _mm256_add_epi16(_mm256_unpackhi_epi8(pc, zero), _mm256_unpackhi_epi8(pd, zero)));
        lo = _mm256_srli_epi16(_mm256_add_epi16(lo, two), 2);
        hi = _mm256_srli_epi16(_mm256_add_epi16(hi, two), 2);
        const __m256i v = _mm256_packus_epi16(lo, hi);
        if (!over || _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(v, alpha), alpha)) == -1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), v);
        } else {
            alignas(32) uint32_t lanes[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), v);
            for (int i = 0; i < 8; ++i)
                PutPixel(out[x + i], lanes[i], over);
        }
    }
    return x;
}
const bool HasAvx2 = __builtin_cpu_supports("avx2");
#endif

} // namespace

void AverageRow(const uint32_t* a, const uint32_t* b, const uint32_t* c, const uint32_t* d, uint32_t* out, int n,
                bool over)
{
    int x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (HasAvx2)
        x = AverageRowWide(a, b, c, d, out, n, over);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    for (; x + 4 <= n; x += 4) {
        const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
        const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
        const __m128i pc = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + x));
        const __m128i pd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
        __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(pa, zero), _mm_unpacklo_epi8(pb, zero)),
                                   _mm_add_epi16(_mm_unpacklo_epi8(pc, zero), _mm_unpacklo_epi8(pd, zero)));
        __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(pa, zero), _mm_unpackhi_epi8(pb, zero)),
                                   _mm_add_epi16(_mm_unpackhi_epi8(pc, zero), _mm_unpackhi_epi8(pd, zero)));
        lo = _mm_srli_epi16(_mm_add_epi16(lo, two), 2);
        hi = _mm_srli_epi16(_mm_add_epi16(hi, two), 2);
        const __m128i v = _mm_packus_epi16(lo, hi);
        if (!over || _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(v, alpha), alpha)) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), v);
        } else {
            alignas(16) uint32_t lanes[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
            for (int i = 0; i < 4; ++i)
                PutPixel(out[x + i], lanes[i], over);
        }
    }
#endif
    for (; x < n; ++x) {
        uint32_t v = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const uint32_t sum = ((a[x] >> shift) & 0xFF) + ((b[x] >> shift) & 0xFF) + ((c[x] >> shift) & 0xFF) +
                                 ((d[x] >> shift) & 0xFF);
            v |= ((sum + 2) / 4) << shift;
        }
        PutPixel(out[x], v, over);
    }
}

void DrawPicture(const Player& player, const QTransform& base, const QRect& area, const QColor& background,
                 double stageScale, bool smooth, bool multisample, const Output& out)
{
    const int width = area.width(), height = area.height();
    // two sets of band pictures (for bands in turn, or one per thread at low quality), kept for the
    // next picture on this thread: a player drawing frame after frame would otherwise fault in
    // fresh pages each time
    thread_local std::array<std::array<QImage, 4>, 2> kept;
    // Bands of equal height, and an even number of them: at low quality the two threads take one
    // band after the other, and a short last band left one of them idle for most of a picture.
    int64_t wanted = (int64_t(width) * height + BandPixels - 1) / BandPixels;
    if (wanted > 1 && wanted % 2)
        ++wanted;
    const int bandRows = int(std::clamp<int64_t>((height + wanted - 1) / wanted, 16, height));
    const int bands = (height + bandRows - 1) / bandRows;
    const auto copy = [&](const QImage& picture, int top, int rows) {
        for (int y = 0; y < rows; ++y)
            CopyRow(reinterpret_cast<const uint32_t*>(picture.constScanLine(y)), out.Row(top + y), width, out.over);
    };
    if (!multisample && bands == 1) {
        Prepare(kept[0][0], area.size());
        RenderPass(kept[0][0], player, base, area, background, stageScale, smooth, QPointF());
        copy(kept[0][0], 0, height);
        return;
    }
    const CacheUse flattened(player);
    if (multisample) {
        LayerCache layers(4 * bands); // each layer drawn once for the picture, blended into every band
        const auto pass = [&](QImage& sample, int band, int i) {
            // the player is only read, the edge and layer caches guard themselves
            RenderPass(sample, player, base, area, background, stageScale, smooth, SampleOffsets[i], flattened.get(), i,
                       &layers, band * bandRows);
        };
        const auto rowsOf = [&](int band) { return std::min(bandRows, height - band * bandRows); };
        const auto combine = [&](const std::array<QImage, 4>& samples, int band, int y0, int y1) {
            const int top = band * bandRows;
            for (int y = y0; y < y1; ++y) {
                const auto row = [&](int i) { return reinterpret_cast<const uint32_t*>(samples[size_t(i)].constScanLine(y)); };
                AverageRow(row(0), row(1), row(2), row(3), out.Row(top + y), width, out.over);
            }
        };
        if (int64_t(width) * bandRows < SharedPixels) {
            std::array<QImage, 4>& samples = kept[0];
            for (QImage& sample : samples)
                Prepare(sample, QSize(width, bandRows));
            for (int band = 0; band < bands; ++band) {
                for (int i = 0; i < 4; ++i)
                    pass(samples[size_t(i)], band, i);
                combine(samples, band, 0, rowsOf(band));
            }
            return;
        }
        // Sample after sample, band after band, each taken by whichever thread is free; a band is
        // averaged by the thread that draws its last sample while the other goes on with the next
        // band. Two fixed pairs of samples per band left a thread idle for up to a third of each
        // band. Bands use the two sets of pictures in turn; the samples are still in the cache
        // when averaged. (A thread_local's name means the other thread's own: both use this one's.)
        std::array<std::array<QImage, 4>, 2>& sets = kept;
        for (auto& set : sets)
            for (QImage& sample : set)
                Prepare(sample, QSize(width, bandRows));
        RunBoth([&] { DrawLayersAhead(player, base, area, stageScale, smooth, flattened.get(), layers, 0); },
                [&] { DrawLayersAhead(player, base, area, stageScale, smooth, flattened.get(), layers, 1); });
        const int tasks = 4 * bands;
        std::atomic<int> next{0};
        std::atomic<bool> failed{false};
        const std::unique_ptr<std::atomic<int>[]> left(new std::atomic<int>[size_t(bands)]);
        const std::unique_ptr<std::atomic<bool>[]> averaged(new std::atomic<bool>[size_t(bands)]);
        for (int band = 0; band < bands; ++band) {
            left[size_t(band)] = 4;
            averaged[size_t(band)] = false;
        }
        const auto work = [&] {
            try {
                for (int task = next++; task < tasks && !failed; task = next++) {
                    const int band = task / 4, i = task % 4;
                    std::array<QImage, 4>& samples = sets[size_t(band % 2)];
                    // the set still holds the band two before until that one is averaged
                    while (band >= 2 && !averaged[size_t(band - 2)].load(std::memory_order_acquire)) {
                        if (failed)
                            return;
                        std::this_thread::yield();
                    }
                    pass(samples[size_t(i)], band, i);
                    // the last band is averaged by both threads once both are done
                    if (--left[size_t(band)] == 0 && band + 1 < bands) {
                        combine(samples, band, 0, rowsOf(band));
                        averaged[size_t(band)].store(true, std::memory_order_release);
                    }
                }
            } catch (...) {
                failed = true; // the other thread must not wait for a band this one will not finish
                throw;
            }
        };
        RunBoth(work, work);
        const std::array<QImage, 4>& last = sets[size_t((bands - 1) % 2)];
        const int rows = rowsOf(bands - 1);
        RunBoth([&] { combine(last, bands - 1, 0, rows / 2); }, [&] { combine(last, bands - 1, rows / 2, rows); });
        return;
    }
    for (auto& set : kept)
        Prepare(set[0], QSize(width, bandRows));
    std::atomic<int> nextBand{0};
    const auto take = [&](QImage& picture) {
        for (int band = nextBand++; band < bands; band = nextBand++) {
            const int top = band * bandRows;
            RenderPass(picture, player, base, area, background, stageScale, smooth, QPointF(), flattened.get(), 0,
                       nullptr, top);
            copy(picture, top, std::min(bandRows, height - top));
        }
    };
    // the name of a thread_local means the other thread's own: hand over this thread's by reference
    QImage& other = kept[1][0];
    QImage& own = kept[0][0];
    RunBoth([&] { take(own); }, [&] { take(other); });
}

} // namespace swf
