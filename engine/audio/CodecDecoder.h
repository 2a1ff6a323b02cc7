// The formats decoded through libavcodec: Nellymoser (4, 5 and 6), G.711 A-law and mu-law (7 and 8,
// as in FLV) and Speex (11), always mono.
// A decoder keeps its state from block to block, as a stream's blocks need.
#pragma once

#include "engine/audio/SoundDecode.h"

#include <memory>

namespace audio {

class CodecDecoder {
public:
    explicit CodecDecoder(const swffile::TSoundFormat& format);
    ~CodecDecoder();
    CodecDecoder(const CodecDecoder&) = delete;
    CodecDecoder& operator=(const CodecDecoder&) = delete;
    bool Ok() const;
    // Appends what one block (or one DefineSound's data) decodes to; false with a reason when the
    // decoder is missing or the data held nothing it could decode.
    bool Feed(const uint8_t* data, size_t size, Pcm& out, std::string* error = nullptr);
    // The rate the format plays at (Speex and formats 4 and 5 fix it; the others take the header's).
    static int RateOf(const swffile::TSoundFormat& format);
    static bool Handles(uint8_t format);

private:
    struct State;
    std::unique_ptr<State> F;
};

} // namespace audio
