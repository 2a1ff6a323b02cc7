#include "engine/swf/VideoRecords.h"

#include "engine/swf/TagNames.h"

namespace swf {

std::shared_ptr<VideoStreamCharacter> ReadDefineVideoStream(uint16_t id, Reader& r)
{
    auto video = std::make_shared<VideoStreamCharacter>(id, TagDefineVideoStream);
    video->numFrames = r.U16();
    video->width = r.U16();
    video->height = r.U16();
    const uint8_t flags = r.U8();
    video->deblocking = (flags >> 1) & 0x07;
    video->smoothing = flags & 0x01;
    video->codec = r.U8();
    return video;
}

void ReadVideoFrame(Reader& r, MovieDefinition& movie)
{
    const uint16_t streamId = r.U16();
    const uint16_t frame = r.U16();
    auto it = movie.dictionary.find(streamId);
    if (it == movie.dictionary.end() || it->second->kind != Character::Kind::Video)
        return;
    // The stream is still being decoded: nothing plays it yet, so it may be completed in place.
    auto& video = const_cast<VideoStreamCharacter&>(static_cast<const VideoStreamCharacter&>(*it->second));
    std::vector<uint8_t> data(r.Current(), r.Current() + r.Remaining());
    r.Skip(r.Remaining());
    // A frame number met again keeps its first picture, as the dictionary keeps first definitions.
    video.frames.emplace(frame, std::move(data));
}

} // namespace swf
