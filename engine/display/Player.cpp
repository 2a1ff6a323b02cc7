/*
 * Sets up and moves the playhead over a shared movie definition. The constructor builds a script
 * machine for the movie's version and a root sprite over the main timeline. It reads the
 * ExportAssets names, installs the bitmap host and the focus handling, and then plays frame 1
 * through Rebuild. Every frame is entered only through StepRoot: Rebuild clears the defined
 * characters and the root back to frame 0 before stepping once. GotoFrame seeks without scripts,
 * rebuilding first when it goes back, and Advance plays one tick, looping by rebuilding.
 */
#include "engine/display/Player.h"
#include "engine/display/ScriptBitmaps.h"

#include <algorithm>

namespace swf {

namespace {
BitmapHostMaker gBitmapHostMaker = nullptr;
}

void SetBitmapHostMaker(BitmapHostMaker maker) { gBitmapHostMaker = maker; }

Player::Player(std::shared_ptr<const MovieDefinition> movie) : Player(std::move(movie), nullptr) {}

Player::Player(std::shared_ptr<const MovieDefinition> movie, script::SoundHost* sounds)
    : FMovie(std::move(movie)), FVm(std::make_unique<script::Vm>(FMovie->version)),
      FRootHolder(std::make_shared<SpriteInstance>(&FMovie->timeline, 0)), FRoot(*FRootHolder)
{
    FVm->soundHost = sounds;
    // The lambda holds the movie's raw pointer, which stays valid because FMovie keeps the
    // definition alive as long as the Vm that owns the lambda.
    FVm->characterIdTaken = [movie = FMovie.get()](uint16_t id) { return movie->FindCharacter(id) != nullptr; };
    // ExportAssets: the names attachMovie knows symbols by.
    for (const Frame& frame : FMovie->timeline.frames)
        for (const ControlTag& tag : frame.tags)
            if (const auto* t = std::get_if<UnknownTag>(&tag); t && t->code == 56) {
                Reader r(t->data.data(), t->data.size());
                // A truncated tag throws out of the reader; the names read before the error are
                // kept and the rest of the timeline is still scanned.
                try {
                    for (unsigned n = r.U16(); n > 0; --n) {
                        const uint16_t id = r.U16();
                        // A name exported again, in this tag or a later one, maps to the last id
                        // read.
                        FExports[r.String()] = id;
                    }
                } catch (const DecodeError&) {
                }
            }
    // Only a maker set before this player was built takes effect here.
    if (gBitmapHostMaker)
        script::SetBitmapHost(*FVm, gBitmapHostMaker(*this));
    InstallFocus();
    // This runs frame 1's scripts, so the sound host and bitmap host above must already be in
    // place.
    Rebuild();
}

Player::~Player() = default;

int Player::TotalFrames() const
{
    // An empty timeline still counts as one frame.
    return std::max(1, static_cast<int>(FMovie->timeline.frames.size()));
}

// Before the first step FFrame is 0, which is reported as frame 1.
int Player::CurrentFrame() const { return std::max(1, FFrame); }

void Player::Rebuild(bool scripts)
{
    FDictionary.clear();
    FRoot.Reset();
    FAlive = 0;
    FFrame = 0;
    FBackground = FMovie->backgroundColor.value_or(Rgba{255, 255, 255, 255});
    StepRoot(scripts);
}

void Player::GotoFrame(int frame)
{
    // For example, 0 becomes 1, and 99 in a 10-frame movie becomes 10.
    frame = std::clamp(frame, 1, TotalFrames());
    if (frame == FFrame)
        return;
    // The host's seek runs no scripts, so a stop() or goto on the way cannot keep it from the frame.
    const bool playing = FRoot.Playing();
    FRoot.SetPlaying(true);
    // Going back replays from frame 0 without scripts; for example, from 7 to 3 it rebuilds, then
    // steps 1, 2, 3.
    if (frame < FFrame)
        Rebuild(false);
    while (FFrame < frame)
        StepRoot(false);
    FRoot.SetPlaying(playing);
}

bool Player::Advance(bool loop)
{
    if (!FRoot.Playing()) {
        StepRoot(); // the root stays; its sprites and their scripts go on
        return FFrame < TotalFrames();
    }
    if (FFrame < TotalFrames()) {
        StepRoot();
        return true;
    }
    // A one-frame movie is not rebuilt on each tick, which would reset its state and rerun frame
    // 1's scripts.
    if (loop && TotalFrames() > 1) {
        Rebuild();
        return true;
    }
    // the root stays, but the sprites on it go on playing
    FRoot.SetPlaying(false);
    StepRoot();
    FRoot.SetPlaying(true);
    return false;
}

uint32_t Player::BackgroundColor() const
{
    // Alpha is dropped; for example, r 255, g 128, b 0 gives 0xFF8000.
    return uint32_t(FBackground.r) << 16 | uint32_t(FBackground.g) << 8 | FBackground.b;
}

} // namespace swf
