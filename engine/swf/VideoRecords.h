// Embedded video: DefineVideoStream and the VideoFrame tags that fill it.
#pragma once
#include "engine/swf/Movie.h"
#include "engine/swf/Reader.h"

#include <cstdint>
#include <map>
#include <vector>

namespace swf {

struct VideoStreamCharacter : Character {
    enum Codec : uint8_t { H263 = 2, ScreenVideo = 3, Vp6 = 4, Vp6Alpha = 5, ScreenVideo2 = 6 };
    VideoStreamCharacter(uint16_t id, int code) : Character(Kind::Video, id, code) {}
    uint16_t numFrames = 0;   // as declared; the frames present are in frames
    uint16_t width = 0, height = 0;
    uint8_t deblocking = 0;   // 0: as each frame says, 1: off, 2..5: on (levels)
    bool smoothing = false;
    uint8_t codec = 0;
    // The coded pictures by frame number. Filled while the movie is read, read-only afterwards.
    std::map<uint16_t, std::vector<uint8_t>> frames;
};

std::shared_ptr<VideoStreamCharacter> ReadDefineVideoStream(uint16_t id, Reader& r);
// Adds a VideoFrame tag's picture to its stream; frames of unknown streams are dropped.
void ReadVideoFrame(Reader& r, MovieDefinition& movie);

} // namespace swf
