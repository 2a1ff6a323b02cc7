// Sound decoding: the formats of DefineSound and stream blocks into 16-bit interleaved samples.
// Runs on any thread; nothing here touches the player or the output.
#pragma once

#include "common/SoundFormat.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace audio {

// Decoded samples, interleaved when stereo.
struct Pcm {
    int rate = 44100;
    int channels = 1;
    std::vector<int16_t> samples;
    size_t Frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
};

// True for the formats this build decodes (raw, ADPCM, MP3, Nellymoser, Speex).
bool CanDecode(uint8_t format);

// Decodes a run of one format's data. For MP3 the data is whole MP3 frames (no seek prefix).
// maxFrames limits ADPCM to the tag's sample count (0: all). Returns false with a reason when
// nothing could be decoded; damaged data decodes as far as it goes.
bool DecodeSamples(const swffile::TSoundFormat& format, const uint8_t* data, size_t size,
                   size_t maxFrames, Pcm& out, std::string* error = nullptr);

// A DefineSound body after its id: format byte, sample count, data (MP3: seek samples first).
bool DecodeDefineSound(const uint8_t* body, size_t size, Pcm& out, std::string* error = nullptr);

// MP3 fed piece by piece, keeping the bit reservoir between pieces (stream sound).
class Mp3Decoder {
public:
    Mp3Decoder();
    ~Mp3Decoder();
    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;
    bool Ok() const { return FHandle != nullptr; }
    // Appends what the bytes complete to out; out's rate and channels follow the stream.
    bool Feed(const uint8_t* data, size_t size, Pcm& out, std::string* error = nullptr);

private:
    void* FHandle = nullptr;
    bool FFormatKnown = false;
};

} // namespace audio
