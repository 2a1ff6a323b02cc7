// LZMA bodies of "ZWS" movies: after the 8-byte header come the compressed length (4 bytes),
// the 5 LZMA property bytes, then a raw LZMA stream without an end mark or size field.
#pragma once

#include <cstddef>
#include <cstdint>

namespace swffile {

// Bytes of a ZWS file before its LZMA stream: header, compressed length and properties.
constexpr size_t ZwsStreamStart = 17;

// Incremental decoding, the way TInflater does zlib. Damaged properties or data throw
// EZlibError (the decompressor's error, whichever the compression).
class TLzmaInflater {
public:
    explicit TLzmaInflater(const uint8_t properties[5]);
    ~TLzmaInflater();
    TLzmaInflater(const TLzmaInflater&) = delete;
    TLzmaInflater& operator=(const TLzmaInflater&) = delete;

    // The bytes must stay valid until Inflate has consumed them (NeedsInput()).
    void Feed(const uint8_t* data, size_t size);
    // Decodes up to max bytes into out; returns how many were produced.
    size_t Inflate(uint8_t* out, size_t max);
    bool Finished() const { return FFinished; }   // the stream's end mark was met
    bool NeedsInput() const;

private:
    void* FState;   // lzma_stream, a typedef the header cannot name ahead
    bool FFinished = false;
};

}  // namespace swffile
