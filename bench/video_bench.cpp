// Embedded video: milliseconds per picture decoded and converted for showing, playing each corpus
// video stream through from its first frame, and for a cold seek to its last frame (decoded
// forward from the key frame before it). Medians of REPEATS runs, each on a freshly read movie.
//   video_bench [REPEATS]
#include "engine/swf/Movie.h"
#include "engine/swf/VideoRecords.h"
#include "engine/video/VideoDecoder.h"
#include "tests/support/Corpus.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Takes a copy and sorts it. For an even count it returns the upper of the two middle values, so
// {1,2,3,4} gives 3; an empty list gives 0.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // Defaults to 9; a non-numeric argument reads as 0 and is raised to 1.
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const auto corpus = swftest::CorpusDir();
    if (!corpus) {
        std::fprintf(stderr, "video_bench: no corpus\n");
        return 1;
    }
    const char* movies[] = {"ffmpeg/testsrc_flv_mp3.swf", "ruffle-visual/video/deblocking/test.swf",
                            "ruffle-visual/video/colorconversion/vp6/test.swf",
                            "ruffle-visual/video/vp6_alphaoffset/test.swf"};
    std::printf("%-52s %6s %9s %8s %11s %10s\n", "movie", "stream", "size", "frames", "play ms/pic", "seek last");
    using Clock = std::chrono::steady_clock;
    for (const char* name : movies) {
        const auto first = swf::LoadMovie(*corpus / name);
        // Each video character of the first load gives one row; v0 serves only for the size, the
        // frame count and skipping streams without frames.
        for (const auto& [id, c] : first->dictionary) {
            if (c->kind != swf::Character::Kind::Video)
                continue;
            const auto& v0 = static_cast<const swf::VideoStreamCharacter&>(*c);
            if (v0.frames.empty())
                continue;
            std::vector<double> play, seek;
            for (int r = 0; r < repeats; ++r) {
                // The movie is read again before the play pass and again before the seek, so the
                // seek starts cold instead of after every frame has been decoded.
                auto movie = swf::LoadMovie(*corpus / name);
                // The stream is looked up by the same id in the new load.
                const auto& v = static_cast<const swf::VideoStreamCharacter&>(*movie->FindCharacter(id));
                auto t0 = Clock::now();
                for (const auto& [n, data] : v.frames)
                    if (swf::VideoFrameImage(v, n).isNull())
                        std::fprintf(stderr, "video_bench: %s stream %d frame %d shows nothing\n", name, id, n);
                // Time per picture: 120 ms over 60 frames gives 2.0.
                play.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / v.frames.size());
                movie = swf::LoadMovie(*corpus / name);
                const auto& w = static_cast<const swf::VideoStreamCharacter&>(*movie->FindCharacter(id));
                t0 = Clock::now();
                // rbegin gives the frame with the largest key in frames.
                swf::VideoFrameImage(w, w.frames.rbegin()->first);
                seek.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            }
            // The size prints as width x height.
            std::printf("%-52s %6d %4dx%-4d %8zu %11.2f %10.2f\n", name, id, v0.width, v0.height, v0.frames.size(),
                        Median(play), Median(seek));
        }
    }
    return 0;
}
