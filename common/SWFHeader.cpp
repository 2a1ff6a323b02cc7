// The header reader: signature, version, stored length, stage RECT, frame rate, frame count.
#include "common/SWFFile.h"

#include "common/FileBytes.h"
#include "common/LzmaStream.h"
#include "common/ZlibStream.h"

#include <cmath>
#include <cstring>

namespace fs = std::filesystem;

namespace {

// RECT (at most 17 bytes), frame rate and frame count always fit in the first 25 body bytes.
constexpr size_t kWindowSize = 25;
// Files shorter than this are rejected, but only after FileLength has been filled in, so a
// rejected file still reports the length it stores.
constexpr uint64_t kMinimumMovieSize = 23;

// Sign-extends an nbits-wide two's-complement field: for nbits 4, value 12 (binary 1100) has its
// top bit set and gives 12 - 16 = -4; nbits 0 gives 0.
int32_t SignedField(uint32_t value, uint32_t nbits)
{
    if (nbits == 0)
        return 0;
    if (value & (1u << (nbits - 1)))
        return int32_t(int64_t(value) - (int64_t(1) << nbits));
    return int32_t(value);
}

}  // namespace

// Reads width bits starting at bitPosition, taking the high bit of each byte first; if buffer[0]
// is 0x78 (01111000), GetBits(buffer, 0, 5) is 01111 = 15. The buffer must hold bitPosition +
// width bits, and width may be at most 32.
uint32_t GetBits(const uint8_t* buffer, uint32_t bitPosition, uint32_t width)
{
    if (width == 0)
        return 0;
    uint32_t result = 0;
    // The first bit read lands in the result's top bit, and each later bit goes one place lower.
    uint32_t mask = 1u << (width - 1);
    for (uint32_t i = 0; i < width; ++i, mask >>= 1) {
        uint32_t p = bitPosition + i;
        if (buffer[p / 8] & (0x80u >> (p % 8)))
            result |= mask;
    }
    return result;
}

bool HasSignature(const TSWFHeader& header, const char* sig3)
{
    // Exactly three bytes are compared, so neither side needs a terminator.
    return std::memcmp(header.Signature, sig3, 3) == 0;
}

// Returns false for a missing file, a file below the minimum size, a ZWS file without its nine
// extra bytes, or a signature other than FWS, CWS or ZWS. Signature and Version are set even in
// the last case.
bool ReadSWFHeader(const fs::path& fileName, TSWFHeader& header)
{
    std::error_code ec;
    if (!fs::exists(fileName, ec))
        return false;

    swffile::TReadFile file(fileName);
    uint8_t first[8] = {};
    size_t got = file.Read(first, 8);
    // The stored length is little-endian in bytes 4 to 7, and is 0 when fewer than eight bytes
    // could be read.
    header.FileLength = got == 8 ? uint32_t(first[4]) | uint32_t(first[5]) << 8 |
                                       uint32_t(first[6]) << 16 | uint32_t(first[7]) << 24
                                 : 0;
    if (file.Size() < kMinimumMovieSize)
        return false;

    std::memcpy(header.Signature, first, 3);
    header.Version = first[3];

    // The window is zeroed so that a body that inflates to fewer than 25 bytes is parsed as zeros.
    // The result stays true in that case.
    uint8_t w[kWindowSize] = {};
    bool result;
    if (HasSignature(header, "ZWS")) {
        header.Compressed = 1;
        uint8_t lengthAndProperties[9] = {};
        if (file.Read(lengthAndProperties, 9) < 9)
            return false;
        result = true;
        // The first four of the nine bytes are skipped; the inflater is given the five that
        // follow.
        swffile::TLzmaInflater inflater(lengthAndProperties + 4);
        uint8_t chunk[4096];
        size_t have = 0;
        // Each pass asks only for the space left in the window, so inflating never writes past it.
        // The loop ends when the window is full, the stream finishes or the file runs out.
        while (have < kWindowSize && !inflater.Finished()) {
            size_t n = file.Read(chunk, sizeof chunk);
            if (n == 0)
                break;
            inflater.Feed(chunk, n);
            have += inflater.Inflate(w + have, kWindowSize - have);
        }
    } else if (HasSignature(header, "CWS")) {
        header.Compressed = 1;
        result = true;
        // Only as much of the body as the first bytes need is read and inflated.
        swffile::TInflater inflater;
        uint8_t chunk[4096];
        size_t have = 0;
        while (have < kWindowSize && !inflater.Finished()) {
            size_t n = file.Read(chunk, sizeof chunk);
            if (n == 0)
                break;
            inflater.Feed(chunk, n);
            have += inflater.Inflate(w + have, kWindowSize - have);
        }
    } else {
        header.Compressed = 0;
        file.Read(w, kWindowSize);
        result = HasSignature(header, "FWS");
    }

    if (result) {
        // The top 5 bits give each field's width. With nbits 15 the RECT takes 5 + 60 = 65 bits,
        // so p = 9, and the rate and count sit at w[9] to w[12]. The widest case, nbits 31, ends
        // at w[20], inside the window.
        uint32_t nbits = GetBits(w, 0, 5);
        header.XMin = SignedField(GetBits(w, 5, nbits), nbits);
        header.XMax = SignedField(GetBits(w, 5 + nbits, nbits), nbits);
        header.YMin = SignedField(GetBits(w, 5 + 2 * nbits, nbits), nbits);
        header.YMax = SignedField(GetBits(w, 5 + 3 * nbits, nbits), nbits);
        // Rounds the bit count up to whole bytes, because frame rate and count start on a byte
        // boundary.
        uint32_t p = (5 + 4 * nbits + 7) / 8;
        header.FrameRateFrac = w[p];
        header.FrameRateInt = w[p + 1];
        header.FrameCount = uint32_t(w[p + 2]) + 256u * w[p + 3];
    }
    return result;
}

// Twips become pixels by dividing by 20 and truncating toward zero: XMax 11000 gives 550. XMin and
// YMin are not subtracted.
int MovieWidth(const TSWFHeader& header) { return int(std::trunc(header.XMax / 20.0)); }
int MovieHeight(const TSWFHeader& header) { return int(std::trunc(header.YMax / 20.0)); }

std::string HeaderVersionText(const TSWFHeader& header)
{
    return "VER:" + std::to_string(header.Version);
}

std::string HeaderCompressionText(const TSWFHeader& header)
{
    return header.Compressed ? "C:Yes" : "C:No";
}

std::string HeaderSizeText(const TSWFHeader& header)
{
    return "  Width:" + std::to_string(MovieWidth(header)) + "  Height:" +
           std::to_string(MovieHeight(header)) + "   Frames:" + std::to_string(header.FrameCount);
}
